#pragma once
#include <string>

#include "engine/scene/Component.h"

namespace th {

template <class T> class Fields;

// Developer tooling for the save tests: when the application pauses it writes
// `count` values ("<keyPrefix>0", "<keyPrefix>1", ...), and with `crashAfter`
// >= 0 ends the process right after that many writes, in the middle of the
// pause dispatch, as a phone killing the app halfway through a save would.
class SaveCrashProbe : public Component {
public:
    static constexpr int kCrashExitCode = 86;

    int count = 6;
    int crashAfter = -1;
    std::string keyPrefix = "PROBE";

    static void Reflect(Fields<SaveCrashProbe>& f);

protected:
    void OnApplicationPause(bool paused) override;
};

} // namespace th
