// ffgl-render live under Xvfb, driven by --script: its output frames are the renderer's, the
// window shows them over the checkerboard with the panel beside them and every control in sight
// at any output size, a parameter change shows, the script's size resizes the plugin's viewport,
// keys act, units and help show, a shader error shows in the window while the last good frames
// stay and the rows stay where they are, inputs without frames fail clearly, and a bad script line
// is named.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "media/FfmpegSource.h"
#include "media/GeneratedClip.h"
#include "media/Image.h"
#include "media/StillImage.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPanelWidth = 340;
constexpr int kLeastViewWidth = 360;  // the message strip's least width
constexpr int kScreenWidth = 1280, kScreenHeight = 720;
constexpr int kZedoDovoRows = 4 + 22;  // transport (3 rows) and reset, then every parameter

struct Outcome {
    int exitCode = -1;
    std::string errors;
};

class LiveWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.made());
    }
    void TearDown() override
    {
        unsetenv("FX_SHADER_DIR");
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    // What the last run wrote to standard output.
    std::string stdoutText() const
    {
        std::ifstream file(path("stdout.txt"));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // ffgl-render with these arguments, under Xvfb when `window` (a 24-bit screen, as a desktop),
    // with the environment settings of `environment` ("NAME=value ").
    Outcome run(const std::string& arguments, bool window = true, const std::string& environment = {}) const
    {
        const std::string errors = path("stderr.txt");
        const std::string command = environment +
                                    (window ? std::string(ZD_XVFB_RUN) + " -a -s '-screen 0 1280x720x24' " : "") +
                                    ZD_RENDER_PATH + " " + arguments + " >" + path("stdout.txt") + " 2>" + errors;
        const int status = std::system(command.c_str());
        Outcome result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream file(errors);
        std::stringstream text;
        text << file.rdbuf();
        result.errors = text.str();
        return result;
    }

    // An empty size: the default.
    Outcome live(const std::string& script, const std::string& size, bool window = true,
                 const std::string& options = {}) const
    {
        std::ofstream(path("script.txt")) << script;
        return run(std::string("live ") + ZD_PLUGIN_PATH + (size.empty() ? "" : " --size " + size) + " --script " +
                       path("script.txt") + " " + options,
                   window);
    }

    // Frame `index` of `ffgl-render render` with these settings, as its PNG holds it.
    host::Image rendered(const std::string& settings, const std::string& size, int index) const
    {
        const Outcome r = run(std::string("render ") + ZD_PLUGIN_PATH + " --size " + size + " --frames " +
                              std::to_string(index + 1) + " --quiet " + settings + " --output " + path("render.png"),
                          false);
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        char name[32];
        std::snprintf(name, sizeof name, "render_%04d.png", index);
        return load(name);
    }

    // A PNG as premultiplied pixels, top row first.
    host::Image load(const std::string& name) const
    {
        host::MediaProbe probe;
        std::string error;
        if (!host::probeMedia(path(name), &probe, &error)) {
            ADD_FAILURE() << error;
            return {};
        }
        auto source = host::FfmpegSource::open(path(name), probe, probe.width, probe.height, 1, 1, &error);
        host::Image image;
        if (!source || !source->next(image))
            ADD_FAILURE() << "cannot decode " << name << ": " << error;
        return image;
    }

    const zdtest::TempFolder temp_{"zd-live"};
    const std::string folder_ = temp_.path();
};

int largestDifference(const host::Image& a, const host::Image& b)
{
    if (a.width != b.width || a.height != b.height || a.empty())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    return worst;
}

host::Image region(const host::Image& image, int x0, int width, int y0 = 0, int height = -1)
{
    height = height < 0 ? image.height - y0 : height;
    host::Image out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(image.pixel(x0 + x, y0 + y), 4, out.pixel(x, y));
    return out;
}

host::Image panelOf(const host::Image& window) { return region(window, window.width - kPanelWidth, kPanelWidth); }

// The message strip under an output shown at its own size.
host::Image stripOf(const host::Image& window, int outputHeight)
{
    return region(window, 0, window.width - kPanelWidth, outputHeight);
}

bool bluish(const uint8_t* p) { return p[2] > 120 && p[2] > p[0] + 40; }
// The blues of the panel's frames, buttons and grabs (dark ones included), on its grey ground.
bool controlBlue(const uint8_t* p) { return p[2] > 60 && p[2] > p[0] + 25; }
bool textLike(const uint8_t* p) { return std::min({p[0], p[1], p[2]}) > 180; }
bool errorRed(const uint8_t* p) { return p[0] > 200 && p[1] > 80 && p[1] < 150 && p[2] > 70 && p[2] < 140; }

// Bands of rows (first, last) where `test` holds for some pixel of the columns given.
template <class Test>
std::vector<std::pair<int, int>> bands(const host::Image& image, const std::vector<int>& columns, Test test)
{
    std::vector<std::pair<int, int>> found;
    for (int y = 0; y < image.height; ++y) {
        bool hit = false;
        for (int x : columns)
            hit = hit || test(image.pixel(x, y));
        if (hit && (found.empty() || found.back().second != y - 1))
            found.push_back({y, y});
        else if (hit)
            found.back().second = y;
    }
    return found;
}

std::vector<int> allColumns(const host::Image& image)
{
    std::vector<int> columns(static_cast<size_t>(image.width));
    for (int x = 0; x < image.width; ++x)
        columns[static_cast<size_t>(x)] = x;
    return columns;
}

// The panel's controls, one band each: the frames of sliders, lists and buttons, read down three
// columns so that a value's text in one of them leaves the others; the title bar is none.
std::vector<std::pair<int, int>> controlRows(const host::Image& panel)
{
    std::vector<std::pair<int, int>> rows = bands(panel, {12, 60, 200}, controlBlue);
    if (!rows.empty() && rows.front().first == 0)
        rows.erase(rows.begin());
    return rows;
}

template <class Test>
int countIn(const host::Image& image, std::pair<int, int> rows, Test test)
{
    int count = 0;
    for (int y = rows.first; y <= rows.second; ++y)
        for (int x = 0; x < image.width; ++x)
            count += test(image.pixel(x, y));
    return count;
}

// Share of pixels for which `test` holds.
template <class Test>
double share(const host::Image& image, Test test)
{
    size_t count = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        count += test(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]);
    return static_cast<double>(count) / std::max<size_t>(1, image.pixels.size() / 4);
}

