// Both diagnostics through plugMain only, in the real process: the plugin is loaded a second time
// (from a copy of its file, so that its load-time switch is read afresh) with FX_PASS_TIMES set
// and a "perf_on" marker in the XDG documents folder. Its frames must equal those of the plugin
// loaded without either, pass timing must print its line every 30 frames on standard error, and
// two instances must append their own lines to one perf.log.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "media/GeneratedClip.h"
#include "HostTestSupport.h"
#include "support/TempFolder.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;

constexpr double kFrameStep = 1.0 / 30.0;
constexpr int kComparedFrames = 8;

struct InstanceSetup {
    int width, height;
    std::vector<NamedValue> settings;
};

// Two instances with most of the frame's stages at work: motion, the render-scale upscale, Studio 3D.
const InstanceSetup kSetups[] = {
    {64, 36, {{"Amount", 0.8f}, {"Motion_Mode", 1.0f}, {"Render_Scale", 3.0f}}},
    {48, 48, {{"Studio_3D", 0.7f}, {"Scope", 1.0f}, {"Volume_3D", 0.5f}}},
};

// Standard error of this process into a file, until restore().
class CapturedStandardError {
public:
    explicit CapturedStandardError(const std::string& path)
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(file, STDERR_FILENO);
        close(file);
    }
    ~CapturedStandardError() { restore(); }
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

private:
    int saved_ = -1;
};

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Lines without their newlines, an unfinished last one included.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class DiagnosticsThroughPlugMain : public PluginTest {
protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_TRUE(temp_.made());
    }

    void TearDown() override
    {
        for (auto& instance : measured_)
            instance->release();
        measured_.clear();
        if (copy_)
            copy_->unload();
        copy_.reset();
        unsetenv("FX_PASS_TIMES");
        unsetenv("XDG_DOCUMENTS_DIR");
        PluginTest::TearDown();
    }

    // The plugin loaded again from a copy of its file, with the environment as it is now.
    host::PluginLibrary* loadCopy()
    {
        const fs::path path = fs::path(root_) / "RudoZedoDovoCopy.so";
        fs::copy_file(ZD_PLUGIN_PATH, path);
        std::string error;
        copy_ = host::PluginLibrary::load(path.string(), &error);
        EXPECT_TRUE(copy_) << error;
        return copy_.get();
    }

    std::unique_ptr<host::PluginInstance> make(host::PluginLibrary& library, const InstanceSetup& setup)
    {
        std::string error;
        auto instance = host::PluginInstance::create(library, setup.width, setup.height, &error);
        EXPECT_TRUE(instance) << error;
        if (instance)
            for (const NamedValue& p : setup.settings)
                EXPECT_TRUE(instance->setParam(p.name, p.value)) << p.name;
        return instance;
    }

    // Frame `index` of the moving clip, through one instance.
    static host::Image frame(host::PluginInstance& instance, int index)
    {
        const double t = index * kFrameStep;
        instance.setTime(t);
        instance.setBeat(120.0f, static_cast<float>(t / 2.0 - static_cast<int>(t / 2.0)));
        host::Image output;
        EXPECT_TRUE(instance.processFrame(host::GeneratedClip::render(instance.width(), instance.height(), t), &output));
        return output;
    }

    const zdtest::TempFolder temp_{"zd-diagnostics"};
    const std::string root_ = temp_.path();
    std::unique_ptr<host::PluginLibrary> copy_;
    std::vector<std::unique_ptr<host::PluginInstance>> measured_;
};

