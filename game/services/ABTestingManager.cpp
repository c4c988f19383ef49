/*
 * Puts the install into one A/B sample and answers whether the player is in a given one.
 * GetPlayerSample returns the cached value or, on its first call, lets GenerateSample draw and
 * store a sample if Prefs has none, then reads it back. Configured names gain the campaign version
 * as a prefix in ConvertSample, and comparisons rely on that form. _sample and _results last as
 * long as the object; SetSample changes only the stored value.
 */
#include "game/services/ABTestingManager.h"

#include <random>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/storage/Prefs.h"
#include "game/services/QLManager.h"

namespace th {
namespace {

// Returns a view into the caller's text, so it must be copied before that text goes away.
// All-blank input gives an empty view.
std::string_view Trim(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// A uniform draw in [0, 1]. Not the engine's generator: the runner seeds
// that one the same way at every launch, which would put every install in
// the same sample.
float Draw() {
    std::mt19937 engine{static_cast<std::uint32_t>(Random::Entropy())};
    // The distribution leaves out its upper bound, so the bound is the next float above 1, which
    // makes 1 itself a possible draw.
    return std::uniform_real_distribution<float>(0.0f, std::nextafter(1.0f, 2.0f))(engine);
}

// Empty unless a test sets it; GenerateSample checks for that and falls back to Draw, so setting
// an empty function restores the normal draw.
std::function<float()>& DrawOverride() {
    static std::function<float()> draw;
    return draw;
}

} // namespace

void ABTestingManager::SetDrawForTests(std::function<float()> draw) {
    DrawOverride() = std::move(draw);
}

void ABTestingManager::Reflect(Fields<ABTestingManager>&) {}

int ABTestingManager::Version() const {
    QLManager* m = QLMANAGER.Get();
    // Raising ABVersion does not cause a new draw: a stored "1-b" stays, but no longer equals
    // "2-b", so the install then matches no sample of the new campaign.
    return m && m->qlConfig ? m->qlConfig->ABVersion : 1;
}

std::string ABTestingManager::ConvertSample(std::string_view sample, bool allVersion) const {
    if (allVersion) return std::string(Trim(sample));
    return std::to_string(Version()) + "-" + std::string(Trim(sample));
}

std::vector<std::string> ABTestingManager::GetABSamples() const {
    std::vector<std::string> samples;
    QLManager* m = QLMANAGER.Get();
    // "control" exists only beside configured samples; with none configured the list is empty and
    // GetABPercent gives 0 rather than dividing by zero.
    if (!m || !m->qlConfig || m->qlConfig->ABSamples.empty()) return samples;
    samples.push_back(ConvertSample("control", false));
    for (const std::string& s : m->qlConfig->ABSamples)
        samples.push_back(ConvertSample(s, false));
    return samples;
}

float ABTestingManager::GetABPercent() const {
    const std::size_t n = GetABSamples().size();
    return n == 0 ? 0.0f : 1.0f / static_cast<float>(n);
}

void ABTestingManager::GenerateSample() {
    if (IsSample()) return;
    const std::vector<std::string> samples = GetABSamples();
    const float r = DrawOverride() ? DrawOverride()() : Draw();
    const float percent = GetABPercent();
    std::string chosen;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Compares against growing limits of equal width. With three samples the limits are about
        // 0.333, 0.667 and 1, so a draw of 0.5 fails the first, passes the second and picks
        // samples[1].
        if (r < percent * static_cast<float>(i + 1)) {
            chosen = samples[i];
            break;
        }
    }
    SetSample(chosen);
}

const std::string& ABTestingManager::GetPlayerSample() {
    if (_sample) return *_sample;
    GenerateSample();
    // Read back from Prefs because GenerateSample returns early when an earlier launch has already
    // stored a sample.
    _sample = GetSample();
#ifndef NDEBUG
    // A debug build may force a sample for this run; it is not stored.
    QLManager* m = QLMANAGER.Get();
    if (m && m->qlConfig && !m->qlConfig->ABForcedSample.empty())
        _sample = ConvertSample(m->qlConfig->ABForcedSample, false);
#endif
    return *_sample;
}

bool ABTestingManager::IsPlayerSample(std::string_view a) {
    // Answers are cached under the text as passed, so "b" and " b" take two entries with the same
    // result. The map's transparent comparison allows the lookup without building a string.
    if (const auto it = _results.find(a); it != _results.end()) return it->second;
    const bool is = GetPlayerSample() == ConvertSample(a, false);
    _results.emplace(std::string(a), is);
    return is;
}

bool ABTestingManager::IsPlayerSampleContaine(std::string_view a) {
    const std::string& sample = GetPlayerSample();
    // The "-" in the prefix keeps version 1 from accepting "12-b". The search covers the whole
    // sample, version included, and `a` is not trimmed.
    return sample.starts_with(std::to_string(Version()) + "-") && sample.find(a) != std::string::npos;
}

void ABTestingManager::SetSample(const std::optional<std::string>& sample) {
    if (sample)
        Prefs::SetString(PLAYER_SAMPLE, *sample);
    else if (Prefs::HasKey(PLAYER_SAMPLE))
        Prefs::DeleteKey(PLAYER_SAMPLE);
}

std::string ABTestingManager::GetSample() const {
    return Prefs::GetString(PLAYER_SAMPLE, "");
}

bool ABTestingManager::IsSample() const {
    return Prefs::HasKey(PLAYER_SAMPLE);
}

void ABTestingManager::Start() {
    QLManager* m = QLMANAGER.Get();
    // With the debug log on, this call can itself cause the install's first draw.
    if (m && m->qlConfig && m->qlConfig->ABDebugLog) Log::Info("[AB Testing] : " + GetPlayerSample());
}

TH_REGISTER_TYPE(ABTestingManager, BaseManager)

} // namespace th