TEST_F(LiveWindowTest, ShowsTheRenderersFramesOverTheCheckerboardWithThePanelBeside)
{
    const Outcome r = live("# the glitch at full strength, a new pattern every 0.1 s, then the input back\n"
                       "set Amount 1\n"
                       "set Rate 10\n"
                       "frames 3\n"
                       "output " + path("a.png") + "\n"
                       "window " + path("window.png") + "\n"
                       "set Mix 0\n"
                       "frames 1\n"
                       "output " + path("b.png") + "\n"
                       "quit\n",
                       "256x192");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const host::Image a = load("a.png"), b = load("b.png"), window = load("window.png");
    EXPECT_EQ(largestDifference(a, rendered("--set Amount=1 --set Rate=10", "256x192", 2)), 0)
        << "the live window sends the renderer's plugMain calls";
    EXPECT_LE(largestDifference(b, host::GeneratedClip::render(256, 192, 3.0 / 30.0)), 2)
        << "Mix 0 gives back the built-in clip's fourth frame (through a PNG's straight alpha)";
    EXPECT_GT(largestDifference(a, b), 64) << "a parameter change shows";

    ASSERT_EQ(window.width, kLeastViewWidth + kPanelWidth) << "room for the message strip under a small output";
    ASSERT_GE(window.height, 192);
    EXPECT_LE(largestDifference(region(window, 0, 256, 0, 192), host::compositeOver(a, host::Background::Checker)), 2)
        << "the output over the renderer's checkerboard, pixel for pixel";
    const host::Image panel = panelOf(window);
    EXPECT_GT(share(panel, [](int r, int g, int b) { return std::max({r, g, b}) < 70; }), 0.4) << "the panel's ground";
    EXPECT_GT(share(panel, [](int r, int g, int b) { return std::min({r, g, b}) > 180; }), 0.01) << "its text";
    EXPECT_GT(share(panel, [](int r, int, int b) { return b > 120 && b > r + 40; }), 0.01) << "its widgets";
}

