// The cross-promotion advertisement as the game reads it: the back end's
// answer through UtilsAds, {"data": ...}, with every member of the
// advertisement checked for presence, kind and range.
#include "engine/core/Log.h"
#include "fuzz/FuzzTargets.h"
#include "game/services/AdJson.h"
#include "game/services/UtilsAds.h"

namespace th::fuzz {

namespace {

bool RunAdJson(std::string_view bytes) {
    LogCapture log; // quiet: the misfits are logged
    const std::optional<AdJson> ad = UtilsAds::JsonToObject<AdJson>(bytes);
    return ad && log.Count(LogLevel::Warning) + log.Count(LogLevel::Error) == 0;
}

} // namespace

int FuzzAdjson(const std::uint8_t* data, std::size_t size) {
    RunAdJson(Bytes(data, size));
    return 0;
}

bool AdjsonLoadsClean(std::string_view bytes) {
    return RunAdJson(bytes);
}

} // namespace th::fuzz
