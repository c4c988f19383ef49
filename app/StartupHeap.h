#pragma once
#include <cstddef>

namespace th {

// Mesa's software driver zeroes every render target it makes (a few hundred
// MB at the reference size), and most of that time is the kernel handing out
// the fresh pages on first touch. Until the first frame is drawn, large
// blocks come from the heap instead of mappings of their own, and a worker
// thread touches `bytes` of heap while the game starts and frees them, so the
// driver's targets land on pages that are already there. The picture is the
// same; only where the memory comes from changes.
void PrepareStartupHeap(std::size_t bytes);
// Back to the usual malloc settings (the first frame is drawn). Harmless
// when nothing was prepared.
void EndStartupHeap();

// The render targets' memory for a w x h frame drawn with 4x multisampling.
std::size_t StartupHeapFor(int width, int height);

} // namespace th
