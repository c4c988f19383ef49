// The browser's heap is one linear memory that grows on demand: there is
// no allocator to tune ahead of the first frame, so the start-up heap
// preparation of the desktop (app/StartupHeap.cpp) has nothing to do here.
#include "app/StartupHeap.h"

namespace th {

void PrepareStartupHeap(std::size_t) {}
void EndStartupHeap() {}

} // namespace th
