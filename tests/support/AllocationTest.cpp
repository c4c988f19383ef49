#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/GlFixture.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

// Keeps the optimiser from dropping an allocation whose result is unused.
void* volatile g_sink = nullptr;
template <class P> P* Keep(P* p) {
    g_sink = p;
    return p;
}

struct alignas(64) Wide {
    char bytes[64];
};

// The counter itself must see every kind of allocation, or every
// zero-allocation test elsewhere would pass vacuously.
TEST(AllocationCounter, SeesEveryKindOfHeapAllocation) {
    struct Case {
        const char* what;
        void (*allocate)();
    };
    const Case cases[] = {
        {"new", [] { delete Keep(new int(3)); }},
        {"new[]", [] { delete[] Keep(new int[8]); }},
        {"aligned new", [] { delete Keep(new Wide()); }},
        {"malloc", [] { std::free(Keep(std::malloc(24))); }},
        {"calloc", [] { std::free(Keep(std::calloc(4, 8))); }},
        {"realloc of nothing", [] { std::free(Keep(std::realloc(nullptr, 16))); }},
        {"aligned_alloc", [] { std::free(Keep(std::aligned_alloc(64, 128))); }},
        {"memalign", [] { std::free(Keep(memalign(64, 128))); }},
        {"posix_memalign",
         [] {
             void* p = nullptr;
             if (posix_memalign(&p, 64, 128) == 0) std::free(Keep(p));
         }},
        {"strdup inside the C library", [] { std::free(Keep(strdup("inside libc"))); }},
    };
    for (const Case& c : cases) {
        AllocationCounter counter;
        c.allocate();
        EXPECT_EQ(counter.count(), 1u) << c.what;
    }

    void* p = std::malloc(16);
    {
        AllocationCounter counter;
        p = Keep(std::realloc(p, 4096));
        EXPECT_EQ(counter.count(), 1u) << "a growing realloc";
    }
    std::free(p);
}

TEST(AllocationCounter, SeesOtherThreadsAndNothingOutsideItsScope) {
    std::vector<int>* before = new std::vector<int>(100);
    AllocationCounter counter;
    EXPECT_EQ(counter.count(), 0u) << "allocations before the scope are not counted";
    std::size_t afterStart = 0;
    // The thread's own start-up allocates on this thread; what counts here
    // is what the thread's body allocates.
    std::thread worker([&] {
        afterStart = counter.count();
        for (int i = 0; i < 5; ++i)
            std::free(Keep(std::malloc(32)));
        delete Keep(new std::string(100, 'x'));
    });
    worker.join();
    EXPECT_GE(counter.count() - afterStart, 6u) << "a worker thread's mallocs and news";
    delete before;

    std::size_t nested = 0;
    {
        AllocationCounter inner;
        std::free(Keep(std::malloc(8)));
        nested = inner.count();
    }
    EXPECT_EQ(nested, 1u);
}

// A drawn frame: the GL driver's own allocations inside the GL calls are
// left out (Mesa's software rasteriser makes some each frame), and one of
// ours made between the frames still counts.
class DrawnFrameAllocation : public GlSceneTest {};

TEST_F(DrawnFrameAllocation, TheDriversAllocationsAreLeftOutAndOursStillCount) {
    auto material = Material::Create(Material::Kind::Lit, Color::White());
    auto cube = Mesh::Box();
    SceneObject* box = scene_->CreateObject("Box");
    box->transform().SetPosition({0, 0, 8});
    auto* r = box->AddComponent<MeshRenderer>();
    r->mesh = cube.get();
    r->materials = {material.get()};
    for (int i = 0; i < 5; ++i)
        renderer_->DrawFrame();

    AllocationCounter counter;
    for (int i = 0; i < 5; ++i)
        renderer_->DrawFrame();
    delete Keep(new int(7));
    EXPECT_EQ(counter.count(), 1u);
    EXPECT_GT(counter.driverCount(), 0u) << "the driver allocated nothing: the leaving out is not exercised";
    scene_.reset();
}

} // namespace
} // namespace th::test