TEST_F(DiagnosticsThroughPlugMain, LeaveEveryPixelAsItWasAndReportFromTwoInstances)
{
    // Reference frames from the plugin as the suite loaded it: no switch, no marker.
    std::vector<std::vector<host::Image>> reference(std::size(kSetups));
    for (size_t s = 0; s < std::size(kSetups); ++s) {
        host::PluginInstance* instance = makeInstance(kSetups[s].width, kSetups[s].height);
        ASSERT_TRUE(instance);
        for (const NamedValue& p : kSetups[s].settings)
            ASSERT_TRUE(instance->setParam(p.name, p.value));
        for (int f = 0; f < kComparedFrames; ++f)
            reference[s].push_back(frame(*instance, f));
    }

    const fs::path folder = fs::path(root_) / "Documents" / "VekFX";
    fs::create_directories(folder);
    std::ofstream(folder / "perf_on").put('\n');
    setenv("XDG_DOCUMENTS_DIR", (fs::path(root_) / "Documents").c_str(), 1);
    setenv("FX_PASS_TIMES", "1", 1);
    host::PluginLibrary* measured = loadCopy();
    ASSERT_TRUE(measured);
    unsetenv("FX_PASS_TIMES");  // read once, at load

    const std::string errorPath = root_ + "/stderr.txt";
    CapturedStandardError captured(errorPath);
    for (const InstanceSetup& setup : kSetups)
        measured_.push_back(make(*measured, setup));
    ASSERT_TRUE(measured_[0] && measured_[1]);

    // Pass timing prints after 30 frames of both instances together; each instance writes its
    // first line once 5 s of wall-clock time have passed since its own first frame.
    const fs::path logPath = folder / "perf.log";
    const auto linesOfInstance = [&](const char* size) {
        int count = 0;
        for (const std::string& line : linesOf(readText(logPath)))
            count += line.find(size) != std::string::npos;
        return count;
    };
    const auto start = std::chrono::steady_clock::now();
    const int instances = static_cast<int>(std::size(kSetups));
    int frames = 0;
    for (; frames * instances < 30 || linesOfInstance("64x36") == 0 || linesOfInstance("48x48") == 0; ++frames) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "no log line within a minute";
        for (size_t s = 0; s < std::size(kSetups); ++s) {
            const host::Image output = frame(*measured_[s], frames);
            if (frames < kComparedFrames)
                ASSERT_EQ(maxDifference(output, reference[s][frames]), 0) << "instance " << s << ", frame " << frames;
        }
    }
    // The lines reach standard error and the file in the background: freeing the last instance
    // lets it finish.
    for (auto& instance : measured_)
        instance->release();
    captured.restore();

    const std::vector<std::string> passLines = linesOf(readText(errorPath));
    const std::regex passLine(
        "passes ms: stab [0-9]+\\.[0-9]{3} fields [0-9]+\\.[0-9]{3} hist [0-9]+\\.[0-9]{3} pre [0-9]+\\.[0-9]{3} "
        "state [0-9]+\\.[0-9]{3} main [0-9]+\\.[0-9]{3} blit [0-9]+\\.[0-9]{3} debris [0-9]+\\.[0-9]{3}");
    EXPECT_EQ(passLines.size(), static_cast<size_t>(instances * frames / 30)) << "a line every 30 frames of both instances";
    for (const std::string& line : passLines)
        EXPECT_TRUE(std::regex_match(line, passLine)) << line;

    // Both instances wrote their own lines into the one file, window by window.
    const std::vector<std::string> logLines = linesOf(readText(logPath));
    const std::regex logLine(
        "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}  Rudo ZedoDovo     "
        "(   64x36    scale  50%|   48x48    scale 100%) +[0-9]+\\.[0-9] fps  gpu +-?[0-9]+\\.[0-9]{2} ms \\(max +[0-9]+\\.[0-9]{2}\\)"
        "  cpu +[0-9]+\\.[0-9]{2} ms \\(max +[0-9]+\\.[0-9]{2}\\)");
    for (const std::string& line : logLines)
        EXPECT_TRUE(std::regex_match(line, logLine)) << line;
    const int first = linesOfInstance("64x36"), second = linesOfInstance("48x48");
    EXPECT_EQ(first + second, static_cast<int>(logLines.size()));
    EXPECT_LE(std::abs(first - second), 1);
}

// A perf.log that is a named pipe nobody reads, where a careless script or a prank put one: the
// frames go on at their pace through and after the log's first window, and the host's log hears
// once that the lines are lost.
TEST_F(DiagnosticsThroughPlugMain, APerfLogThatIsANamedPipeHoldsUpNoFrame)
{
    const fs::path folder = fs::path(root_) / "Documents" / "VekFX";
    fs::create_directories(folder);
    std::ofstream(folder / "perf_on").put('\n');
    const fs::path logPath = folder / "perf.log";
    ASSERT_EQ(mkfifo(logPath.c_str(), 0644), 0);
    setenv("XDG_DOCUMENTS_DIR", (fs::path(root_) / "Documents").c_str(), 1);

    std::mutex mutex;
    std::vector<std::string> hostLog;
    host::PluginLibrary::setLogHandler([&](const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex);
        hostLog.push_back(message);
    });
    const auto messages = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return hostLog;
    };
    host::PluginLibrary* measured = loadCopy();
    ASSERT_TRUE(measured);
    measured_.push_back(make(*measured, {16, 16, {}}));
    ASSERT_TRUE(measured_[0]);

    // Should a frame hang on the pipe, readers set up here from 10 s on let it go, and the frame's
    // time fails the test (a write into the pipe would then raise SIGPIPE: ignored meanwhile).
    const auto previousPipeAction = std::signal(SIGPIPE, SIG_IGN);
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const auto from = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() > from)
                close(open(logPath.c_str(), O_RDONLY | O_NONBLOCK));
        }
    });

    const auto start = std::chrono::steady_clock::now();
    auto slowest = std::chrono::steady_clock::duration::zero();
    for (int f = 0; messages().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(15); ++f) {
        const auto before = std::chrono::steady_clock::now();
        frame(*measured_[0], f);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - before);
    }
    for (int f = 0; f < 10; ++f)
        frame(*measured_[0], f);
    const auto freeing = std::chrono::steady_clock::now();
    measured_[0]->release();  // the last instance: the background thread ends here
    const auto freeTook = std::chrono::steady_clock::now() - freeing;
    done = true;
    watchdog.join();
    std::signal(SIGPIPE, previousPipeAction);
    host::PluginLibrary::setLogHandler([](const std::string& message) { std::fprintf(stderr, "[plugin] %s\n", message.c_str()); });

    EXPECT_LT(slowest, std::chrono::seconds(2)) << "a frame waited for the pipe";
    EXPECT_LT(freeTook, std::chrono::seconds(2)) << "freeing the last instance waited for the pipe";
    const std::vector<std::string> told = messages();
    ASSERT_EQ(told.size(), 1u) << "the lost lines are told to the host once";
    EXPECT_NE(told[0].find(logPath.string()), std::string::npos) << told[0];
    EXPECT_TRUE(fs::is_fifo(logPath));
}

}  // namespace
}  // namespace hosttest
