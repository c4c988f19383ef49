#include "support/CountingAllocator.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Every heap allocation of the process goes through one counter, whatever
// thread makes it and whether it comes from new or from the C allocator
// (libstdc++'s operator new, the C library, our worker threads and the
// libraries underneath all end in malloc and its siblings).
//
// - In a plain build the test binary defines malloc, calloc, realloc and the
//   aligned allocators itself; the dynamic linker binds every library to
//   them, and they count and forward to glibc's own entry points.
// - Under AddressSanitizer the sanitizer owns malloc and new, and replacing
//   them would bypass its checks; its allocator calls a hook for every
//   allocation instead, on every thread, which counts the same things.
//
// The one thing left out is the OpenGL driver's own bookkeeping inside the
// GL calls a drawn frame makes (Mesa's software rasteriser allocates there,
// a hardware driver would differ again): an allocation whose nearest caller
// outside the allocator is in the driver is not the game's.

namespace {
std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_leftOut{0};
std::atomic<int> g_open{0};
// Set while this thread looks at its own stack, whose walk may allocate once.
thread_local bool t_inside = false;

bool NameHas(const char* path, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (std::strstr(path, part)) return true;
    return false;
}

// The libraries between a caller and the heap: new, the C library's own
// helpers (strdup and friends), the sanitizer and the unwinder.
bool IsPlumbing(const char* path) {
    return NameHas(path, {"/libc.so", "/libstdc++.so", "/libasan.so", "/libubsan.so", "/libgcc_s.so"});
}
bool IsGraphicsDriver(const char* path) {
    return NameHas(path, {"_dri.so", "/libgallium", "/libLLVM", "/libGLX", "/libEGL", "/libGLdispatch", "/libglapi",
                          "/libGL.so", "/libgbm.so", "/libdrm.so"});
}

// Below this function and Count, `skip` more frames belong to the counter.
__attribute__((noinline)) bool MadeByTheGraphicsDriver(int skip) {
    void* frames[24];
    const int n = backtrace(frames, 24);
    for (int i = 2 + skip; i < n; ++i) {
        Dl_info info;
        if (!dladdr(frames[i], &info) || !info.dli_fname) return false;
        if (IsPlumbing(info.dli_fname)) continue;
        return IsGraphicsDriver(info.dli_fname);
    }
    return false;
}

// TH_ALLOC_TRACE=1 prints the stack of every counted allocation, to find
// the one a test reports.
void Trace() {
    static const bool on = [] {
        const char* v = std::getenv("TH_ALLOC_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    if (!on) return;
    void* frames[32];
    const int n = backtrace(frames, 32);
    static const char kHeader[] = "--- counted allocation:\n";
    if (write(2, kHeader, sizeof kHeader - 1) < 0) return;
    backtrace_symbols_fd(frames, n, 2);
}

__attribute__((noinline)) void Count(int skip) {
    if (g_open.load(std::memory_order_acquire) == 0 || t_inside) return;
    t_inside = true;
    if (MadeByTheGraphicsDriver(skip)) {
        g_leftOut.fetch_add(1, std::memory_order_relaxed);
    } else {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        Trace();
    }
    t_inside = false;
}
} // namespace

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void OnAllocate(const volatile void*, std::size_t) {
    Count(1); // then the sanitizer's frames, skipped as plumbing
}
void OnFree(const volatile void*) {}
void Install() {
    static const bool installed = [] {
        void* frames[4];
        backtrace(frames, 4); // loads the unwinder before any count needs it
        return __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0; // both, or none is taken
    }();
    if (!installed) std::abort(); // a counter that sees nothing would pass every test
}
} // namespace

#else

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    Count(1);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Count(1);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    // realloc(p, 0) only frees.
    if (size != 0) Count(1);
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Count(1);
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Count(1);
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    Count(1);
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {
void Install() {
    static const bool warm = [] {
        void* frames[4];
        return backtrace(frames, 4) > 0; // loads the unwinder before any count needs it
    }();
    (void)warm;
}
} // namespace

#endif

namespace th::test {

AllocationCounter::AllocationCounter() {
    Install();
    start_ = g_allocations.load();
    leftOutStart_ = g_leftOut.load();
    g_open.fetch_add(1);
}
AllocationCounter::~AllocationCounter() {
    g_open.fetch_sub(1);
}
std::size_t AllocationCounter::count() const {
    return g_allocations.load() - start_;
}
std::size_t AllocationCounter::driverCount() const {
    return g_leftOut.load() - leftOutStart_;
}

} // namespace th::test
