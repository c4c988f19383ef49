#include <cstdio>
#include <string>

#include "app/FirstFrameReport.h"
#include "app/Headless.h"
#include "app/Options.h"
#include "app/StartupHeap.h"
#include "app/Windowed.h"

int main(int argc, char** argv) {
    th::MarkProcessStart();
    th::RunOptions options;
    std::string error;
    if (!th::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "timberholm: %s\n%s", error.c_str(), th::UsageText());
        return th::kExitUsage;
    }
    if (options.help) {
        std::fputs(th::UsageText(), stdout);
        return th::kExitOk;
    }
    // Only a run that may draw gets the render targets' memory touched ahead:
    // the window always draws, a headless run only when its script asks for a
    // screenshot, so a headless run without a script never does.
    if (!options.headless || !options.script.empty())
        th::PrepareStartupHeap(th::StartupHeapFor(options.width, options.height));
    const int status = options.headless ? th::RunHeadless(options) : th::RunWindowed(options);
    th::EndStartupHeap();
    return status;
}
