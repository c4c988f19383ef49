// The libFuzzer executable of one target: TH_FUZZ_ENTRY names its entry.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return th::fuzz::TH_FUZZ_ENTRY(data, size);
}
