#pragma once
#include <string>

#include "game/services/BaseManager.h"

namespace th {

// One attribution SDK behind the attribution layer.
class MmpBaseManager : public BaseManager {
public:
    virtual void Init() {}
    virtual void SendEvent(const std::string& /*eventName*/) {}
    virtual void SetConsent(bool /*consent*/) {}
    // The back end's upper-case name of the SDK.
    virtual std::string Name() const { return ""; }

    static void Reflect(Fields<MmpBaseManager>&) {}
};

} // namespace th
