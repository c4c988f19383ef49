/*
 * Collects facts about the machine from uname, sysconf, sysfs and /proc/cpuinfo, and queues
 * callbacks that want the advertising identifier. Facts runs Read on its first call and returns
 * that same object from then on, so later changes to the machine don't show. RequestAdvertisingId
 * only stores the callback in the state behind Query; it is answered when Pump next runs.
 */
#include "engine/device/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace th {
namespace {

constexpr const char* kAppVersion = "0.1.0";
constexpr const char* kPackageId = "com.timberholm.game";

// A file that can't be opened gives "", which Read takes as the sign to use its fallback.
std::string FirstLine(const char* file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// The value of the first "key : value" line of /proc/cpuinfo for `key`.
std::string CpuInfo(std::string_view key) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // This is a prefix match: a key of "model" would accept a "model name" line too, so pass
        // the full key.
        if (!line.starts_with(key)) continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::size_t from = colon + 1;
        while (from < line.size() && line[from] == ' ')
            ++from;
        return line.substr(from);
    }
    return "";
}

SystemFacts Read() {
    SystemFacts f;
    utsname u{};
    const bool named = uname(&u) == 0;
    f.deviceModel = FirstLine("/sys/class/dmi/id/product_name");
    if (f.deviceModel.empty()) f.deviceModel = named ? std::string("Linux ") + u.machine : "Linux";
    f.osVersion = named ? std::string(u.sysname) + " " + u.release : "Linux";
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which leaves memoryMb at 0. The product is formed in 64 bits:
    // 4194304 pages of 4096 bytes give 16384.
    if (pages > 0 && pageSize > 0)
        f.memoryMb = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    f.processorCount = static_cast<int>(std::thread::hardware_concurrency());
    const std::string maxKhz = FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    if (!maxKhz.empty()) {
        try {
            // The file holds kHz: "3600000" becomes 3600. Text that is no number throws and leaves
            // 0, so the cpuinfo fallback below runs.
            f.processorFrequencyMhz = static_cast<int>(std::stol(maxKhz) / 1000);
        } catch (...) {
        }
    }
    if (f.processorFrequencyMhz == 0) {
        try {
            // A missing line gives "", on which stod throws; the frequency then stays 0.
            f.processorFrequencyMhz = static_cast<int>(std::stod(CpuInfo("cpu MHz")));
        } catch (...) {
        }
    }
    f.processorType = CpuInfo("model name");
    f.appVersion = kAppVersion;
    f.packageId = kPackageId;
    return f;
}

struct AdvertisingIdQuery {
    std::string answer;
    std::vector<std::function<void(const std::string&)>> pending;
};

AdvertisingIdQuery& Query() {
    static AdvertisingIdQuery q;
    return q;
}

} // namespace

const SystemFacts& SystemInfo::Facts() {
    static const SystemFacts facts = Read();
    return facts;
}

void SystemInfo::RequestAdvertisingId(std::function<void(const std::string&)> answer) {
    // An empty function is dropped here because calling it in Pump would throw.
    if (answer) Query().pending.push_back(std::move(answer));
}

void SystemInfo::Pump() {
    AdvertisingIdQuery& q = Query();
    if (q.pending.empty()) return;
    // The list is taken out before any call, so a callback that requests again joins the next Pump
    // instead of growing the vector being walked.
    auto due = std::move(q.pending);
    q.pending.clear();
    for (auto& answer : due)
        answer(q.answer);
}

void SystemInfo::SetAdvertisingIdForTests(std::string id) {
    // Pump reads the answer at delivery, so requests already queued get the new id too.
    Query().answer = std::move(id);
}

} // namespace th
