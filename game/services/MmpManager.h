#pragma once
#include <string>
#include <vector>

#include "game/services/AttributionData.h"
#include "game/services/BaseManager.h"
#include "game/services/MmpBaseManager.h"

namespace th {

// The attribution layer: the active attribution SDKs, primary first.
class MmpManager : public BaseManager {
public:
    // Activates each SDK's object and starts it (the ads manager calls this
    // once the mediation has started).
    void Init();
    void SendEvent(const std::string& eventName);
    void SetConsent(bool consent);

    // The upper-case name of the first active SDK, or "".
    std::string GetMmpName() const;
    // The secondary SDK's record, or none when it is not active.
    const AttributionData* GetAttributionData() const;

    static void Reflect(Fields<MmpManager>& f);

protected:
    void Awake() override;

private:
    std::vector<Ref<MmpBaseManager>> _mmps;
};

} // namespace th