TEST_F(LiveWindowTest, ASizeLineResizesTheOutputAndKeysAct)
{
    const Outcome r = live("set Amount 1\n"
                       "key r\n"   // every parameter back to its default
                       "key right\n"  // one frame
                       "frames 1\n"
                       "output " + path("defaults.png") + "\n"
                       "size 200x150\n"
                       "frames 1\n"
                       "output " + path("resized.png") + "\n"
                       "window " + path("window.png") + "\n",
                       "256x192");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(largestDifference(load("defaults.png"), rendered("", "256x192", 1)), 0) << "R reset Amount";
    const host::Image resized = load("resized.png"), window = load("window.png");
    EXPECT_EQ(resized.width, 200);
    EXPECT_EQ(resized.height, 150);
    EXPECT_EQ(window.width, kLeastViewWidth + kPanelWidth);
    EXPECT_EQ(controlRows(panelOf(window)).size(), static_cast<size_t>(kZedoDovoRows)) << "the panel whole";
    EXPECT_LE(largestDifference(region(window, 0, 200, 0, 150), host::compositeOver(resized, host::Background::Checker)),
              2);
    EXPECT_GT(share(resized, [](int r, int g, int b) { return r + g + b > 0; }), 0.02) << "the figure at the new size";
}

// Lines of the plugin's message that begins with `first`, as it reached standard error.
int messageLines(const std::string& errors, const std::string& first)
{
    std::istringstream lines(errors.substr(std::min(errors.size(), errors.find(first))));
    int count = 0;
    for (std::string line; std::getline(lines, line) && !line.empty();)
        ++count;
    return count;
}

// A compile error and a link error of a body being edited: the message (with the body file's line
// or the linker's own words) shows in the strip under the output, wrapped at its width, while the
// last good frames stay and not one pixel of the panel moves.
TEST_F(LiveWindowTest, ABuildErrorShowsUnderTheOutputWhileTheLastGoodFramesStayAndNoRowMoves)
{
    const auto script = [this](const std::string& name) {
        return "frames 2\noutput " + path(name + ".png") + "\nwindow " + path(name + "_window.png") + "\n";
    };
    ASSERT_EQ(live(script("plain"), "256x192").exitCode, 0);
    const host::Image plain = load("plain_window.png");
    const host::Image good = rendered("", "256x192", 1);

    const struct {
        const char* name;
        const char* body;
        const char* said;
    } cases[] = {
        {"compile", "void main()\n{\n    fragColor = vec4(1.0)\n}\n", "zedodovo_body.glsl:4"},
        {"link", "vec3 glow(vec3 c);\nvoid main() { fragColor = vec4(glow(vec3(1.0)), 1.0); }\n", "glow"},
    };
    fs::create_directory(path("shaders"));
    setenv("FX_SHADER_DIR", path("shaders").c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path("shaders/zedodovo_body.glsl"), std::ios::trunc) << c.body;
        const Outcome r = live(script(c.name), "256x192");
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        EXPECT_NE(r.errors.find("zedodovo_body.glsl does not compile"), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
        EXPECT_EQ(largestDifference(load(std::string(c.name) + ".png"), good), 0) << "the embedded body draws on";

        const host::Image window = load(std::string(c.name) + "_window.png");
        EXPECT_EQ(largestDifference(panelOf(window), panelOf(plain)), 0) << "a message moves nothing in the panel";
        const host::Image strip = stripOf(window, 192);
        const int lines = messageLines(r.errors, "[plugin]");
        ASSERT_GT(lines, 0) << r.errors;
        // The message stays in sight above the log and is in the log: each of its lines once in
        // each place, were nothing wrapped.
        const size_t redBands = bands(strip, allColumns(strip), errorRed).size();
        EXPECT_GE(redBands, static_cast<size_t>(2 * lines + 2)) << "long lines wrap at the strip's width";
    }
    unsetenv("FX_SHADER_DIR");
}

