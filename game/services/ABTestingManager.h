#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/services/BaseManager.h"

namespace th {

// Draws the player's A/B sample once per install and keeps it for ever.
class ABTestingManager : public BaseManager {
public:
    // Raw stored-preference key of the sample (no version suffix).
    static constexpr std::string_view PLAYER_SAMPLE = "QL_PLAYER_SAMPLE";

    // The player's sample ("1-control", "1-b", or "" without samples),
    // drawn on the first call of the install.
    const std::string& GetPlayerSample();
    bool IsPlayerSample(std::string_view a);
    bool IsPlayerSampleContaine(std::string_view a);
    // "control" and every configured sample, each converted.
    std::vector<std::string> GetABSamples() const;
    float GetABPercent() const;
    // The trimmed sample, prefixed with the campaign version and "-" unless
    // `allVersion`.
    std::string ConvertSample(std::string_view sample, bool allVersion) const;
    // Stores the sample; none deletes it.
    void SetSample(const std::optional<std::string>& sample);
    std::string GetSample() const;
    bool IsSample() const;
    void GenerateSample();

    // Replaces the random draw in [0, 1] (none restores it).
    static void SetDrawForTests(std::function<float()> draw);

    static void Reflect(Fields<ABTestingManager>& f);

protected:
    void Start() override;

private:
    int Version() const;

    std::optional<std::string> _sample;
    std::map<std::string, bool, std::less<>> _results;
};

} // namespace th
