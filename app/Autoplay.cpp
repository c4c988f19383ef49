#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include "app/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/ScreenshotProvider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Scene.h"
#include "engine/sdk/StandInAdScreen.h"
#include "engine/ui/Selectable.h"
#include "game/building/BuilderController.h"
#include "game/building/ConstructionPlacer.h"
#include "game/building/ConstructionSettings.h"
#include "game/building/ConstructionSite.h"
#include "game/building/UIPlacing.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/core/MenuHome.h"
#include "game/persistence/DataManager.h"
#include "game/player/Player.h"
#include "game/resources/Harvest.h"
#include "game/resources/RESGenerator.h"
#include "game/resources/RESManager.h"
#include "game/resources/RESSettings.h"
#include "game/services/GdprManager.h"

namespace th {
namespace {

// Loop seconds each step may take before the run counts as stuck.
constexpr double kHomeLimit = 60;
constexpr double kGatherLimit = 900; // a whole price list, walking included
constexpr double kMenuLimit = 15;
constexpr double kPlaceLimit = 60;
constexpr double kDeliverLimit = 60;
// Walking to one source before trying another, and how many in a row may fail.
constexpr double kSourceLimit = 25;
constexpr int kMaxFailedSources = 6;
// Without a single unit gathered for this long, harvesting is stuck.
constexpr double kNoGainLimit = 90;
// Where the character may put a building: far enough not to stand in it,
// and inside what the builder camera shows without scrolling.
constexpr float kMinSpotDistance = 4.0f;
constexpr int kSpotRings = 6;
// Places walked to in search of room before placing counts as stuck.
constexpr int kMaxRelocations = 4;
// What the character walks into: sources, the shore's walls, buildings and sites.
constexpr LayerMask kObstacles{(1u << 8) | (1u << 11) | (1u << 12)};
// The grid of the way round: half a unit a cell over the island and its beach.
constexpr float kGridStep = 0.5f;
constexpr float kGridHalf = 28.0f;
constexpr int kGridCells = static_cast<int>(2 * kGridHalf / kGridStep);

float Ground(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

glm::vec2 Rotate(glm::vec2 v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Resident memory of this process in megabytes (0 where /proc is missing).
double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string Fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

} // namespace

const char* Autoplay::StepName(Step step) {
    switch (step) {
    case Step::Home:
        return "the home screen";
    case Step::Gather:
        return "harvesting";
    case Step::OpenCatalogue:
        return "opening the catalogue";
    case Step::Place:
        return "placing a building";
    case Step::CloseCatalogue:
        return "going back to play mode";
    case Step::Deliver:
        return "delivering to the site";
    case Step::Inventory:
        return "opening and closing the inventory";
    case Step::Relocate:
        return "looking for room to build";
    case Step::Finish:
        return "pausing";
    }
    return "?";
}

std::string AutoplayReport::Text() const {
    std::ostringstream out;
    out << (succeeded ? "autoplay: done" : "autoplay: stuck at " + stuckAt) << "\n";
    out << "  gathered:";
    if (gathered.empty()) out << " nothing";
    for (std::size_t i = 0; i < gathered.size(); ++i)
        out << (i ? ", " : " ") << gathered[i].first << " " << gathered[i].second;
    out << "\n  built:";
    if (built.empty()) out << " nothing";
    for (std::size_t i = 0; i < built.size(); ++i)
        out << (i ? ", " : " ") << built[i];
    out << " (" << built.size() << (built.size() == 1 ? " building" : " buildings") << ")\n";
    out << "  game time: " << Fixed(gameSeconds, 2) << " s in " << frames << " frames";
    if (pauses) out << ", " << pauses << (pauses == 1 ? " pause" : " pauses") << " and resumes";
    out << "\n  wall clock: " << Fixed(wallSeconds, 2) << " s";
    if (wallSeconds > 0) out << " (" << Fixed(gameSeconds / wallSeconds, 1) << "x real time)";
    out << "\n";
    return out.str();
}

Autoplay::Autoplay(Application& app, Settings settings)
    : app_(app), settings_(std::move(settings)), world_(app.scene()), startWall_(Clock::now()) {
    const char* trace = std::getenv("TH_AUTOPLAY_TRACE");
    trace_ = trace && *trace && std::string(trace) != "0";
    startGameTime_ = Time::time();
    startFrame_ = Time::frameCount();
    nextMinute_ = startGameTime_ + 60;
    Enter(Step::Home);
}

double Autoplay::Now() const {
    return Time::unscaledTime();
}

void Autoplay::Enter(Step step) {
    step_ = step;
    stepStart_ = Now();
    Sub(0);
    detail_.clear();
}

void Autoplay::Sub(int sub) {
    sub_ = sub;
    subStart_ = Now();
}

void Autoplay::Fail(const std::string& what) {
    input_.ReleaseAll();
    report_.succeeded = false;
    report_.stuckAt = std::string(StepName(step_)) + ": " + what;
    ended_ = true;
}

const AutoplayReport& Autoplay::Conclude() {
    report_.gameSeconds = Time::time() - startGameTime_;
    report_.frames = Time::frameCount() - startFrame_;
    report_.wallSeconds = std::chrono::duration<double>((endWall_ ? *endWall_ : Clock::now()) - startWall_).count();
    report_.gathered.clear();
    if (RESManager* m = RESManager::Instance()) {
        for (std::size_t i = 0; i < m->Resources.size() && i < gained_.size(); ++i)
            if (gained_[i] > 0 && m->Resources[i]) report_.gathered.emplace_back(m->Resources[i]->name(), gained_[i]);
    }
    return report_;
}

void Autoplay::CountStock() {
    RESManager* m = RESManager::Instance();
    if (!m) return;
    const std::size_t n = m->Resources.size();
    if (counts_.size() != n) {
        counts_.assign(n, 0);
        gained_.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i)
            counts_[i] = m->Resources[i] ? m->Resources[i]->GetAmount() : 0;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const int now = m->Resources[i] ? m->Resources[i]->GetAmount() : 0;
        // Pickups add one unit each; deliveries take, and are not counted.
        if (now > counts_[i]) {
            gained_[i] += now - counts_[i];
            lastStockChange_ = Now();
        }
        counts_[i] = now;
    }
}

void Autoplay::MinuteMark() {
    // A phone going to the background: the fingers come up, the game pauses
    // (and saves), then comes back.
    input_.ReleaseAll();
    app_.Pause(true);
    app_.Pause(false);
    ++report_.pauses;
    const int minute = static_cast<int>(std::lround((Time::time() - startGameTime_) / 60.0));
    std::fprintf(stderr, "autoplay: minute %d: paused and resumed; %zu built, resident %.1f MB\n", minute,
                 report_.built.size(), ResidentMegabytes());
    std::fflush(stderr);
}

bool Autoplay::BeforeFrame() {
    if (ended_) return false;
    if (!app_.hasScene() || app_.sceneQuit()) {
        Fail("the game quit");
        return false;
    }
    input_.BeforeFrame();
    CountStock();
    if (settings_.minutes) {
        const double end = startGameTime_ + 60.0 * *settings_.minutes;
        if (Time::time() >= end - 1e-6 && step_ != Step::Finish) {
            input_.ReleaseAll();
            Enter(Step::Finish);
        } else if (Time::time() >= nextMinute_ && step_ != Step::Finish) {
            // The fingers come up with the pause; the step picks up from there
            // (the joystick goes down again, a cut drag is looked at anew).
            MinuteMark();
            nextMinute_ += 60;
            return true;
        }
    }
    if (trace_ && Now() >= nextTrace_) {
        // TH_AUTOPLAY_TRACE=1: one line a second of where the autoplay is.
        nextTrace_ = Now() + 1.0;
        const glm::vec3 p = world_.characterPosition();
        std::fprintf(stderr, "autoplay: %.1f s %s/%d at (%.1f, %.1f) %s\n", Time::time() - startGameTime_,
                     StepName(step_), sub_, p.x, p.z, detail_.c_str());
    }
    if (input_.busy()) return true;
    if (step_ != Step::Finish && CloseOverlays()) return true;

    switch (step_) {
    case Step::Home:
        StepHome();
        break;
    case Step::Gather:
        StepGather();
        break;
    case Step::OpenCatalogue:
        StepOpenCatalogue();
        break;
    case Step::Place:
        StepPlace();
        break;
    case Step::CloseCatalogue:
        StepCloseCatalogue();
        break;
    case Step::Deliver:
        StepDeliver();
        break;
    case Step::Inventory:
        StepInventory();
        break;
    case Step::Relocate:
        StepRelocate();
        break;
    case Step::Finish:
        StepFinish();
        break;
    }
    if (ended_) return false;

    double limit = kMenuLimit;
    switch (step_) {
    case Step::Home:
        limit = kHomeLimit;
        break;
    case Step::Gather:
        limit = kGatherLimit;
        break;
    case Step::Place:
        limit = kPlaceLimit;
        break;
    case Step::Deliver:
    case Step::Relocate:
        limit = kDeliverLimit;
        break;
    default:
        break;
    }
    if (InStep() > limit)
        Fail((detail_.empty() ? std::string("no progress") : detail_) + " after " + Fixed(InStep(), 0) + " s");
    return !ended_;
}

// An advertisement's close button, once it is offered, is tapped as a player would.
bool Autoplay::CloseOverlays() {
    if (!adScreenLooked_) {
        adScreenLooked_ = true;
        for (SceneObject* root : app_.scene().roots())
            if (StandInAdScreen* s = root->GetComponentInChildren<StandInAdScreen>(true)) adScreen_ = s;
    }
    StandInAdScreen* s = adScreen_.Get();
    if (!s) return false;
    for (Button* b : {s->closeButton.Get(), s->debuggerClose.Get()}) {
        if (const auto at = world_.Locate(b)) {
            input_.Tap(*at);
            return true;
        }
    }
    return false;
}

void Autoplay::StepHome() {
    if (world_.playing()) {
        ChooseTarget();
        Enter(Step::Gather);
        return;
    }
    detail_ = "waiting for the play button";
    // A first launch where consent is asked: accept, step by step.
    for (SceneObject* root : app_.scene().roots()) {
        if (GdprManager* g = root->GetComponentInChildren<GdprManager>(true)) {
            for (Button* b : {g->bS1Accept.Get(), g->bS2Accept.Get(), g->bS3Accept.Get()}) {
                if (const auto at = world_.Locate(b)) {
                    input_.Tap(*at);
                    return;
                }
            }
            break;
        }
    }
    MenuHome* home = QLBehaviour::GAME ? QLBehaviour::GAME->menuHome.Get() : nullptr;
    if (!home) {
        detail_ = "the game has no home screen";
        return;
    }
    if (Now() - lastTap_ < 1.0) return;
    if (const auto at = world_.Locate(home->bPlay.Get())) {
        input_.Tap(*at);
        lastTap_ = Now();
    }
}

void Autoplay::ChooseTarget() {
    // A site waiting to be paid comes first (from an earlier session, say).
    world_.Sites(sites_);
    site_ = nullptr;
    float best = std::numeric_limits<float>::max();
    const glm::vec3 at = world_.characterPosition();
    for (ConstructionSite* s : sites_) {
        if (!s->settings) continue;
        const float d = Ground(at, s->transform().position());
        if (d < best) {
            best = d;
            site_ = s;
        }
    }
    if (site_) {
        type_ = site_->settings;
        return;
    }
    // Otherwise the type built the fewest times, the cheapest among those.
    std::vector<std::string> standing;
    if (QLBehaviour::DATAMANAGER)
        for (const Ref<Construction>& c : QLBehaviour::DATAMANAGER->constructions)
            if (c) standing.push_back(c->object().name());
    type_ = nullptr;
    std::pair<long, int> bestKey{std::numeric_limits<long>::max(), 0};
    for (ConstructionSettings* s : AutoplayWorld::Catalogue()) {
        if (!s->csPrefab || !s->prefab) continue;
        int price = 0;
        for (const Construction::Cost& c : s->costs)
            price += c.amount;
        const long built = std::count(standing.begin(), standing.end(), s->name());
        const std::pair<long, int> key{built, price};
        if (!type_ || key < bestKey) {
            type_ = s;
            bestKey = key;
        }
    }
}

Autoplay::Need Autoplay::NeedOf() const {
    Need need;
    if (ConstructionSite* s = site_.Get()) {
        if (!s->settings) return need;
        const auto& costs = s->settings->costs;
        const auto& left = s->amounts();
        for (std::size_t i = 0; i < costs.size() && i < left.size(); ++i)
            if (left[i] > 0) need.emplace_back(costs[i].resource.Get(), left[i]);
    } else if (ConstructionSettings* t = type_.Get()) {
        for (const Construction::Cost& c : t->costs)
            if (c.amount > 0) need.emplace_back(c.resource.Get(), c.amount);
    }
    return need;
}

RESGenerator* Autoplay::ChooseSource(const Need& need) {
    const glm::vec3 at = world_.characterPosition();
    const double now = Now();
    std::erase_if(avoid_, [&](const auto& a) { return !a.first || a.second <= now; });
    world_.Sources(sources_);
    RESGenerator* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (RESGenerator* r : sources_) {
        bool wanted = false;
        for (const auto& [res, amount] : need)
            wanted = wanted || (r->resource.Get() == res && res->GetAmount() < amount);
        if (!wanted) continue;
        if (std::any_of(avoid_.begin(), avoid_.end(), [&](const auto& a) { return a.first.Get() == r; })) continue;
        const float d = Ground(at, r->transform().position());
        if (d < bestDistance) {
            bestDistance = d;
            best = r;
        }
    }
    return best;
}

std::optional<glm::vec2> Autoplay::JoystickAnchor() {
    if (anchor_ && world_.NothingUnder(*anchor_)) return anchor_;
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // Low in the middle, where a thumb rests, unless a widget is there.
    for (const glm::vec2 f : {glm::vec2(0.5f, 0.3f), glm::vec2(0.5f, 0.45f), glm::vec2(0.3f, 0.35f),
                              glm::vec2(0.7f, 0.35f), glm::vec2(0.5f, 0.6f)}) {
        const glm::vec2 p{w * f.x, h * f.y};
        if (world_.NothingUnder(p)) {
            anchor_ = p;
            return anchor_;
        }
    }
    return std::nullopt;
}

bool Autoplay::Clear(glm::vec3 at, glm::vec2 dir, const SceneObject* goal) {
    // Two steps ahead, a body a little wider than the character's, off the ground.
    for (const float step : {0.7f, 1.4f}) {
        const glm::vec3 c = at + glm::vec3(dir.x, 0, dir.y) * step;
        Physics::OverlapCapsule(c + glm::vec3(0, 0.75f, 0), c + glm::vec3(0, 1.3f, 0), 0.4f, hits_, kObstacles,
                                QueryTriggerInteraction::Ignore);
        for (Collider* h : hits_)
            if (!goal || !h->transform().IsChildOf(goal->transform())) return false;
    }
    return true;
}

bool Autoplay::PlanPath(glm::vec3 from, const SceneObject* goal, glm::vec3 target) {
    // Breadth-first over a grid of the island: cells a body fits in, to the
    // nearest one that touches the goal.
    const int n = kGridCells;
    const auto cellOf = [&](float v) { return std::clamp(static_cast<int>((v + kGridHalf) / kGridStep), 0, n - 1); };
    const auto centre = [&](int i) { return -kGridHalf + (static_cast<float>(i) + 0.5f) * kGridStep; };
    grid_.assign(static_cast<std::size_t>(n * n), -2); // -2 unvisited, -3 blocked, else the parent
    std::vector<char> nearGoal(static_cast<std::size_t>(n * n), 0);
    for (int z = 0; z < n; ++z) {
        for (int x = 0; x < n; ++x) {
            const glm::vec3 c{centre(x), from.y, centre(z)};
            if (Ground(c, target) > 40.0f) continue;
            Physics::OverlapCapsule(c + glm::vec3(0, 0.75f, 0), c + glm::vec3(0, 1.3f, 0), 0.42f, hits_, kObstacles,
                                    QueryTriggerInteraction::Ignore);
            for (Collider* h : hits_)
                if (!goal || !h->transform().IsChildOf(goal->transform())) grid_[z * n + x] = -3;
            if (grid_[z * n + x] == -3) continue;
            if (Ground(c, target) < 1.5f) {
                nearGoal[z * n + x] = 1;
            } else if (goal) {
                Physics::OverlapCapsule(c + glm::vec3(0, 0.75f, 0), c + glm::vec3(0, 1.3f, 0), 1.1f, hits_, kObstacles,
                                        QueryTriggerInteraction::Ignore);
                for (Collider* h : hits_)
                    if (h->transform().IsChildOf(goal->transform())) nearGoal[z * n + x] = 1;
            }
        }
    }
    const int start = cellOf(from.z) * n + cellOf(from.x);
    std::vector<int> queue{start};
    grid_[start] = start;
    int reached = -1;
    for (std::size_t q = 0; q < queue.size() && reached < 0; ++q) {
        const int at = queue[q], ax = at % n, az = at / n;
        if (nearGoal[at]) reached = at;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int bx = ax + dx, bz = az + dz;
                if ((!dx && !dz) || bx < 0 || bz < 0 || bx >= n || bz >= n) continue;
                // No corner cutting between two blocked cells.
                if (dx && dz && (grid_[az * n + bx] == -3 || grid_[bz * n + ax] == -3)) continue;
                const int b = bz * n + bx;
                if (grid_[b] != -2) continue;
                grid_[b] = at;
                queue.push_back(b);
            }
        }
    }
    path_.clear();
    if (reached < 0) return false;
    for (int c = reached; c != start; c = grid_[c])
        path_.push_back({centre(c % n), from.y, centre(c / n)});
    std::reverse(path_.begin(), path_.end());
    pathGoal_ = goal;
    return true;
}

