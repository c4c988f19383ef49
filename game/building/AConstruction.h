#pragma once
#include <glm/vec3.hpp>

#include "engine/core/Geometry.h"
#include "engine/data/Reflect.h"
#include "game/core/QLBehaviour.h"

namespace th {

class MeshRenderer;
class Collider;

// A footprint box in scene and template files: {"center": [x, y, z], "size": [x, y, z]}.
template <> struct FieldCodec<Bounds> {
    static Json Write(const Bounds& b, WriteContext& ctx) {
        Json j = Json::object();
        j["center"] = FieldCodec<glm::vec3>::Write(b.center(), ctx);
        j["size"] = FieldCodec<glm::vec3>::Write(b.size(), ctx);
        return j;
    }
    static void Read(const Json& j, Bounds& b, ReadContext& ctx) {
        if (!j.is_object()) return ctx.Error("an object with center and size", j);
        glm::vec3 center = b.center();
        glm::vec3 size = b.size();
        if (auto it = j.find("center"); it != j.end()) FieldCodec<glm::vec3>::Read(*it, center, ctx);
        if (auto it = j.find("size"); it != j.end()) FieldCodec<glm::vec3>::Read(*it, size, ctx);
        b = Bounds::FromCenterExtents(center, size * 0.5f);
    }
    static void Copy(const Bounds& s, Bounds& d, CopyContext&) { d = s; }
};

// What the player can select, move, turn and trash: finished buildings and
// construction sites.
class AConstruction : public QLBehaviour {
public:
    // Where the placement panel follows this object while it is selected.
    glm::vec3 uiOffset{0};
    // The footprint: its size is the box the placement check tests; its
    // centre follows the object whenever it is put on the grid.
    Bounds area;

    // The first mesh renderer and collider on the object or below it, taken
    // at creation (null when there is none).
    MeshRenderer* mRenderer() const;
    Collider* coll() const;

    static void Reflect(Fields<AConstruction>& f);

protected:
    void Awake() override;

private:
    Ref<MeshRenderer> _mRenderer;
    Ref<Collider> _coll;
};

} // namespace th
