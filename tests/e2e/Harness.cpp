/*
 * Starts the game binary as a child process with its own arguments and environment, collects both
 * of its output streams until they close or time runs out, then turns its wait status into a
 * RunResult. The fixture's run methods write the script into the test's folder, build the argument
 * list and hand over to RunBinary. Their paths hang off the folder that SetUp creates and TearDown
 * deletes, so they work only between the two.
 */
#include "Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace th::e2e {

std::vector<Json> RunResult::Lines() const {
    std::vector<Json> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // Parsing without exceptions yields a discarded value for a bad line, so the test fails
        // but the remaining lines are still returned.
        Json j = Json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "stdout line is not JSON: " << line;
        if (!j.is_discarded()) lines.push_back(std::move(j));
    }
    return lines;
}

RunResult RunBinary(const RunSpec& launch) {
    RunResult r;
    int outPipe[2], errPipe[2];
    // The flag closes these descriptors at exec. The copies dup2 makes don't inherit it, so the
    // new program keeps its stdout and stderr.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return r;
    }

    // Everything the child needs is built before fork.
    std::vector<std::string> argStore{TH_BINARY};
    argStore.insert(argStore.end(), launch.args.begin(), launch.args.end());
    // These pointers, like those in envp, point into the stored strings, so the string vectors
    // must not change once the pointers are taken.
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // A variable the launch sets replaces the inherited one. Comparing with the "=" keeps
        // longer names apart: a key TH leaves TH_X=1 alone.
        for (const auto& [k, v] : launch.env)
            replaced = replaced || entry.starts_with(k + "=");
        if (!replaced) envStore.push_back(entry);
    }
    for (const auto& [k, v] : launch.env)
        envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        execve(argv[0], argv.data(), envp.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process. A failed
        // exec shows up as exit code 127.
        _exit(127);
    }
    // The parent has to drop its write ends, or the reads below would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close(outPipe[0]);
        close(errPipe[0]);
        return r;
    }

    std::thread helper;
    if (launch.whileRunning) helper = std::thread(launch.whileRunning, static_cast<int>(pid));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(launch.timeoutSeconds);
    // Both pipes are watched together, so a child that fills one can't stall while the parent
    // waits on the other.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    std::size_t seen = 0; // stdout up to here was handed to onLine
    while (open > 0) {
        // Recomputed on each pass, so the timeout covers the whole run and not each wait.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
                if (i == 0 && launch.onLine) {
                    // One read may bring several lines or part of one. After "ab\ncd", onLine gets
                    // "ab" and seen becomes 3; "cd" waits for its newline.
                    for (std::size_t nl; (nl = r.out.find('\n', seen)) != std::string::npos; seen = nl + 1)
                        launch.onLine(r.out.substr(seen, nl - seen), static_cast<int>(pid));
                }
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other stream can be read on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) close(f.fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A thread must be joined before it is destroyed, so whileRunning has to return by itself.
    if (helper.joinable()) helper.join();
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    EXPECT_FALSE(r.timedOut) << "timberholm did not finish; stderr:\n" << r.err;
    return r;
}

std::string ScenePath(const std::string& name) {
    return std::string(TH_SOURCE_DIR) + "/tests/e2e/scenes/" + name;
}

void E2eTest::SetUp() {
    // mkdtemp replaces the X's in place, which is why the pattern is a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "th-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
}

void E2eTest::TearDown() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void E2eTest::WriteFile(const std::filesystem::path& file, const std::string& text) const {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

RunResult E2eTest::Run(const std::string& script, std::vector<std::string> extraArgs, const std::string& scene) {
    WriteFile(scriptPath(), script);
    RunSpec launch;
    launch.args = {"--headless", "--data-dir", dataDir(), "--scene", ScenePath(scene), "--script", scriptPath()};
    launch.args.insert(launch.args.end(), extraArgs.begin(), extraArgs.end());
    return RunBinary(launch);
}

RunResult E2eTest::RunMain(const std::string& script, std::vector<std::string> extraArgs, double timeoutSeconds) {
    WriteFile(scriptPath(), script);
    RunSpec launch;
    launch.args = {
        "--headless", "--data-dir", dataDir(), "--scene", std::string(TH_SOURCE_DIR) + "/assets/scenes/Main.json",
        "--script",   scriptPath()};
    launch.args.insert(launch.args.end(), extraArgs.begin(), extraArgs.end());
    launch.timeoutSeconds = timeoutSeconds;
    return RunBinary(launch);
}

Json E2eTest::RunOne(const std::string& script, std::vector<std::string> extraArgs) {
    const RunResult r = Run(script, std::move(extraArgs));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Json> lines = r.Lines();
    EXPECT_FALSE(lines.empty()) << "no output; stderr:\n" << r.err;
    return lines.empty() ? Json() : lines.front();
}

Json FieldsOf(const Json& dumped, const std::string& type) {
    if (dumped.is_object() && dumped.contains("components")) {
        for (const Json& c : dumped["components"]) {
            if (c.value("type", "") == type) return c["fields"];
        }
    }
    ADD_FAILURE() << "no " << type << " component in " << dumped.dump();
    return Json::object();
}

} // namespace th::e2e
