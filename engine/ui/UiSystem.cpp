/*
 * Walks the object trees of a scene's canvases to lay them out, draw them and find what lies under
 * a point. All three jobs use SortUnits to order the enabled sorting units, then Walk to sync the
 * RectTransforms on the way down and hand the graphics to a visitor; the visitor is what differs.
 * Inherited alpha, clip, raycast blocking and press scale travel in a WalkState. A frame begins
 * with layout, followed by event processing.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace th {

namespace {

// What a subtree inherits while it is walked.
struct WalkState {
    float alpha = 1;
    bool blocksRaycasts = true;
    bool clipped = false;
    // In list space, and meaningful only while `clipped` is true.
    UiRect clip;
    // The press look: p * postScale + postOffset, in list space.
    float postScale = 1;
    glm::vec2 postOffset{0, 0};
};

// Maps a point of a node's local plane (z = 0) to list space.
glm::vec2 MapPoint(const glm::mat4& m, glm::vec2 p) {
    const glm::vec4 r = m * glm::vec4(p.x, p.y, 0, 1);
    return {r.x, r.y};
}

// Takes all four corners because a rotated rectangle's extremes may lie at any of them: a 10 by 10
// square turned by 45 degrees has bounds about 14.1 wide.
UiRect Bounds(const glm::mat4& m, const UiRect& r) {
    const glm::vec2 c[4] = {MapPoint(m, r.min()), MapPoint(m, {r.x, r.y + r.height}), MapPoint(m, r.max()),
                            MapPoint(m, {r.x + r.width, r.y})};
    glm::vec2 lo = c[0], hi = c[0];
    for (const auto& p : c) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    return UiRect::FromMinMax(lo, hi);
}

// Whether a list-space point falls inside a node's local rectangle: solve
// the node's plane mapping for the local point.
bool InsideLocal(const glm::mat4& m, const UiRect& r, glm::vec2 p) {
    const glm::vec2 ax(m[0][0], m[0][1]), ay(m[1][0], m[1][1]), o(m[3][0], m[3][1]);
    const float det = ax.x * ay.y - ax.y * ay.x;
    // A plane scaled to nothing or seen edge-on has no inverse, so it cannot be hit; this also
    // avoids dividing by zero.
    if (std::abs(det) < 1e-12f) return false;
    const glm::vec2 d = p - o;
    // Cramer's rule for d = local.x * ax + local.y * ay. With ax = (2, 0), ay = (0, 2) and d = (4,
    // 2), det is 4 and local is (2, 1).
    const glm::vec2 local((d.x * ay.y - d.y * ay.x) / det, (ax.x * d.y - ax.y * d.x) / det);
    return r.Contains(local);
}

// Walks one sorting unit's tree in draw order, keeping every RectTransform
// synced on the way down, and calls `visit(graphic, rectTransform,
// toList, state)` for each drawable graphic.
template <class Visit>
void Walk(SceneObject& o, Canvas& unit, const RectTransform* parentRt, const glm::mat4& toList, WalkState st,
          Visit& visit) {
    // `st` is this call's own copy, so what a node adds to it reaches its subtree but not its
    // siblings.
    if (!o.activeInHierarchy()) return;
    RectTransform* rt = nullptr;
    Canvas* canvas = nullptr;
    for (const auto& c : o.components()) {
        if (!rt) rt = dynamic_cast<RectTransform*>(c.get());
        if (!canvas) canvas = dynamic_cast<Canvas*>(c.get());
    }
    // The unit's own canvas must pass, or the walk would end at its root. A nested canvas that is
    // disabled or overrides sorting ends this walk with its whole subtree.
    if (canvas && canvas != &unit && (!canvas->enabled() || canvas->overrideSorting)) return;
    // Has to come before the first matrix() call, which caches the transform as it is then.
    if (rt) rt->Sync(parentRt);
    glm::mat4 m; // filled only when something needs it
    bool haveM = false;
    auto matrix = [&]() -> const glm::mat4& {
        if (!haveM) {
            m = toList * o.transform().localToWorldMatrix();
            haveM = true;
        }
        return m;
    };
    // The inherited state is gathered in a pass of its own, so a CanvasGroup or RectMask affects
    // the graphics of its object even when it comes after them in the component list.
    for (const auto& c : o.components()) {
        Component* comp = c.get();
        if (!comp->enabled()) continue;
        if (auto* g = dynamic_cast<CanvasGroup*>(comp)) {
            st.alpha *= g->alpha;
            st.blocksRaycasts = st.blocksRaycasts && g->blocksRaycasts;
        } else if (rt && dynamic_cast<RectMask*>(comp)) {
            // World-space canvases draw in 3D; pixel clips do not apply.
            if (unit.isScreenSpace()) {
                const UiRect b = Bounds(matrix(), rt->rect());
                st.clip = st.clipped ? st.clip.Intersect(b) : b;
                st.clipped = true;
            }
        } else if (auto* s = dynamic_cast<Selectable*>(comp); s && rt && s->visualScale() != 1.0f) {
            // Shrink this subtree about the widget's centre (after any outer press).
            const float k = s->visualScale();
            const glm::vec2 c0 = MapPoint(matrix(), rt->rect().center());
            // Uses the outer postScale, so it must run before the line below changes it. With k =
            // 0.9, a centre at (100, 50) and no outer press, the offset is (10, 5), and 100 * 0.9
            // + 10 = 100 keeps the centre in place.
            st.postOffset = (c0 * (1 - k)) * st.postScale + st.postOffset;
            st.postScale *= k;
        }
    }
    if (rt) {
        for (const auto& c : o.components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (g && g->isActiveAndEnabled()) visit(*g, *rt, matrix(), st);
        }
    }
    const auto& kids = o.transform().children();
    // Children come after their parent's graphics and so draw over them. If this object has no
    // RectTransform, they get a null parent rect.
    for (std::size_t i = 0; i < kids.size(); ++i)
        Walk(kids[i]->object(), unit, rt, toList, st, visit);
}

// A world-space unit is walked in its canvas's local units; the model matrix that BuildDrawList
// gives to SetCanvas takes them back to the world.
glm::mat4 UnitToList(Canvas& unit) {
    if (unit.isScreenSpace()) return glm::mat4(1.0f);
    return unit.transform().worldToLocalMatrix();
}

// The list-space rect of the unit root's parent, for a nested unit.
const RectTransform* ParentRectOf(Canvas& unit) {
    const Transform* p = unit.transform().parent();
    return p ? p->object().GetComponent<RectTransform>() : nullptr;
}

// Does nothing, because the syncing that Walk does on its way is the whole layout.
struct LayoutVisit {
    void operator()(Graphic&, RectTransform&, const glm::mat4&, const WalkState&) {}
};

struct DrawVisit {
    UiMesh& mesh;
    void operator()(Graphic& g, RectTransform& rt, const glm::mat4& m, const WalkState& st) {
        if (st.alpha <= 0) return;
        if (st.clipped) {
            // Rounds outwards so that partly covered edge pixels stay: x = 10.4 with width 5.2
            // becomes 10 to 16.
            const float x0 = std::floor(st.clip.x), y0 = std::floor(st.clip.y);
            const float x1 = std::ceil(st.clip.x + st.clip.width), y1 = std::ceil(st.clip.y + st.clip.height);
            if (x1 <= x0 || y1 <= y0) return; // clipped away entirely
            mesh.SetClip(
                {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)});
        } else {
            // The mesh keeps its clip from one graphic to the next, so an unclipped one must reset
            // it.
            mesh.SetClip({0, 0, -1, -1});
        }
        mesh.SetPlacement(m, st.postScale, st.postOffset);
        // The length of the mapped x axis, which rotation does not change: a first column of (3,
        // 4) gives 5 before the press scale.
        const float pixelScale = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1]) * st.postScale;
        UiDrawContext ctx{mesh, st.alpha, pixelScale};
        g.Populate(ctx, rt.rect());
    }
};

struct HitVisit {
    glm::vec2 point;
    Canvas* unit;
    std::vector<RaycastResult>& out;
    int depth = 0;
    void operator()(Graphic& g, RectTransform& rt, const glm::mat4& m, const WalkState& st) {
        // Counted before the tests below, so depth follows draw order whether or not a graphic is
        // hit.
        ++depth;
        if (!g.raycastTarget || !st.blocksRaycasts) return;
        if (st.clipped && !st.clip.Contains(point)) return;
        // The press scale is left out here, so a widget keeps its full touch area while it is
        // drawn smaller.
        if (!InsideLocal(m, rt.rect(), point)) return;
        out.push_back({&g, &g.object(), unit, unit->sortingOrder, depth, point});
    }
};

} // namespace

// ------------------------------------------------------------------ UiSystem

UiSystem::UiSystem(Scene& scene) : scene_(scene), events_(*this) {
    // Reserved capacity, not a limit: the lists can grow past it.
    canvases_.reserve(32);
    units_.reserve(32);
    ConnectRenderer();
}

void UiSystem::ConnectRenderer() {
    if (connected_) return;
    if (Renderer* r = scene_.GetSystem<Renderer>()) {
        r->RegisterUiSource(this);
        connected_ = true;
    }
}

UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Of(Scene& scene) {
    if (UiSystem* s = scene.GetSystem<UiSystem>()) return *s;
    return *scene.AddSystem(std::make_unique<UiSystem>(scene));
}

UiSystem* UiSystem::Current() {
    Scene* s = Scene::Current();
    return s ? s->GetSystem<UiSystem>() : nullptr;
}

// Each canvas keeps its place in the list, so joining and leaving cost the
// same however many there are. The list's order means nothing: the units are
// sorted by their own keys each frame.
void UiSystem::Register(Canvas& canvas) {
    if (canvas.uiSlot_ != kNoSlot) return;
    canvas.uiSlot_ = static_cast<std::uint32_t>(canvases_.size());
    canvases_.push_back(&canvas);
}

void UiSystem::Unregister(Canvas& canvas) {
    const std::uint32_t slot = canvas.uiSlot_;
    if (slot == kNoSlot || slot >= canvases_.size() || canvases_[slot] != &canvas) return;
    // The last canvas fills the gap, so no other slot changes. Removing slot 1 of four moves the
    // canvas in slot 3 to slot 1.
    Canvas* last = canvases_.back();
    canvases_[slot] = last;
    last->uiSlot_ = slot;
    canvases_.pop_back();
    // Must follow the slot update above: when the canvas is itself the last one, that update
    // writes its old slot back.
    canvas.uiSlot_ = kNoSlot;
}

void UiSystem::SortUnits() {
    units_.clear();
    for (Canvas* c : canvases_) {
        if (c->isActiveAndEnabled() && c->isSortingUnit()) units_.push_back(c);
    }
    // Insertion sort: stable, allocation-free, and the list is short.
    auto before = [](const Canvas* a, const Canvas* b) {
        // World-space units sort first, so screen-space ones draw over them whatever their
        // sortingOrder.
        if (a->isScreenSpace() != b->isScreenSpace()) return !a->isScreenSpace();
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->enableOrder() < b->enableOrder();
    };
    for (std::size_t i = 1; i < units_.size(); ++i) {
        Canvas* x = units_[i];
        std::size_t j = i;
        while (j > 0 && before(x, units_[j - 1])) {
            units_[j] = units_[j - 1];
            --j;
        }
        units_[j] = x;
    }
}

void UiSystem::Layout() {
    SortUnits();
    LayoutVisit v;
    for (Canvas* c : units_) {
        if (RectTransform* rt = c->rectTransform()) rt->SyncUp();
        Walk(c->object(), *c, ParentRectOf(*c), UnitToList(*c), WalkState{}, v);
    }
}

void UiSystem::BuildDrawList(UiDrawList& list) {
    SortUnits();
    UiMesh mesh(list);
    DrawVisit v{mesh};
    for (Canvas* c : units_) {
        if (RectTransform* rt = c->rectTransform()) rt->SyncUp();
        // Batches copy this state when they start, so it must be set before the unit's graphics
        // are visited.
        mesh.SetCanvas(!c->isScreenSpace(), c->isScreenSpace() ? glm::mat4(1.0f) : c->transform().localToWorldMatrix());
        Walk(c->object(), *c, ParentRectOf(*c), UnitToList(*c), WalkState{}, v);
    }
}

void UiSystem::CollectHits(glm::vec2 p, std::vector<RaycastResult>& out) {
    SortUnits();
    int depth = 0;
    for (Canvas* c : units_) {
        if (!c->isScreenSpace()) continue;
        if (RectTransform* rt = c->rectTransform()) rt->SyncUp();
        HitVisit v{p, c, out, depth};
        Walk(c->object(), *c, ParentRectOf(*c), UnitToList(*c), WalkState{}, v);
        // Carries the count into the next unit, so depths keep rising across units: after three
        // graphics here, the next unit's first one gets 4.
        depth = v.depth;
    }
}

void UiSystem::BeginFrame() {
    ConnectRenderer();
    // Layout goes first so that events are processed against this frame's rectangles.
    Layout();
    events_.Process();
}

} // namespace th
