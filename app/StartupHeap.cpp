#include "app/StartupHeap.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

namespace th {
namespace {

// glibc's defaults, set back once the first frame is drawn.
constexpr int kDefaultMmapMax = 65536;
constexpr int kDefaultTrimThreshold = 128 * 1024;
// Freed in pieces as they are touched, so the driver can take the first ones
// while the worker is still at the last.
constexpr std::size_t kPiece = std::size_t{16} << 20;

bool g_prepared = false;

} // namespace

std::size_t StartupHeapFor(int width, int height) {
    const auto pixels =
        static_cast<std::size_t>(width > 0 ? width : 0) * static_cast<std::size_t>(height > 0 ? height : 0);
    // 4 samples of colour and depth, the depth copy, the frame and some for the
    // shadow map and the driver's own.
    return pixels * (4 * 4 + 4 * 4 + 4 + 4) + (std::size_t{24} << 20);
}

void PrepareStartupHeap(std::size_t bytes) {
    if (g_prepared || bytes == 0) return;
    g_prepared = true;
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<std::size_t>(bytes * 2, 1u << 30)));
    // Taken here, so they lie one after the other in the main heap; freed
    // ones next to each other merge into one free block.
    std::vector<void*> pieces;
    for (std::size_t got = 0; got < bytes; got += kPiece) {
        void* p = std::malloc(kPiece);
        if (!p) break;
        pieces.push_back(p);
    }
    // Detached: a process that ends sooner simply drops it.
    std::thread([pieces = std::move(pieces)] {
        const long page = sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096;
        for (void* p : pieces) {
            auto* bytes = static_cast<volatile unsigned char*>(p);
            for (std::size_t at = 0; at < kPiece; at += static_cast<std::size_t>(page))
                bytes[at] = 0;
            std::free(p);
        }
    }).detach();
}

void EndStartupHeap() {
    if (!g_prepared) return;
    mallopt(M_MMAP_MAX, kDefaultMmapMax);
    mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    g_prepared = false;
}

} // namespace th
