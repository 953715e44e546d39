// ffgl-render live under Xvfb, driven by --script: its output frames are the renderer's, the
// window shows them over the checkerboard with the panel beside them, a parameter change shows,
// resizing the window resizes the plugin's viewport, keys act, a shader error shows in the window
// while the last good frames stay, and a bad script line is named.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "media/FfmpegSource.h"
#include "media/GeneratedClip.h"
#include "media/Image.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPanelWidth = 340;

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

    // ffgl-render with these arguments, under Xvfb when `window` (a 24-bit screen, as a desktop).
    Outcome run(const std::string& arguments, bool window = true) const
    {
        const std::string errors = path("stderr.txt");
        const std::string command = (window ? std::string(ZD_XVFB_RUN) + " -a -s '-screen 0 1280x720x24' " : "") +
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

    Outcome live(const std::string& script, const std::string& size, bool window = true) const
    {
        std::ofstream(path("script.txt")) << script;
        return run(std::string("live ") + ZD_PLUGIN_PATH + " --size " + size + " --script " + path("script.txt"), window);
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

host::Image region(const host::Image& image, int x0, int width)
{
    host::Image out(width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(image.pixel(x0 + x, y), 4, out.pixel(x, y));
    return out;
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

    ASSERT_EQ(window.width, 256 + kPanelWidth);
    ASSERT_EQ(window.height, 192);
    EXPECT_LE(largestDifference(region(window, 0, 256), host::compositeOver(a, host::Background::Checker)), 2)
        << "the output over the renderer's checkerboard, pixel for pixel";
    const host::Image panel = region(window, 256, kPanelWidth);
    EXPECT_GT(share(panel, [](int r, int g, int b) { return std::max({r, g, b}) < 70; }), 0.4) << "the panel's ground";
    EXPECT_GT(share(panel, [](int r, int g, int b) { return std::min({r, g, b}) > 180; }), 0.01) << "its text";
    EXPECT_GT(share(panel, [](int r, int, int b) { return b > 120 && b > r + 40; }), 0.01) << "its widgets";
}

TEST_F(LiveWindowTest, ResizingTheWindowResizesTheOutputAndKeysAct)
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
    EXPECT_EQ(window.width, 200 + kPanelWidth);
    EXPECT_EQ(window.height, 150);
    EXPECT_GT(share(resized, [](int r, int g, int b) { return r + g + b > 0; }), 0.02) << "the figure at the new size";
}

TEST_F(LiveWindowTest, AShaderErrorShowsInTheWindowWhileTheLastGoodFramesStay)
{
    fs::create_directory(path("shaders"));
    std::ofstream(path("shaders/zedodovo_body.glsl")) << "void main()\n{\n    fragColor = vec4(1.0)\n}\n";
    setenv("FX_SHADER_DIR", path("shaders").c_str(), 1);
    const Outcome r = live("frames 2\n"
                       "output " + path("kept.png") + "\n"
                       "window " + path("window.png") + "\n",
                       "256x192");
    unsetenv("FX_SHADER_DIR");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.errors.find("zedodovo_body.glsl does not compile"), std::string::npos) << r.errors;
    EXPECT_NE(r.errors.find("zedodovo_body.glsl:4"), std::string::npos) << "the body file's line\n" << r.errors;
    EXPECT_EQ(largestDifference(load("kept.png"), rendered("", "256x192", 1)), 0) << "the embedded body draws on";
    const host::Image panel = region(load("window.png"), 256, kPanelWidth);
    EXPECT_GT(share(panel, [](int r, int g, int b) { return r > 200 && g > 80 && g < 150 && b > 70 && b < 140; }), 0.003)
        << "the message in the panel";
}

TEST_F(LiveWindowTest, ABadScriptLineIsNamedBeforeAnyWindowOpens)
{
    const char* const bad[] = {"frobnicate 2", "set Nope 1", "set Amount 7", "set Material Lava", "frames 0",
                               "output frame.jpg", "size 0x10", "key x"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        const Outcome r = live(std::string("frames 1\n") + line + "\nquit\n", "64x48", false);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.errors.find("line 2: "), std::string::npos) << r.errors;
    }
}

}  // namespace