// At the default size (a 640 x 360 output) every control of ZedoDovo is in sight beside the output,
// a value shows its unit in its slider, and the pointer over a control shows its line of help.
TEST_F(LiveWindowTest, AtTheDefaultSizeEveryControlIsInSightWithItsUnitAndHelp)
{
    const Outcome r = live("frames 2\noutput " + path("out.png") + "\nwindow " + path("window.png") +
                               "\nhover Rate\nwindow " + path("hovered.png") + "\n",
                           "");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const host::Image output = load("out.png"), window = load("window.png"), hovered = load("hovered.png");
    ASSERT_EQ(output.width, 640);
    ASSERT_EQ(output.height, 360);
    EXPECT_LE(window.width, kScreenWidth);
    EXPECT_LE(window.height, kScreenHeight);
    EXPECT_LE(largestDifference(region(window, 0, 640, 0, 360), host::compositeOver(output, host::Background::Checker)),
              2)
        << "nothing covers the output";

    const host::Image panel = panelOf(window);
    const auto rows = controlRows(panel);
    ASSERT_EQ(rows.size(), static_cast<size_t>(kZedoDovoRows)) << "every control in sight, none to scroll to";
    const int amount = 4, rate = 4 + 2;  // Amount has no unit, Rate "ticks per second"
    const host::Image sliders = region(panel, 0, 228);
    EXPECT_GT(countIn(sliders, rows[rate], textLike), 3 * countIn(sliders, rows[amount], textLike))
        << "Rate's unit shows in its slider";

    // The rows under Rate's: the pointer over Rate covers them with its help.
    const int top = rows[rate + 1].first, height = rows[rate + 3].second - top;
    EXPECT_GT(largestDifference(region(panelOf(hovered), 0, kPanelWidth, top, height),
                                region(panel, 0, kPanelWidth, top, height)),
              64)
        << "the help of Rate under the pointer";
}

// A 1 x 1 output still gets a window with the whole panel; one larger than the screen is shown
// whole, scaled down beside the panel, while the plugin renders it at its own size.
TEST_F(LiveWindowTest, ATinyOutputGetsTheWholePanelAndAHugeOneIsShownScaledToFit)
{
    const Outcome r = live("frames 1\nwindow " + path("tiny.png") + "\nsize 3000x2000\nframes 1\nwindow " +
                               path("huge.png") + "\noutput " + path("huge_output.png") + "\n",
                           "1x1");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    const host::Image tiny = load("tiny.png"), huge = load("huge.png"), output = load("huge_output.png");
    EXPECT_EQ(tiny.width, kLeastViewWidth + kPanelWidth);
    EXPECT_EQ(controlRows(panelOf(tiny)).size(), static_cast<size_t>(kZedoDovoRows));

    ASSERT_EQ(output.width, 3000);
    ASSERT_EQ(output.height, 2000);
    EXPECT_LE(huge.width, kScreenWidth);
    EXPECT_LE(huge.height, kScreenHeight);
    EXPECT_EQ(controlRows(panelOf(huge)).size(), static_cast<size_t>(kZedoDovoRows));
    // The walking figure's colourful pixels: where they are in the output and in the window.
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    };
    const auto figure = [](const host::Image& image, int width, int height) {
        Box box;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = image.pixel(x, y);
                if (p[3] > 128 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 40) {
                    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
                }
            }
        return box;
    };
    const Box inOutput = figure(output, output.width, output.height);
    const Box inWindow = figure(huge, huge.width - kPanelWidth, huge.height);
    ASSERT_GT(inOutput.x1, inOutput.x0);
    ASSERT_GT(inWindow.x1, inWindow.x0) << "the figure shows";
    const double scale = static_cast<double>(inWindow.x1 - inWindow.x0) / (inOutput.x1 - inOutput.x0);
    EXPECT_NEAR(static_cast<double>(inWindow.y1 - inWindow.y0) / (inOutput.y1 - inOutput.y0), scale, 0.03)
        << "scaled alike both ways";
    EXPECT_LE(3000 * scale, huge.width - kPanelWidth + 4) << "the whole width beside the panel";
    EXPECT_NEAR(inWindow.x0, inOutput.x0 * scale, 4.0);
    EXPECT_NEAR(inWindow.y0, inOutput.y0 * scale, 4.0);
}

