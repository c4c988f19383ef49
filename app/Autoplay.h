#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "app/AutoplayInput.h"
#include "app/AutoplayWorld.h"
#include "engine/scene/Object.h"

namespace th {

class Application;
class Collider;
class ConstructionSettings;
class ConstructionSite;
class RESGenerator;
class StandInAdScreen;

// What one autoplay did, for its summary.
struct AutoplayReport {
    bool succeeded = false;
    std::string stuckAt;                               // the step and what it was waiting for, when it failed
    std::vector<std::pair<std::string, int>> gathered; // units by resource, catalogue order
    std::vector<std::string> built;                    // building types, in the order they stood
    int pauses = 0;                                    // pauses and resumes on the way, the last one aside
    double gameSeconds = 0;
    std::uint64_t frames = 0;
    double wallSeconds = 0;

    // The summary as printed: a few lines, the first "autoplay: done" or
    // "autoplay: stuck at STEP: WHAT".
    std::string Text() const;
};

// The game playing its own core loop through the input path a player uses:
// from the home screen it plays, walks to sources and harvests until it can
// pay a building, opens the catalogue, places the building, goes back to
// play mode, walks to the site and delivers until the building stands, opens
// and closes the inventory, and pauses. It decides from the game's state
// (where the sources and sites are, the stock, what is on the screen) and
// acts only with touches.
//
// With `minutes` it goes on for that many game minutes, building whatever
// it can pay next, with a pause and a resume every game minute.
//
// Each step has a limit in loop seconds (real time of the loop, which runs
// on while an advertisement stops the game clock); a step that overruns it
// ends the run as stuck, naming the step.
class Autoplay {
public:
    struct Settings {
        std::optional<int> minutes;
        std::string screenshot; // a PNG of the finished building, at the end
    };

    Autoplay(Application& app, Settings settings);

    // Before each frame: reads the game and queues this frame's input. False
    // once the run has ended; report() tells how.
    bool BeforeFrame();
    const AutoplayReport& report() const { return report_; }
    bool ended() const { return ended_; }
    // The report as it stands (game seconds, frames, wall clock brought up to date).
    const AutoplayReport& Conclude();

    enum class Step { Home, Gather, OpenCatalogue, Place, CloseCatalogue, Deliver, Inventory, Relocate, Finish };
    static const char* StepName(Step step);

private:
    using Clock = std::chrono::steady_clock;
    using Need = std::vector<std::pair<RESSettings*, int>>;

    void Enter(Step step);
    void Fail(const std::string& what);
    double Now() const;
    double InStep() const { return Now() - stepStart_; }
    double InSub() const { return Now() - subStart_; }
    void Sub(int sub);

    bool CloseOverlays();
    void CountStock();
    void MinuteMark();

    void StepHome();
    void StepGather();
    void StepOpenCatalogue();
    void StepPlace();
    void StepCloseCatalogue();
    void StepDeliver();
    void StepInventory();
    void StepRelocate();
    void StepFinish();

    // Walks the character toward `target`, going round what blocks it;
    // returns the ground distance left.
    float WalkToward(glm::vec3 target, const SceneObject* goal = nullptr);
    // Whether a step along `dir` meets nothing but `goal`.
    bool Clear(glm::vec3 at, glm::vec2 dir, const SceneObject* goal);
    // A way on the ground from `from` to beside `goal` (or `target`), round
    // what stands between, into path_; false when there is none.
    bool PlanPath(glm::vec3 from, const SceneObject* goal, glm::vec3 target);
    void StopWalking();
    bool TapInteractionIfFor(const void* thing, float distance, float near, const Need* need = nullptr);
    void TapMissed();
    // What the next building is and what it still needs.
    void ChooseTarget();
    Need NeedOf() const;
    RESGenerator* ChooseSource(const Need& need);
    std::optional<glm::vec2> JoystickAnchor();
    bool NextFreeSpot(glm::vec3& out, bool& nearSourcesToo);
    glm::vec3 RoomierPlace() const;

    Application& app_;
    Settings settings_;
    AutoplayWorld world_;
    AutoplayInput input_;
    AutoplayReport report_;
    bool ended_ = false;

    Step step_ = Step::Home;
    int sub_ = 0;
    double stepStart_ = 0, subStart_ = 0, lastTap_ = -1e9;
    std::string detail_;

    // The next building: a site to pay, or a type to place once paid.
    Ref<ConstructionSite> site_;
    Ref<ConstructionSettings> type_;
    Ref<RESGenerator> source_;
    Need need_;                                               // what the walk to source_ is for
    std::vector<std::pair<Ref<RESGenerator>, double>> avoid_; // given up on until then
    int failedSources_ = 0;
    double sourceSince_ = 0;
    int stockBefore_ = 0;
    double lastStockChange_ = 0;

    // Walking: the heading, planned ten times a second, and the way round.
    glm::vec2 heading_{0};
    double nextPlan_ = 0, detourUntil_ = 0;
    float turnSide_ = 1, detourSide_ = 1;
    std::vector<Collider*> hits_;
    double progressAt_ = 0;
    float progressDistance_ = 0;
    std::vector<glm::vec3> path_;
    const SceneObject* pathGoal_ = nullptr;
    std::vector<int> grid_;
    std::optional<glm::vec2> anchor_;
    // The last tap of the interaction button, and the last one that did nothing.
    const void* tappedThing_ = nullptr;
    const void* missedThing_ = nullptr;
    glm::vec3 missedFrom_{0};
    Ref<StandInAdScreen> adScreen_;
    bool adScreenLooked_ = false;
    bool trace_ = false;
    double nextTrace_ = 0;

    // Placing.
    int spot_ = 0;
    glm::vec3 spotAt_{0};
    std::vector<Ref<ConstructionSite>> sitesBefore_;
    int buildingsBefore_ = 0;
    int scrolls_ = 0;
    bool relocate_ = false;
    int relocations_ = 0;
    glm::vec3 relocateTo_{0};

    // The stock as last seen and what was gathered since the start.
    std::vector<int> counts_;
    std::vector<int> gained_;

    double nextMinute_ = 60;
    double startGameTime_ = 0;
    std::uint64_t startFrame_ = 0;
    Clock::time_point startWall_;
    std::optional<Clock::time_point> endWall_;
    std::vector<RESGenerator*> sources_;
    std::vector<ConstructionSite*> sites_;
};

// Runs the autoplay on a started application without a window, as fast as
// the machine allows; prints the summary and closes the application. Returns
// the exit code: 0 when the loop succeeded, kExitStuck otherwise.
int RunAutoplay(Application& app);
// Prints the summary of an ended run and returns its exit code.
int EndAutoplay(Autoplay& autoplay);

} // namespace th
