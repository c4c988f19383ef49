/*
 * Keeps the position, rotation and scale of each object relative to its parent, and works out
 * world values from them on demand. Setters store local values, converting world input through the
 * parent, then mark the whole subtree stale. Getters that need the world pose rebuild it through
 * the chain of parents and cache it until the next change. Reparenting and reordering also keep
 * the scene's root list and structure version in step with the parent and child links.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Math.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace th {

namespace {
// One counter serves all transforms, so a number handed out for one change is not given to
// another, whichever transform it belongs to.
std::uint64_t g_versionCounter = 1;

// A world point in `parent`'s space. A parent scaled flat along an axis (a
// building popping in from 0) has no inverse; the point then lands on its
// plane along that axis instead of going to NaN for good.
glm::vec3 InParentSpace(const Transform& parent, const glm::vec3& p) {
    const glm::mat4& m = parent.localToWorldMatrix();
    // With a parent at the origin, unrotated and scaled (2, 0, 1), the point (4, 5, 6) takes the
    // fallback below and becomes (2, 0, 6).
    if (glm::determinant(glm::mat3(m)) != 0) return glm::vec3(glm::inverse(m) * glm::vec4(p, 1.0f));
    const glm::vec3 s = parent.lossyScale();
    const glm::vec3 d = glm::inverse(parent.rotation()) * (p - parent.position());
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}
} // namespace

// Goes down even when already dirty, since each change must give every descendant a new version.
// It also keeps the rule UpdateWorld relies on: below a dirty transform nothing is clean.
void Transform::MarkDirty() {
    dirty_ = true;
    version_ = ++g_versionCounter;
    for (Transform* c : children_)
        c->MarkDirty();
}

// A clean flag is enough to return early, because a change to any ancestor would have set it here
// too. Asking the parent for its matrix refreshes stale ancestors first.
void Transform::UpdateWorld() const {
    if (!dirty_) return;
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    if (parent_) {
        world_ = parent_->localToWorldMatrix() * local;
        // Rotation is carried down separately from the matrix, where scale is mixed in.
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
}

std::uint64_t Transform::version() const {
    return version_;
}

void Transform::SetLocalPosition(const glm::vec3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& r) {
    localRotation_ = glm::normalize(r);
    MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
    localScale_ = s;
    MarkDirty();
}
glm::vec3 Transform::localEulerAngles() const {
    return Math::EulerAngles(localRotation_);
}
void Transform::SetLocalEulerAngles(const glm::vec3& d) {
    SetLocalRotation(Math::Euler(d));
}

const glm::mat4& Transform::localToWorldMatrix() const {
    UpdateWorld();
    return world_;
}
// Inverted anew on each call; only the forward matrix is cached.
glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::position() const {
    return glm::vec3(localToWorldMatrix()[3]);
}
glm::quat Transform::rotation() const {
    UpdateWorld();
    return worldRotation_;
}
glm::vec3 Transform::lossyScale() const {
    const glm::mat4& m = localToWorldMatrix();
    // Scale as seen along the object's own axes.
    const glm::mat3 unrot = glm::mat3_cast(glm::inverse(rotation())) * glm::mat3(m);
    // Taking the rotation out leaves the scale on the diagonal, sign included. Skew, from a turned
    // child under an unevenly scaled parent, lands off the diagonal and is dropped.
    return {unrot[0][0], unrot[1][1], unrot[2][2]};
}

void Transform::SetPosition(const glm::vec3& p) {
    if (parent_) {
        localPosition_ = InParentSpace(*parent_, p);
    } else {
        localPosition_ = p;
    }
    MarkDirty();
}

void Transform::SetRotation(const glm::quat& r) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * r) : glm::normalize(r);
    MarkDirty();
}

// Either order gives the same pose, as both conversions depend on the parent alone.
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    SetRotation(r);
    SetPosition(p);
}

glm::vec3 Transform::eulerAngles() const {
    return Math::EulerAngles(rotation());
}
void Transform::SetEulerAngles(const glm::vec3& d) {
    SetRotation(Math::Euler(d));
}

glm::vec3 Transform::forward() const {
    return rotation() * Math::kForward;
}
glm::vec3 Transform::right() const {
    return rotation() * Math::kRight;
}
glm::vec3 Transform::up() const {
    return rotation() * Math::kUp;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}
// Rotation only: position and scale have no effect, so the length is kept.
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const {
    return rotation() * d;
}
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::Rotate(const glm::vec3& eulerDegrees) {
    // Multiplying on the right turns about the object's own axes, not the parent's.
    SetLocalRotation(localRotation_ * Math::Euler(eulerDegrees));
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 dir = target - position();
    // A target closer than about 1e-6 units gives no usable direction, so the rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(Math::LookRotation(dir, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // IsChildOf counts the transform itself, so parenting to itself is refused here too.
    if (parent && parent->IsChildOf(*this)) return; // would make a cycle
    // Read before the links change: a stale cache would otherwise be rebuilt under the new parent.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();

    Scene* scene = owner_->scene();
    if (scene) scene->StructureChanged();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else if (scene) {
        scene->RemoveRoot(*owner_);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
    } else if (scene) {
        scene->AddRoot(*owner_);
    }

    // Otherwise the local values stay as they are and the object moves to wherever they put it
    // under the new parent.
    if (worldPositionStays) {
        if (parent_) {
            const glm::vec3 ps = parent_->lossyScale();
            localPosition_ = InParentSpace(*parent_, worldPos);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
            // World scale 2 under a parent of scale 4 becomes 0.5 locally. An axis the parent
            // flattens gets 0, so its former scale is lost.
            localScale_ = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                           ps.z != 0 ? worldScale.z / ps.z : 0};
        } else {
            localPosition_ = worldPos;
            localRotation_ = worldRot;
            localScale_ = worldScale;
        }
    }
    // Needed even when the local values were kept, since the world pose now hangs on another
    // parent.
    MarkDirty();
    owner_->OnParentChanged();
}

// Takes the first child matching each name and doesn't go back: if that child lacks the rest of
// the path, the result is nullptr even when a later sibling of the same name has it. An empty path
// gives this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : cur->children_) {
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor) return true;
    }
    return false;
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        const auto& sib = parent_->children_;
        return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
    }
    Scene* scene = owner_->scene();
    return scene ? scene->RootIndex(*owner_) : 0;
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        if (Scene* scene = owner_->scene()) scene->SetRootIndex(*owner_, index);
        return;
    }
    if (Scene* scene = owner_->scene()) scene->StructureChanged();
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // The index counts places among the other children, so the upper bound is the end of the list.
    // Moving A to 1 in A, B, C gives B, A, C.
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
    // Order doesn't affect the world pose, so the caches stay valid and the children keep their
    // versions.
    version_ = ++g_versionCounter;
}

void Transform::SetAsLastSibling() {
    // Far above any real child count; the clamp turns it into the last place.
    SetSiblingIndex(1 << 30);
}

} // namespace th
