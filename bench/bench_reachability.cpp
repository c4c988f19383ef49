// The connectivity check the home screen makes every frame, against a plain
// atomic load in the same run ("reachability check ratio: X"), and the
// worker's netlink listing against the C library's getifaddrs listing that
// the frame used to make once a second ("interface listing ratio: X").
#include <benchmark/benchmark.h>
#include <ifaddrs.h>

#include "bench/Ratios.h"

#include <atomic>
#include <cstdio>

#include "engine/device/Device.h"
#include "engine/device/Reachability.h"

namespace {

std::atomic<bool> g_flag{true};

void BM_AtomicLoad(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_flag.load(std::memory_order_acquire));
}
BENCHMARK(BM_AtomicLoad);

void BM_IsReachable(benchmark::State& state) {
    th::Device::IsReachable(); // starts the worker
    for (auto _ : state)
        benchmark::DoNotOptimize(th::Device::IsReachable());
}
BENCHMARK(BM_IsReachable);

void BM_Getifaddrs(benchmark::State& state) {
    for (auto _ : state) {
        ifaddrs* list = nullptr;
        benchmark::DoNotOptimize(getifaddrs(&list));
        freeifaddrs(list);
    }
}
BENCHMARK(BM_Getifaddrs);

void BM_NetlinkListing(benchmark::State& state) {
    auto source = th::MakeInterfaceSource();
    for (auto _ : state)
        benchmark::DoNotOptimize(source->Query());
}
BENCHMARK(BM_NetlinkListing);

} // namespace

int main(int argc, char** argv) {
    const int status = th::bench::RunBenchmarks(argc, argv, [](const th::bench::TimesReporter& t) {
        if (const double r = t.Ratio("BM_IsReachable", "BM_AtomicLoad"); r > 0)
            std::printf("reachability check ratio: %.2f\n", r);
        if (const double r = t.Ratio("BM_NetlinkListing", "BM_Getifaddrs"); r > 0)
            std::printf("interface listing ratio: %.2f\n", r);
    });
    th::Device::StopReachability();
    return status;
}
