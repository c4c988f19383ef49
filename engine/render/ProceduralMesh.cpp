/*
 * Turns the reflected shape settings into a mesh and gives it to the MeshRenderer on the same
 * object. Awake runs Rebuild once, and a field changed later shows only after Rebuild runs again.
 * With sharing on, Rebuild looks in a process-wide map first and builds only on a miss; with it
 * off, it builds a new mesh and hands ownership to the renderer.
 */
#include "engine/render/ProceduralMesh.h"

#include <cstdio>
#include <map>
#include <string>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneObject.h"

namespace th {

TH_REGISTER_TYPE(ProceduralMesh, void)

void ProceduralMesh::Reflect(Fields<ProceduralMesh>& f) {
    f.Enum<Shape>({{"Box", Shape::Box},
                   {"Plane", Shape::Plane},
                   {"Quad", Shape::Quad},
                   {"Cylinder", Shape::Cylinder},
                   {"Cone", Shape::Cone},
                   {"Icosphere", Shape::Icosphere},
                   {"Sphere", Shape::Sphere}})
        .Field("shape", &ProceduralMesh::shape)
        .Field("size", &ProceduralMesh::size)
        .Field("segments", &ProceduralMesh::segments)
        .Field("subdivisions", &ProceduralMesh::subdivisions)
        .Field("holeRadius", &ProceduralMesh::holeRadius)
        .Field("flatShaded", &ProceduralMesh::flatShaded)
        .Field("color", &ProceduralMesh::color)
        .Field("shared", &ProceduralMesh::shared)
        .Operation("Rebuild", &ProceduralMesh::Rebuild);
}

void ProceduralMesh::Awake() {
    Rebuild();
}

// Null until the first Rebuild has found the renderer. With sharing on, an edit through this
// pointer shows on the other objects with the same settings.
Mesh* ProceduralMesh::mesh() const {
    return renderer_ ? renderer_->mesh.Get() : nullptr;
}

namespace {
// Shared meshes by their settings; they live as long as the process (a
// handful of shapes).
std::map<std::string, std::unique_ptr<Mesh>>& SharedMeshes() {
    // The map holds pointers, so a mesh keeps its address as entries are added and the renderers'
    // plain pointers stay good.
    static std::map<std::string, std::unique_ptr<Mesh>> meshes;
    return meshes;
}
} // namespace

void ProceduralMesh::Rebuild() {
    renderer_ = GetComponent<MeshRenderer>();
    if (!renderer_) renderer_ = object().AddComponent<MeshRenderer>();
    // Counts from data: a plane is segments squared, so keep them sane.
    const int segs = BoundedCount(*this, "segments", segments, 1, kMaxSegments);
    const int subdiv = BoundedCount(*this, "subdivisions", subdivisions, 0, kMaxSubdivisions);
    std::string key;
    if (shared) {
        char buf[160];
        // A new setting that alters the mesh must join this key, or objects that differ in it
        // would get the same mesh. %a writes floats exactly, so nearly equal sizes stay apart.
        std::snprintf(buf, sizeof buf, "%d %a %a %a %d %d %d %s %a", static_cast<int>(shape), size.x, size.y, size.z,
                      segs, subdiv, flatShaded ? 1 : 0, color.ToHtml().c_str(), holeRadius);
        key = buf;
        if (auto it = SharedMeshes().find(key); it != SharedMeshes().end()) {
            renderer_->mesh = it->second.get();
            return;
        }
    }
    std::unique_ptr<Mesh> m;
    switch (shape) {
    case Shape::Box:
        m = Mesh::Box(size);
        break;
    case Shape::Plane:
        m = Mesh::Plane({size.x, size.z}, segs, segs, holeRadius);
        break;
    case Shape::Quad:
        m = Mesh::Quad({size.x, size.y});
        break;
    case Shape::Cylinder:
        // size.x is a diameter: 1 gives a radius of 0.5.
        m = Mesh::Cylinder(size.x * 0.5f, size.y, segs, flatShaded);
        break;
    case Shape::Cone:
        m = Mesh::Cone(size.x * 0.5f, size.y, segs, flatShaded);
        break;
    case Shape::Icosphere:
        m = Mesh::Icosphere(size.x * 0.5f, subdiv, flatShaded);
        break;
    case Shape::Sphere:
        // 8 segments give 8 and 4; 1 gives the minimums, 3 and 2.
        m = Mesh::UvSphere(size.x * 0.5f, std::max(segs, 3), std::max(segs / 2, 2));
        break;
    }
    if (flatShaded && (shape == Shape::Sphere)) m->MakeFlatShaded();
    m->SetColor(color);
    if (shared) {
        m->SetName(key);
        // Taken before the move below, which leaves m null.
        renderer_->mesh = m.get();
        SharedMeshes().emplace(key, std::move(m));
    } else {
        m->SetName(object().name());
        renderer_->SetOwnedMesh(std::move(m));
    }
}

} // namespace th
