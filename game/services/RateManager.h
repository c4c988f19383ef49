#pragma once
#include "game/services/BaseManager.h"

namespace th {

// The store's rate prompt, when the configuration enables it (RateBoxShow).
class RateManager : public BaseManager {
public:
    // The prompt is on screen.
    bool IsShow() const;
    // Asks for the prompt: at once when `force`, else when its pacing allows.
    void Show(bool force);
    // After a play: a won play may ask for the prompt.
    void OnGameFinished(bool levelComplete);

    static void Reflect(Fields<RateManager>& f);

protected:
    void Start() override;
};

} // namespace th
