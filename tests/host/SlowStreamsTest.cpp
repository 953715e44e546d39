// A host whose standard error nobody reads, and a documents folder that answers slowly: freeing
// the last instance, unloading the library and exiting must not wait on either for longer than a
// short bound. The host is a small probe of its own, run as a separate process so that its
// standard error can be a pipe nobody drains and a shim can be preloaded into it; each step must
// come within a few seconds, or the probe is killed and the test fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kStartSeconds = 60.0;  // loading and the first frames, shader builds included
constexpr double kStepSeconds = 3.0;    // any later step: far above the plugin's bound, far below a hang
constexpr double kQuickSeconds = 1.0;   // what a free, an unload or an exit may take at most
// In the sanitizer build: the probe's exit is timed, so no leak scan at its end (the other tests
// check leaks), and a preloaded shim ahead of the sanitizer's runtime is fine.
constexpr const char* kProbeSanitizer = "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0";

// The probe, its standard output read line by line with a deadline, its standard error a pipe
// that is never read (or a file), its environment the test's plus `extra`.
class Probe {
public:
    Probe(const std::vector<std::string>& arguments, const std::vector<std::string>& extra, const std::string& errorFile = "")
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        out_ = out[0];
        unread_ = err[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (errorFile.empty())
            posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> environment = extra;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& own : extra)
                replaced = replaced || own.compare(0, key.size(), key) == 0;
            if (!replaced)
                environment.push_back(entry);
        }
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
    }

    ~Probe()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(unread_);
    }

    bool started() const { return pid_ > 0; }

    // The next line that starts with `prefix` (earlier ones are kept in `said`); empty when none
    // came within the time.
    std::string awaitLine(const std::string& prefix, double seconds)
    {
        const auto deadline = now() + seconds;
        for (;;) {
            for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                said += line + "\n";
                if (line.compare(0, prefix.size(), prefix) == 0)
                    return line;
            }
            const double left = deadline - now();
            pollfd ready{out_, POLLIN, 0};
            if (left <= 0 || poll(&ready, 1, static_cast<int>(left * 1000) + 1) <= 0)
                return std::string();
            char buffer[4096];
            const ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0)
                return std::string();
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

    // Seconds until the probe exits (its status in `status`); negative when it did not in time.
    double awaitExit(double seconds, int* status)
    {
        const auto start = now();
        while (now() - start < seconds) {
            if (waitpid(pid_, status, WNOHANG) == pid_) {
                pid_ = -1;
                return now() - start;
            }
            usleep(2000);
        }
        return -1.0;
    }

    std::string said;  // every line read so far

private:
    static double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

    pid_t pid_ = -1;
    int out_ = -1, unread_ = -1;
    std::string pending_;
};

// "freed in 0.012 s" -> 0.012; a large number when the line did not come.
double secondsIn(const std::string& line)
{
    const size_t in = line.find(" in ");
    return in == std::string::npos ? 1e9 : std::atof(line.c_str() + in + 4);
}

// The free, the unload and the exit of a probe that has rendered, each within kQuickSeconds.
void expectQuickEnd(Probe& probe)
{
    const std::string freed = probe.awaitLine("freed in", kStepSeconds);
    ASSERT_FALSE(freed.empty()) << "the free did not return:\n" << probe.said;
    EXPECT_LT(secondsIn(freed), kQuickSeconds) << freed;
    const std::string unloaded = probe.awaitLine("unloaded in", kStepSeconds);
    ASSERT_FALSE(unloaded.empty()) << "de-initialise and unload did not return:\n" << probe.said;
    EXPECT_LT(secondsIn(unloaded), kQuickSeconds) << unloaded;
    ASSERT_FALSE(probe.awaitLine("exiting", kStepSeconds).empty()) << probe.said;
    int status = -1;
    const double exit = probe.awaitExit(kStepSeconds, &status);
    ASSERT_GE(exit, 0.0) << "the process did not exit";
    EXPECT_LT(exit, kQuickSeconds);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << probe.said;
}

// Pass timing on and standard error full before the first frame: its lines are lost, the host's
// log hears so, and the end of the show is as quick as ever.
TEST(SlowStreams, AStandardErrorNobodyReadsHoldsUpNoFreeUnloadOrExit)
{
    Probe probe({ZD_SLOW_STREAMS_PROBE, ZD_PLUGIN_PATH, "64", "--fill-stderr"}, {"FX_PASS_TIMES=1", kProbeSanitizer});
    ASSERT_TRUE(probe.started());
    ASSERT_FALSE(probe.awaitLine("rendered", kStartSeconds).empty()) << probe.said;
    expectQuickEnd(probe);
    EXPECT_NE(probe.said.find("[plugin] standard error takes no lines"), std::string::npos) << probe.said;
}

// The documents folder answers every look into its VekFX folder after 8 s (the performance log's
// scan for its switch and its file): the free gives the background its short bound and goes on.
TEST(SlowStreams, ASlowDocumentsFolderHoldsUpNoFreeUnloadOrExit)
{
    const zdtest::TempFolder temp("zd-slow-open");
    ASSERT_TRUE(temp.made());
    fs::create_directories(fs::path(temp.path()) / "VekFX");
    Probe probe({ZD_SLOW_STREAMS_PROBE, ZD_PLUGIN_PATH, "4"},
                {std::string("LD_PRELOAD=") + ZD_SLOW_OPEN_SHIM, "ZD_SLOW_OPEN_SECONDS=8", "FX_PERF=1",
                 "XDG_DOCUMENTS_DIR=" + temp.path(), kProbeSanitizer},
                temp.path() + "/stderr.txt");
    ASSERT_TRUE(probe.started());
    ASSERT_FALSE(probe.awaitLine("rendered", kStartSeconds).empty()) << probe.said;
    expectQuickEnd(probe);
}

}  // namespace
