/*
 * Opens a Prefs transaction when a dispatch begins and commits it when it ends, whatever the kind.
 */
#include "engine/storage/PrefsDispatch.h"

#include "engine/storage/Prefs.h"

namespace th {

void PrefsDispatch::BeginDispatch(LifecycleDispatch) {
    Prefs::BeginTransaction();
}
void PrefsDispatch::EndDispatch(LifecycleDispatch) {
    Prefs::CommitTransaction();
}

} // namespace th
