/*
 * Writes a run of numbered integers to Prefs when the application pauses, and can end the process
 * partway so that the later keys are never written.
 */
#include "game/persistence/SaveCrashProbe.h"

#include <cstdio>
#include <cstdlib>

#include "engine/data/Reflect.h"
#include "engine/storage/Prefs.h"

namespace th {

void SaveCrashProbe::Reflect(Fields<SaveCrashProbe>& f) {
    f.Field("count", &SaveCrashProbe::count)
        .Field("crashAfter", &SaveCrashProbe::crashAfter)
        .Field("keyPrefix", &SaveCrashProbe::keyPrefix);
}

void SaveCrashProbe::OnApplicationPause(bool paused) {
    if (!paused) return;
    for (int i = 0; i < count; ++i) {
        // Tested before the write: with count 6 and crashAfter 2, suffixes 0 and 1 hold 1 and 2
        // and the rest stay untouched. The default -1 matches no index, so the loop runs to its
        // end.
        if (i == crashAfter) {
            std::fprintf(stderr, "SaveCrashProbe: ending the process after %d of %d writes\n", i, count);
            // _Exit runs no destructors or atexit handlers, so no orderly shutdown follows the
            // last write.
            std::_Exit(kCrashExitCode);
        }
        Prefs::SetInt(keyPrefix + std::to_string(i), i + 1);
    }
}

TH_REGISTER_TYPE(SaveCrashProbe, void)

} // namespace th