float Autoplay::WalkToward(glm::vec3 target, const SceneObject* goal) {
    const glm::vec3 at = world_.characterPosition();
    const glm::vec2 to{target.x - at.x, target.z - at.z};
    const float distance = glm::length(to);
    if (distance < 1e-3f) return distance;
    const double now = Now();
    if (!input_.steering()) {
        nextPlan_ = 0;
        progressAt_ = now;
        progressDistance_ = path_.empty() ? distance : static_cast<float>(path_.size()) * kGridStep;
    }
    if (goal != pathGoal_) path_.clear();
    // How far there is still to go: along the path when there is one.
    const auto left = [&] {
        return path_.empty() ? distance : static_cast<float>(path_.size()) * kGridStep + Ground(at, path_.front());
    };
    // No nearer in a second and a half: it is walled in or walking into a
    // pocket; find the way round on the grid.
    if (now - progressAt_ > 1.5) {
        if (progressDistance_ - left() < 0.3f) {
            if (!PlanPath(at, goal, target)) path_.clear();
            pathGoal_ = goal;
        }
        progressAt_ = now;
        progressDistance_ = left();
    }
    // On a path: the next waypoint a little ahead, dropped as it is reached.
    while (!path_.empty() && Ground(at, path_.front()) < 0.6f)
        path_.erase(path_.begin());
    glm::vec3 aim = target;
    if (!path_.empty()) aim = path_[std::min<std::size_t>(1, path_.size() - 1)];
    const glm::vec2 way{aim.x - at.x, aim.z - at.z};
    const glm::vec2 straight = glm::length(way) > 1e-4f ? way / glm::length(way) : to / distance;
    if (now < detourUntil_) {
        // Coming at the goal from another side after a tap that missed.
        heading_ = Rotate(straight, detourSide_ * 1.3f);
    } else if (!path_.empty()) {
        heading_ = straight;
    } else if (now >= nextPlan_) {
        // Ten times a second: straight on when the way is clear, else the
        // nearest clear heading, turning to the side it turned to last so
        // that it follows a wall round instead of dithering in front of it.
        nextPlan_ = now + 0.1;
        heading_ = -straight;
        if (Clear(at, straight, goal)) {
            heading_ = straight;
        } else {
            bool found = false;
            for (int k = 1; k <= 5 && !found; ++k) {
                for (const float side : {turnSide_, -turnSide_}) {
                    const glm::vec2 d = Rotate(straight, side * 0.5236f * static_cast<float>(k));
                    if (Clear(at, d, goal)) {
                        heading_ = d;
                        turnSide_ = side;
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    const auto anchor = JoystickAnchor();
    if (!anchor) {
        detail_ = "no free spot on the screen for the joystick";
        return distance;
    }
    // The joystick's screen axes are the ground's x and z.
    input_.Steer(*anchor, heading_, 150.0f * static_cast<float>(Screen::height()) / 2688.0f);
    return distance;
}

void Autoplay::StopWalking() {
    input_.ReleaseStick();
    detourUntil_ = 0;
}

// Taps the interaction button when it is shown and what it would act on is
// most likely `thing`: the nearest source or site, or one already within `near`.
bool Autoplay::TapInteractionIfFor(const void* thing, float distance, float near, const Need* need) {
    MenuGame* hud = world_.hud();
    if (!hud) return false;
    const auto at = world_.Locate(hud->bInteraction.Get());
    if (!at) return false;
    // What the button would act on: the harvester's target, when it has one;
    // else a guess from where things stand.
    Harvest* harvest = world_.harvest();
    if (Collider* target = harvest ? harvest->target() : nullptr) {
        const SceneObject& o = target->object();
        RESGenerator* source = o.GetComponentInParent<RESGenerator>();
        const bool useful = source && need && std::any_of(need->begin(), need->end(), [&](const auto& n) {
                                return source->resource.Get() == n.first && n.first->GetAmount() < n.second;
                            });
        if (source != thing && o.GetComponentInParent<ConstructionSite>() != thing && !useful) return false;
    } else if (world_.NearestHarvestable(world_.characterPosition()).thing != thing && distance > near) {
        return false;
    }
    // A tap that did nothing (the button was for something else in reach)
    // is tried again only from a unit away from where it missed.
    if (thing == missedThing_ && Ground(world_.characterPosition(), missedFrom_) < 1.0f) return false;
    StopWalking();
    input_.Tap(*at);
    lastTap_ = Now();
    tappedThing_ = thing;
    return true;
}

void Autoplay::TapMissed() {
    missedThing_ = tappedThing_;
    missedFrom_ = world_.characterPosition();
    // Come at it from another side.
    detourSide_ = -detourSide_;
    detourUntil_ = Now() + 1.2;
}

void Autoplay::StepGather() {
    Harvest* harvest = world_.harvest();
    if (!harvest) return Fail("the character has no harvester");
    if (!site_ && !type_) ChooseTarget();
    if (!site_ && !type_) return Fail("the catalogue has no building to make");

    // Sub-steps: 0 choose, 1 walk, 2 tapped, 3 harvesting, 4 pickups flying.
    switch (sub_) {
    case 0: {
        const Need need = NeedOf();
        if (AutoplayWorld::Missing(need) == 0) {
            StopWalking();
            failedSources_ = 0;
            Enter(site_ ? Step::Deliver : Step::OpenCatalogue);
            return;
        }
        RESGenerator* r = ChooseSource(need);
        if (!r) {
            // Gathered ones come back two seconds later; wait for them.
            StopWalking();
            detail_ = "waiting for a source of what is missing to grow";
            if (Now() - lastStockChange_ > kNoGainLimit && InStep() > kNoGainLimit)
                return Fail("no source yields what the building needs");
            return;
        }
        source_ = r;
        need_ = need;
        sourceSince_ = Now();
        stockBefore_ = AutoplayWorld::Missing(need);
        detail_ = "walking to " + r->object().name();
        Sub(1);
        [[fallthrough]];
    }
    case 1: {
        RESGenerator* r = source_.Get();
        if (!r || r->gathered()) {
            Sub(0);
            return;
        }
        if (harvest->IsHarvesting()) {
            // A harvest began (our tap on the way): let it run.
            StopWalking();
            Sub(3);
            return;
        }
        const float distance = Ground(world_.characterPosition(), r->transform().position());
        if (TapInteractionIfFor(r, distance, 2.5f, &need_)) {
            Sub(2);
            return;
        }
        if (Now() - sourceSince_ > kSourceLimit) {
            StopWalking();
            avoid_.emplace_back(r, Now() + 30);
            if (++failedSources_ >= kMaxFailedSources)
                return Fail("could not reach a source (" + std::to_string(failedSources_) + " in a row, last " +
                            r->object().name() + ")");
            Sub(0);
            return;
        }
        WalkToward(r->transform().position(), &r->object());
        return;
    }
    case 2:
        // The tap is in; did it start a harvest?
        if (harvest->IsHarvesting()) {
            Sub(3);
        } else if (InSub() > 0.25) {
            // Nothing started: the button was for something else in reach (a
            // building in front of the source, say). Another source, then,
            // and this one again later.
            TapMissed();
            if (RESGenerator* r = source_.Get()) avoid_.emplace_back(r, Now() + 20);
            Sub(0);
        }
        return;
    case 3:
        detail_ = "harvesting " + (source_ ? source_->object().name() : std::string("a source"));
        if (harvest->IsHarvesting()) {
            if (InSub() > 30) return Fail("a harvest that does not end");
            return;
        }
        Sub(4);
        return;
    case 4:
        // The pickups fly to the character; go on once the stock is still.
        if (Now() - lastStockChange_ > 0.4 && InSub() > 0.4) {
            failedSources_ = 0;
            Sub(0);
        } else if (InSub() > 4) {
            Sub(0);
        }
        return;
    }
}

void Autoplay::StepOpenCatalogue() {
    MenuGame* hud = world_.hud();
    SceneObject* screen = world_.CatalogueScreen();
    if (!hud || !screen) return Fail("the game has no HUD or no catalogue");
    detail_ = "waiting for the catalogue to open";
    if (sub_ == 0) {
        if (world_.buildMode() && screen->activeInHierarchy()) {
            Sub(1);
            return;
        }
        if (Now() - lastTap_ < 1.0) return;
        if (const auto at = world_.Locate(hud->bConstruction.Get())) {
            input_.Tap(*at);
            lastTap_ = Now();
        }
        return;
    }
    // The catalogue slides up and the camera blends to the builder's.
    if (InSub() > 0.5 && world_.CameraSettled()) {
        scrolls_ = 0;
        Enter(Step::Place);
    }
}

bool Autoplay::NextFreeSpot(glm::vec3& out, bool& nearSourcesToo) {
    // Rings of cells around the character, nearest first; the builder
    // camera shows more up and down the screen than across it. A first
    // round keeps clear of the sources, a second one does not.
    const glm::vec3 c = world_.characterPosition();
    const int perRound = kSpotRings * 8;
    if (spot_ >= 2 * perRound) return false;
    const int ring = (spot_ % perRound) / 8, k = spot_ % 8;
    nearSourcesToo = spot_ >= perRound;
    ++spot_;
    const float r = kMinSpotDistance + 2.0f * static_cast<float>(ring);
    const float a = static_cast<float>(k) * 0.785398f + (ring % 2 ? 0.3927f : 0.0f);
    out = c + glm::vec3(std::cos(a) * r * 0.6f, 0, std::sin(a) * r);
    out.y = c.y;
    return true;
}

// Somewhere on the island with more room: the point of a coarse grid over
// the spawn zone that is farthest from every building and site.
glm::vec3 Autoplay::RoomierPlace() const {
    std::vector<glm::vec3> taken;
    if (QLBehaviour::DATAMANAGER) {
        for (const Ref<Construction>& b : QLBehaviour::DATAMANAGER->constructions)
            if (b) taken.push_back(b->transform().position());
        for (const Ref<ConstructionSite>& b : QLBehaviour::DATAMANAGER->constructionSites)
            if (b) taken.push_back(b->transform().position());
    }
    const glm::vec3 at = world_.characterPosition();
    glm::vec3 best = at;
    float bestRoom = -1;
    for (float x = -14; x <= 14.01f; x += 2) {
        for (float z = -14; z <= 14.01f; z += 2) {
            if (x * x + z * z > 15.0f * 15.0f) continue;
            const glm::vec3 p{x, at.y, z};
            if (Ground(p, at) < 6.0f) continue; // somewhere else
            float room = 1e9f;
            for (const glm::vec3& t : taken)
                room = std::min(room, Ground(p, t));
            if (room > bestRoom) {
                bestRoom = room;
                best = p;
            }
        }
    }
    return best;
}

void Autoplay::StepRelocate() {
    Harvest* harvest = world_.harvest();
    if (sub_ == 0) {
        relocateTo_ = RoomierPlace();
        Sub(1);
    }
    detail_ = "walking to more room at (" + Fixed(relocateTo_.x, 0) + ", " + Fixed(relocateTo_.z, 0) + ")";
    if (harvest && harvest->IsHarvesting()) return StopWalking();
    if (WalkToward(relocateTo_) < 1.5f || InSub() > 20) {
        StopWalking();
        Enter(Step::OpenCatalogue);
    }
}

void Autoplay::StepPlace() {
    Player* player = world_.player();
    BuilderController* builder = player ? player->builderController() : nullptr;
    ConstructionPlacer* placer = builder ? builder->placer.Get() : nullptr;
    ConstructionSettings* type = type_.Get();
    if (!builder || !placer) return Fail("the player has no builder");
    if (!type) return Fail("no building type chosen");
    if (!world_.buildMode()) {
        // Out of builder mode (a pause cut it short, say): open the catalogue again.
        Enter(Step::OpenCatalogue);
        return;
    }
    // Sub-steps: 0 pick the type in the catalogue, 1 the ghost pops in,
    // 2 drag it to a spot, 3 look at the spot, 4 validate, 5 the site stands.
    switch (sub_) {
    case 0: {
        detail_ = "looking for the " + type->name() + " in the catalogue";
        if (placer->construction()) {
            Sub(1);
            return;
        }
        SceneObject* item = world_.CatalogueItem(type->name());
        if (!item) return Fail("the catalogue has no button for the " + type->name());
        if (Now() - lastTap_ < 0.5) return;
        if (const auto at = world_.Locate(item)) {
            input_.Tap(*at);
            lastTap_ = Now();
            return;
        }
        SceneObject* page = item->transform().parent() ? &item->transform().parent()->object() : nullptr;
        if (page && !page->activeInHierarchy()) {
            if (const auto at = world_.Locate(world_.TabFor(item))) {
                input_.Tap(*at);
                lastTap_ = Now();
            }
            return;
        }
        // On its page but scrolled out of view: swipe the page along.
        SceneObject* view = page && page->transform().parent() ? &page->transform().parent()->object() : nullptr;
        if (const auto at = world_.Locate(view)) {
            const float w = static_cast<float>(Screen::width()) * 0.3f;
            const float dir = (scrolls_++ / 3) % 2 ? 1.0f : -1.0f;
            input_.Drag(*at - glm::vec2(dir * w, 0), *at + glm::vec2(dir * w, 0), 12);
            lastTap_ = Now();
        }
        return;
    }
    case 1:
        detail_ = "waiting for the ghost of the " + type->name();
        // The ghost pops in (half a second) under a camera that has settled.
        if (placer->construction() && InSub() > 0.6 && world_.CameraSettled()) {
            spot_ = 0;
            Sub(2);
        }
        return;
    case 2: {
        AConstruction* ghost = placer->construction();
        if (!ghost) {
            Sub(0);
            return;
        }
        detail_ = "no free spot for the " + type->name() + " near the character";
        glm::vec3 spot;
        bool nearSourcesToo = false;
        world_.Sources(sources_);
        while (NextFreeSpot(spot, nearSourcesToo)) {
            // Not hard by a source if it can be helped: a building there would
            // stand in the way of its harvest.
            if (!nearSourcesToo && std::any_of(sources_.begin(), sources_.end(), [&](RESGenerator* r) {
                    return Ground(r->transform().position(), spot) < 3.0f;
                }))
                continue;
            const auto from = world_.ToScreen(ghost->transform().position());
            const auto to = world_.ToScreen(spot);
            if (!from || !to || !world_.NothingUnder(*from)) continue;
            spotAt_ = spot;
            input_.Drag(*from, *to, 12);
            Sub(3);
            return;
        }
        // Nowhere here: back to play mode, walk to where there is more room, try again.
        if (++relocations_ > kMaxRelocations)
            return Fail(detail_ + " after looking in " + std::to_string(kMaxRelocations) + " places");
        relocate_ = true;
        Enter(Step::CloseCatalogue);
        return;
    }
    case 3: {
        AConstruction* ghost = placer->construction();
        if (!ghost) {
            Sub(0);
            return;
        }
        // The placer tints the footprint every frame; give it two.
        if (InSub() < 0.05) return;
        const bool there = Ground(ghost->transform().position(), spotAt_) < 1.5f;
        const bool clear = Ground(ghost->transform().position(), world_.characterPosition()) >= kMinSpotDistance - 1.0f;
        if (there && clear && placer->valid()) {
            Sub(4);
        } else {
            Sub(2);
        }
        return;
    }
    case 4: {
        UIPlacing* panel = builder->uIPlacing.Get();
        detail_ = "waiting for the validate button";
        if (!panel) return Fail("the builder has no placement panel");
        if (const auto at = world_.Locate(panel->bValidate.Get())) {
            world_.Sites(sites_);
            sitesBefore_.assign(sites_.begin(), sites_.end());
            input_.Tap(*at);
            Sub(5);
        }
        return;
    }
    case 5: {
        world_.Sites(sites_);
        for (ConstructionSite* s : sites_) {
            if (std::none_of(sitesBefore_.begin(), sitesBefore_.end(), [&](const auto& b) { return b.Get() == s; })) {
                site_ = s;
                Enter(Step::CloseCatalogue);
                return;
            }
        }
        // Refused (blocked after all): the ghost is gone; choose again.
        if (InSub() > 1.0) Sub(0);
        return;
    }
    }
}

void Autoplay::StepCloseCatalogue() {
    MenuGame* hud = world_.hud();
    SceneObject* screen = world_.CatalogueScreen();
    if (!hud || !screen) return Fail("the game has no HUD or no catalogue");
    detail_ = "waiting for the catalogue to close";
    if (!world_.buildMode() && !screen->activeInHierarchy() && world_.CameraSettled()) {
        if (relocate_) {
            relocate_ = false;
            Enter(Step::Relocate);
        } else {
            relocations_ = 0;
            Enter(AutoplayWorld::Missing(NeedOf()) == 0 ? Step::Deliver : Step::Gather);
        }
        return;
    }
    if (!world_.buildMode() || Now() - lastTap_ < 1.0) return;
    if (const auto at = world_.Locate(hud->bConstructionExit.Get())) {
        input_.Tap(*at);
        lastTap_ = Now();
    }
}

void Autoplay::StepDeliver() {
    Harvest* harvest = world_.harvest();
    if (!harvest) return Fail("the character has no harvester");
    ConstructionSite* site = site_.Get();
    // Sub-steps: 0 walk to the site, 1 tapped, 2 a harvest came in between.
    switch (sub_) {
    case 0: {
        if (!site) {
            ChooseTarget();
            if (!site_) return Enter(Step::Gather);
            return;
        }
        detail_ = "walking to the " + site->object().name();
        buildingsBefore_ = world_.BuildingCount();
        if (harvest->IsHarvesting()) {
            StopWalking();
            Sub(2);
            return;
        }
        const float distance = Ground(world_.characterPosition(), site->transform().position());
        if (TapInteractionIfFor(site, distance, 2.0f)) {
            Sub(1);
            return;
        }
        WalkToward(site->transform().position(), &site->object());
        return;
    }
    case 1: {
        if (harvest->IsHarvesting()) {
            Sub(2); // the button was for a source after all
            return;
        }
        if (!site || site->object().destroyRequested()) {
            // Paid in full: the site turned into the building.
            if (world_.BuildingCount() <= buildingsBefore_) return Fail("the site went without a building");
            if (type_) report_.built.push_back(type_->name());
            site_ = nullptr;
            Enter(Step::Inventory);
            return;
        }
        if (InSub() < 0.1) return;
        // Paid in part: harvest the rest; nothing taken: go nearer and try again.
        if (AutoplayWorld::Missing(NeedOf()) > 0) return Enter(Step::Gather);
        TapMissed();
        Sub(0);
        return;
    }
    case 2:
        if (!harvest->IsHarvesting() && InSub() > 0.5) Sub(0);
        return;
    }
}

void Autoplay::StepInventory() {
    MenuGame* hud = world_.hud();
    if (!hud) return Fail("the game has no HUD");
    // Sub-steps: 0 open, 1 opening (0.8 s) and a look, 2 closing.
    switch (sub_) {
    case 0:
        detail_ = "waiting for the inventory button";
        if (Now() - lastTap_ < 1.0) return;
        if (const auto at = world_.Locate(hud->bInventory.Get())) {
            input_.Tap(*at);
            lastTap_ = Now();
            Sub(1);
        }
        return;
    case 1:
        detail_ = "waiting for the inventory to open";
        if (InSub() < 1.2) return;
        if (const auto at = world_.Locate(hud->bInventoryExit.Get())) {
            input_.Tap(*at);
            lastTap_ = Now();
            Sub(2);
        }
        return;
    case 2:
        detail_ = "waiting for the inventory to close";
        if (!world_.Locate(hud->bInventory.Get())) return;
        if (settings_.minutes) {
            ChooseTarget();
            Enter(Step::Gather);
        } else {
            Enter(Step::Finish);
        }
        return;
    }
}

void Autoplay::StepFinish() {
    input_.ReleaseAll();
    if (settings_.minutes) {
        const int minute = static_cast<int>(std::lround((Time::time() - startGameTime_) / 60.0));
        std::fprintf(stderr, "autoplay: minute %d: paused; %zu built, resident %.1f MB\n", minute, report_.built.size(),
                     ResidentMegabytes());
        std::fflush(stderr);
    }
    // The run's wall clock stops here: the picture is no part of the play.
    endWall_ = Clock::now();
    if (!settings_.screenshot.empty()) {
        std::string why;
        if (!ScreenshotProvider::Take(settings_.screenshot, why))
            Log::Error("autoplay: no screenshot " + settings_.screenshot + ": " + why);
    }
    app_.Pause(true);
    report_.succeeded = true;
    ended_ = true;
}

int EndAutoplay(Autoplay& autoplay) {
    const AutoplayReport& r = autoplay.Conclude();
    const std::string text = r.Text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (!r.succeeded) Log::Error("autoplay: stuck at " + r.stuckAt);
    return r.succeeded ? kExitOk : kExitStuck;
}

int RunAutoplay(Application& app) {
    Autoplay::Settings settings;
    settings.minutes = app.options().autoplayMinutes;
    settings.screenshot = app.options().autoplayScreenshot;
    Autoplay autoplay(app, settings);
    while (!Application::interruptSignal() && autoplay.BeforeFrame())
        app.Frame();
    if (const int signal = Application::interruptSignal()) {
        autoplay.Conclude();
        app.Quit();
        return kExitSignalBase + signal;
    }
    const int code = EndAutoplay(autoplay);
    app.Quit();
    return code;
}

} // namespace th