// A camera that sends nothing (one that opens and stays silent, or one ffmpeg cannot read) and an
// output asked for before any frame are errors that say so, with exit code 1, not blank pictures.
TEST_F(LiveWindowTest, InputsWithoutFramesFailClearly)
{
    fs::create_directory(path("bin"));
    std::ofstream(path("bin/ffmpeg")) << "#!/bin/sh\nexec sleep 60\n";  // a camera that never sends
    fs::permissions(path("bin/ffmpeg"), fs::perms::owner_all);
    std::ofstream(path("camera")) << "";
    const struct {
        const char* name;
        std::string script, options, said;
    } cases[] = {
        {"a silent camera", "frames 1\noutput " + path("silent.png") + "\n",
         "--camera " + path("camera"), "sent no frame in 5 s"},
        {"a device that is no camera", "frames 1\noutput " + path("none.png") + "\n", "--camera /dev/null",
         "camera /dev/null sent no frame"},
        {"an output before any frame", "output " + path("early.png") + "\nframes 1\n", "", "line 1: no frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path("script.txt")) << c.script;
        const bool silent = c.options.find(path("camera")) != std::string::npos;
        const Outcome r = run(std::string("live ") + ZD_PLUGIN_PATH + " --size 64x48 --script " + path("script.txt") +
                                  " " + c.options,
                              true, silent ? "PATH=" + path("bin") + ":$PATH " : "");
        EXPECT_EQ(r.exitCode, 1) << r.errors;
        EXPECT_NE(r.errors.find(c.said), std::string::npos) << r.errors;
    }
    EXPECT_FALSE(fs::exists(path("silent.png")));
    EXPECT_FALSE(fs::exists(path("none.png")));
    EXPECT_FALSE(fs::exists(path("early.png")));
}

// The renderer names a file as written only when the whole render went into it.
TEST_F(LiveWindowTest, TheRendererSaysItWroteOnlyWhatItWrote)
{
    ASSERT_TRUE(host::writeStillImage(path("in.png"), host::GeneratedClip::render(32, 24, 0.5), false, nullptr));
    fs::create_directory(path("bin"));
    std::ofstream(path("bin/ffmpeg")) << "#!/bin/sh\nexit 1\n";  // ffprobe reads the input, ffmpeg decodes nothing
    fs::permissions(path("bin/ffmpeg"), fs::perms::owner_all);
    const Outcome failed = run(std::string("render ") + ZD_PLUGIN_PATH + " --input " + path("in.png") +
                                   " --frames 2 --quiet --output " + path("failed.pam"),
                               false, "PATH=" + path("bin") + ":$PATH ");
    EXPECT_EQ(failed.exitCode, 1) << failed.errors;
    EXPECT_EQ(stdoutText().find("wrote"), std::string::npos) << stdoutText();
    EXPECT_FALSE(fs::exists(path("failed_0000.pam")));

    const Outcome done = run(std::string("render ") + ZD_PLUGIN_PATH + " --input " + path("in.png") +
                                 " --frames 2 --quiet --output " + path("done.pam"),
                             false);
    EXPECT_EQ(done.exitCode, 0) << done.errors;
    EXPECT_NE(stdoutText().find("wrote 2 PAM files"), std::string::npos) << stdoutText();
    EXPECT_TRUE(fs::exists(path("done_0001.pam")));
}

TEST_F(LiveWindowTest, ABadScriptLineIsNamedBeforeAnyWindowOpens)
{
    const char* const bad[] = {"frobnicate 2", "set Nope 1", "set Amount 7", "set Material Lava", "frames 0",
                               "output frame.jpg", "size 0x10", "size 64x48px", "size 64x", "key x", "hover Nope"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        const Outcome r = live(std::string("frames 1\n") + line + "\nquit\n", "64x48", false);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.errors.find("line 2: "), std::string::npos) << r.errors;
    }
    // Comments and blank lines count as lines of the file.
    const Outcome r = live("# a comment\n\n   \nframes 1\n  # another\n\t\nset Amount 7\nquit\n", "64x48", false);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.errors.find("line 7: "), std::string::npos) << r.errors;
}

}  // namespace
