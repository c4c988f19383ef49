// ./dev backend [PORT]: the local publisher back end in the foreground.
#include <charconv>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "tools/backend/Backend.h"

namespace {

const char* kUsage =
    "usage: th_backend [--port N] [--db FILE] [--fault none|500|garbage|slow] [--slow-ms N] [--quiet]\n"
    "  serves the publisher's games API under http://127.0.0.1:PORT/v6/ (default port 8642);\n"
    "  GET /sessions lists the posted analytics sessions, oldest first; GET /calls the\n"
    "  cross-promotion calls. The game reaches it with --backend http://127.0.0.1:PORT/v\n";

// Accepts the text only when the whole of it is a number in range: "80x" fails because parsing
// stops before the end, and an empty text or an overflow fails through the error code. `out` may
// already hold an out-of-range number when the result is false, so callers must not go on with it.
bool Number(std::string_view text, int& out, int min, int max) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && out >= min && out <= max;
}

} // namespace

// Exits with 2 for a bad command line, 1 when the database or the port cannot be opened, and 0
// after --help or a stop by signal.
int main(int argc, char** argv) {
    th::backend::Options options;
    options.logRequests = true;
    int port = 8642;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that needs a value but comes last matches no branch and is reported as an
        // unexpected argument.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--port" && hasValue) {
            if (!Number(argv[++i], port, 0, 65535)) {
                std::fprintf(stderr, "th_backend: --port: expected 0 to 65535, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--db" && hasValue) {
            options.dbPath = argv[++i];
        } else if (arg == "--fault" && hasValue) {
            if (!th::backend::ParseFault(argv[++i], options.fault)) {
                std::fprintf(stderr, "th_backend: --fault: expected none, 500, garbage or slow, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--slow-ms" && hasValue) {
            if (!Number(argv[++i], options.slowMs, 0, 600000)) {
                std::fprintf(stderr, "th_backend: --slow-ms: expected 0 to 600000, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--quiet") {
            options.logRequests = false;
        } else {
            std::fprintf(stderr, "th_backend: unexpected argument '%s'\n%s", argv[i], kUsage);
            return 2;
        }
    }
    th::backend::Backend backend(options);
    std::string error;
    if (!backend.Open(port, error)) {
        std::fprintf(stderr, "th_backend: %s\n", error.c_str());
        return 1;
    }
    // Ctrl-C and SIGTERM are taken by this thread, not a server's worker.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocking must come before Start, because new threads inherit the mask of the thread that
    // creates them. A signal that arrives before the sigwait below stays pending and is picked up
    // there.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    backend.Start();
    std::printf("th_backend: listening on http://127.0.0.1:%d (API under /v6/; the game: --backend "
                "http://127.0.0.1:%d/v)\n",
                backend.port(), backend.port());
    // Piped output is buffered, and the process now blocks in sigwait; without the flush, a script
    // reading the port from this line would wait in vain.
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    backend.Stop();
    return 0;
}
