// Counts from data that size what a component builds are bounded, and a value
// out of bounds is a logged error naming the object and the field.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/HeightFieldIsland.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ProceduralMesh.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"

namespace th {
namespace {

// Adds a T to a fresh object "Thing", sets its fields, then runs its creation step.
template <class T> T* Made(Scene& scene, const std::function<void(T&)>& set) {
    // Without the deferral the component could be created from its default fields before set has
    // run, and the bad value under test would never be seen.
    scene.BeginDeferAwake();
    // The name matters: the expected log messages begin with "Thing/" and the component's type.
    SceneObject* o = scene.CreateObject("Thing");
    T* c = o->AddComponent<T>();
    set(*c);
    scene.EndDeferAwake();
    return c;
}

// Each case puts one field out of range and leaves the other valid, so exactly one error is due.
// The mesh must still be built, and be no larger than the bound allows.
TEST(DataBounds, ProceduralMeshCounts) {
    using Shape = ProceduralMesh::Shape;
    struct Case {
        Shape shape;
        int segments;
        int subdivisions;
        const char* message;
        // An upper limit rather than an exact count, so a shape may build fewer vertices than
        // this.
        std::size_t maxVertices; // what the bound itself builds
    };
    // 2147483647 is the largest int, so even adding one to it before the bound is applied would
    // overflow. -4 tries the lower end, where 1 takes over; a box needs 24 vertices, four for each
    // of its six faces. The sphere's limit allows six times what UvSphere builds at 256 by 128.
    const Case cases[] = {
        {Shape::Cylinder, 100000, 1, "Thing/ProceduralMesh: segments: expected 1 to 256, got 100000; 256 is used",
         Mesh::Cylinder(0.5f, 1, 256)->positions.size()},
        {Shape::Cone, 2147483647, 1, "Thing/ProceduralMesh: segments: expected 1 to 256, got 2147483647",
         Mesh::Cone(0.5f, 1, 256)->positions.size()},
        {Shape::Plane, 1000000, 1, "Thing/ProceduralMesh: segments: expected 1 to 256, got 1000000",
         Mesh::Plane({1, 1}, 256, 256)->positions.size()},
        {Shape::Sphere, 65536, 1, "Thing/ProceduralMesh: segments: expected 1 to 256, got 65536",
         Mesh::UvSphere(0.5f, 256, 128)->positions.size() * 6},
        {Shape::Box, -4, 1, "Thing/ProceduralMesh: segments: expected 1 to 256, got -4; 1 is used", 24},
        {Shape::Icosphere, 8, 40, "Thing/ProceduralMesh: subdivisions: expected 0 to 5, got 40; 5 is used",
         Mesh::Icosphere(0.5f, 5)->positions.size()},
    };
    for (const Case& c : cases) {
        Scene scene;
        // The capture has to exist before Made, because the error is logged while the component is
        // being created. A new one for each case keeps the count of errors from adding up.
        LogCapture log;
        auto* m = Made<ProceduralMesh>(scene, [&](ProceduralMesh& p) {
            p.shape = c.shape;
            p.segments = c.segments;
            p.subdivisions = c.subdivisions;
        });
        EXPECT_TRUE(log.Contains(c.message, LogLevel::Error))
            << c.message << " logged: " << (log.Entries().empty() ? "nothing" : log.Entries()[0].text);
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.message;
        // An assertion that ends the test, since the next line reads through the pointer.
        ASSERT_NE(m->mesh(), nullptr);
        EXPECT_LE(m->mesh()->positions.size(), c.maxVertices) << c.message;
    }
    // The range includes its end: 256 passes without a message, so an error here would mean the
    // check is off by one.
    Scene scene;
    LogCapture log;
    Made<ProceduralMesh>(scene, [](ProceduralMesh& p) {
        p.shape = ProceduralMesh::Shape::Cylinder;
        p.segments = 256;
    });
    EXPECT_EQ(log.Count(LogLevel::Error), 0u) << "the bound itself is fine";
}

// The same rule on three other components, each in its own block so that its scene and log start
// empty.
TEST(DataBounds, IslandResolutionShadowMapAndParticleCapacity) {
    {
        Scene scene;
        LogCapture log;
        // 1 << 20 is 1048576, the number the message must repeat.
        Made<Light>(scene, [](Light& l) { l.shadowResolution = 1 << 20; });
        EXPECT_TRUE(log.Contains("Thing/Light: shadowResolution: expected 256 to 4096, got 1048576; 4096 is used",
                                 LogLevel::Error));
    }
    {
        Scene scene;
        LogCapture log;
        // The low end this time: 0 is raised to 2, and a mesh is still expected from it.
        auto* island = Made<HeightFieldIsland>(scene, [](HeightFieldIsland& i) { i.resolution = 0; });
        EXPECT_TRUE(
            log.Contains("Thing/HeightFieldIsland: resolution: expected 2 to 1024, got 0; 2 is used", LogLevel::Error));
        ASSERT_NE(island->mesh(), nullptr);
    }
    {
        Scene scene;
        LogCapture log;
        // Two billion still fits an int, so the value arrives as written. playOnAwake starts the
        // system in its creation step, which lets the burst be checked without running a frame.
        auto* ps = Made<ParticleSystem>(scene, [](ParticleSystem& p) {
            p.maxParticles = 2000000000;
            p.burstCount = 2000000000;
            p.playOnAwake = true;
        });
        EXPECT_TRUE(log.Contains("Thing/ParticleSystem: maxParticles: expected 0 to 100000, got 2000000000; 100000 "
                                 "is used",
                                 LogLevel::Error));
        EXPECT_TRUE(ps->isPlaying());
        // The burst asked for as many as maxParticles did, so this shows that it too is held to
        // the capacity of 100000.
        EXPECT_EQ(ps->particleCount(), 100000);
    }
}

// An image's size is read from its header: a small file may claim a picture
// of gigabytes. Larger than a texture can be, it is refused before decoding.
TEST(DataBounds, ImageSizeFromTheHeader) {
    // The process id in the name keeps test processes running at the same time from writing over
    // each other's file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("th-bounds-" + std::to_string(static_cast<long>(::getpid())) + ".png");
    // The signature and an IHDR of 16000 x 16000 RGB, 8 bits; nothing else.
    const unsigned char header[] = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                    0,    0x3e, 0x80, 0,   0,    0x3e, 0x80, 8,    2, 0, 0, 0,  0,   0,   0,   0};
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before LoadFile opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    LogCapture log;
    // Decoded, the picture would take 16000 x 16000 x 3 bytes, 768 million. The file has no pixel
    // data, so a null result alone could also come from a failed decode; the message below tells
    // the two apart.
    EXPECT_EQ(Texture::LoadFile(file.string()), nullptr);
    EXPECT_TRUE(log.Contains(file.string() + ": expected an image of at most 8192 x 8192 pixels, got 16000 x 16000",
                             LogLevel::Error))
        << (log.Entries().empty() ? "nothing" : log.Entries()[0].text);
    // The checks above are EXPECTs, which do not end the test, so the file is removed even when
    // one of them fails.
    std::filesystem::remove(file);
}

} // namespace
} // namespace th
