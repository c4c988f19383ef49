#pragma once
#include "game/services/BaseManager.h"

namespace th {

// Starts the social SDK with the game's application id and reports app
// activations to it. An empty SocialAppId leaves it off.
class SocialManager : public BaseManager {
public:
    bool IsEnable() const { return _isEnable; }

    static void Reflect(Fields<SocialManager>& f);

protected:
    void Awake() override;

private:
    void InitCallback();
    void OnHideUnity(bool isGameShown);

    bool _isEnable = false;
};

} // namespace th
