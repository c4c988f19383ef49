// Answers of the publisher's back end: the body of an HTTP answer read as
// {"data": ...}, and its data read as the cross-promotion advertisement the
// game asks for.
#include "engine/core/Log.h"
#include "engine/data/Reflect.h"
#include "engine/net/JsonText.h"
#include "fuzz/FuzzTargets.h"

namespace th::fuzz {

namespace {

// The members of the cross-promotion answer, with their kinds.
struct FuzzAdReply {
    std::string game_key;
    int game_id = 0;
    int video_id = 0;
    int device_id = 0;
    std::string link;
    std::string video;
    std::string name;

    static void Reflect(Fields<FuzzAdReply>& f) {
        f.Field("game_key", &FuzzAdReply::game_key)
            .Field("game_id", &FuzzAdReply::game_id)
            .Field("video_id", &FuzzAdReply::video_id)
            .Field("device_id", &FuzzAdReply::device_id)
            .Field("link", &FuzzAdReply::link)
            .Field("video", &FuzzAdReply::video)
            .Field("name", &FuzzAdReply::name);
    }
};

bool RunReply(std::string_view bytes) {
    LogCapture log; // quiet: the misfits are logged
    Json data;
    std::string error;
    if (!ReadDataReply(bytes, data, error)) return false;
    FuzzAdReply ad;
    return FromJson(data, ad, "reply") && log.Count(LogLevel::Warning) + log.Count(LogLevel::Error) == 0;
}

} // namespace

int FuzzReply(const std::uint8_t* data, std::size_t size) {
    RunReply(Bytes(data, size));
    return 0;
}

bool ReplyLoadsClean(std::string_view bytes) {
    return RunReply(bytes);
}

} // namespace th::fuzz
