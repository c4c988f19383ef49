// The automation runner's line scripts.
#include "app/Script.h"
#include "fuzz/FuzzTargets.h"

namespace th::fuzz {

namespace {

// ---- the seam
bool ParseBytes(std::string_view bytes, Script& script, std::string& error) {
    return ParseScript(bytes, "fuzz.txt", script, error);
}
// ----

bool RunScript(std::string_view bytes) {
    Script script;
    std::string error;
    const bool ok = ParseBytes(bytes, script, error);
    // A refusal always says where and why.
    if (!ok && error.rfind("fuzz.txt:", 0) != 0) __builtin_trap();
    return ok;
}

} // namespace

int FuzzScript(const std::uint8_t* data, std::size_t size) {
    RunScript(Bytes(data, size));
    return 0;
}

bool ScriptLoadsClean(std::string_view bytes) {
    return RunScript(bytes);
}

} // namespace th::fuzz
