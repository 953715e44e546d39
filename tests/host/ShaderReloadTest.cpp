// Reloading an effect body from FX_SHADER_DIR while the plugin runs, through plugMain only: a
// changed body file changes the frames a few frames after the plugin looks again, while the frames
// between keep drawing the last good picture without waiting for the new programs; a body that
// does not compile leaves the last good programs drawing and says why, with the line of the body
// file, through the host's log; without the variable the folder is never read.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "HostTestSupport.h"
#include "support/TempFolder.h"

namespace hosttest {
namespace {

namespace fs = std::filesystem;

// Bodies that build for both plugins (EchoTrail's pre-pass and state programs need fxPre and
// fxState) and draw one colour everywhere: in the main program directly, or through the pre-pass
// and the state pass, so that the frame shows the colour only when all three were rebuilt.
std::string flatBody(const char* colour, bool throughTemporalPasses = false)
{
    return std::string("vec4 fxPre(vec2 p) { return ") + colour + "; }\n" +
           "vec4 fxState(vec2 p) { return preAt(p); }\n" +
           "void main() { fragColor = " + (throughTemporalPasses ? "stateAt(i_uv / maxUV)" : colour) + "; }\n";
}
// Line 3 lacks its semicolon.
const char* const kBrokenBody = "vec4 fxPre(vec2 p) { return vec4(0.0); }\n"
                                "vec4 fxState(vec2 p) { return vec4(0.0); }\n"
                                "void main() { fragColor = vec4(1.0) }\n";

// Longer than the plugin waits between looks at the file.
void waitForTheNextLook() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// What reaches the host's log while a test runs.
class LogCapture {
public:
    LogCapture()
    {
        host::PluginLibrary::setLogHandler([this](const std::string& message) {
            std::lock_guard<std::mutex> lock(mutex_);
            text_ += message + "\n";
        });
    }
    ~LogCapture()
    {
        host::PluginLibrary::setLogHandler(
            [](const std::string& message) { std::fprintf(stderr, "[plugin] %s\n", message.c_str()); });
    }
    std::string take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(text_, {});
    }

private:
    std::mutex mutex_;
    std::string text_;
};

template <const char* LibraryPath>
class ReloadTest : public LibraryTest<LibraryPath> {
protected:
    void SetUp() override
    {
        LibraryTest<LibraryPath>::SetUp();
        ASSERT_TRUE(temp_.made());
    }
    void TearDown() override
    {
        LibraryTest<LibraryPath>::TearDown();
        unsetenv("FX_SHADER_DIR");
    }

public:
    void writeBody(const std::string& fileName, const std::string& text)
    {
        std::ofstream(fs::path(folder_) / fileName, std::ios::binary | std::ios::trunc) << text;
    }

    // An instance made with FX_SHADER_DIR naming the folder (or unset).
    host::PluginInstance* instanceWithFolder(bool set)
    {
        if (set)
            setenv("FX_SHADER_DIR", folder_.c_str(), 1);
        else
            unsetenv("FX_SHADER_DIR");
        host::PluginInstance* instance = this->makeInstance(32, 24);
        unsetenv("FX_SHADER_DIR");  // read when the instance was made
        return instance;
    }

    host::Image frame(host::PluginInstance& instance) { return this->renderFrame(instance, opaqueImage(32, 24)); }

    const zdtest::TempFolder temp_{"zd-shaders"};
    const std::string folder_ = temp_.path();
};

bool allPixels(const host::Image& image, uint8_t r, uint8_t g, uint8_t b)
{
    if (image.empty())
        return false;
    for (size_t i = 0; i < image.pixels.size(); i += 4)
        if (std::abs(image.pixels[i] - r) > 1 || std::abs(image.pixels[i + 1] - g) > 1 ||
            std::abs(image.pixels[i + 2] - b) > 1 || image.pixels[i + 3] != 255)
            return false;
    return true;
}

// The first frame after a look at a changed file still shows the last picture (it did not wait for
// the new programs); the new picture comes within a few frames: each of the body's programs is
// built in one frame, and the main program drawn in at the next.
constexpr int kFramesToANewPicture = 8;

template <class Test>
void expectTheNewPictureWithoutAWait(Test& test, host::PluginInstance& instance, const uint8_t (&before)[3],
                                     const uint8_t (&after)[3])
{
    EXPECT_TRUE(allPixels(test.frame(instance), before[0], before[1], before[2]))
        << "the frame after the look waited for the new programs";
    int frames = 1;
    while (frames < kFramesToANewPicture && !allPixels(test.frame(instance), after[0], after[1], after[2]))
        ++frames;
    EXPECT_LT(frames, kFramesToANewPicture) << "the new picture never came";
}

// Both plugins: the file name is the one the body was embedded from.
template <class Test>
void reloadsTheBodyWhenItsFileChanges(Test& test, const std::string& fileName, bool temporal)
{
    LogCapture log;
    test.writeBody(fileName, flatBody("vec4(0.0, 0.5, 0.0, 1.0)", temporal));
    host::PluginInstance* instance = test.instanceWithFolder(true);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(allPixels(test.frame(*instance), 0, 128, 0)) << "the folder's body from the first frame on";
    EXPECT_NE(log.take().find("reloaded " + test.folder_ + "/" + fileName), std::string::npos);

    test.writeBody(fileName, flatBody("vec4(0.0, 0.0, 0.5, 1.0)", temporal));
    waitForTheNextLook();
    expectTheNewPictureWithoutAWait(test, *instance, {0, 128, 0}, {0, 0, 128});

    test.writeBody(fileName, kBrokenBody);
    waitForTheNextLook();
    for (int i = 0; i < kFramesToANewPicture; ++i)
        EXPECT_TRUE(allPixels(test.frame(*instance), 0, 0, 128)) << "the last good programs keep drawing";
    const std::string message = log.take();
    EXPECT_NE(message.find(test.folder_ + "/" + fileName + " does not compile"), std::string::npos) << message;
    EXPECT_NE(message.find(fileName + ":3"), std::string::npos) << "the body file's line\n" << message;
    waitForTheNextLook();
    EXPECT_TRUE(allPixels(test.frame(*instance), 0, 0, 128));
    EXPECT_EQ(log.take(), "") << "a broken body is reported once, not every look";

    test.writeBody(fileName, flatBody("vec4(0.5, 0.0, 0.0, 1.0)", temporal));
    waitForTheNextLook();
    expectTheNewPictureWithoutAWait(test, *instance, {0, 0, 128}, {128, 0, 0});
}

using ZedoDovoReload = ReloadTest<kZedoDovoPath>;
using EchoTrailReload = ReloadTest<kExamplePath>;

TEST_F(ZedoDovoReload, ReloadsTheBodyWhenItsFileChanges)
{
    reloadsTheBodyWhenItsFileChanges(*this, "zedodovo_body.glsl", false);
}

TEST_F(EchoTrailReload, ReloadsTheBodyAndItsTemporalProgramsWhenItsFileChanges)
{
    reloadsTheBodyWhenItsFileChanges(*this, "echotrail_body.glsl", true);
}

// What the host's log says of bodies that do not build: the compiler's or the linker's own
// message about the author's code, never a name the framework gave it.
TEST_F(ZedoDovoReload, ABodyThatDoesNotBuildIsToldInTheAuthorsTerms)
{
    const struct {
        const char* name;
        const char* body;
        std::vector<const char*> said;     // each is in the message
        std::vector<const char*> unsaid;   // none is
    } cases[] = {
        {"a function declared and never defined",
         "vec3 glow(vec3 c);\nvoid main() { fragColor = vec4(glow(vec3(1.0)), 1.0); }\n", {"glow"},
         {"did not link", "standard output"}},
        {"an empty body", "", {"void main()", "fragColor"}, {"fxMainVek", "framework code"}},
        {"the position read before an error",
         "void main()\n{\n    vec2 p = i_uv;\n    fragColor = vec4(p, nope, 1.0);\n}\n",
         {"zedodovo_body.glsl:4", "nope"}, {"fxUV", "warning"}},
    };
    LogCapture log;
    writeBody("zedodovo_body.glsl", flatBody("vec4(0.0, 0.5, 0.0, 1.0)"));
    host::PluginInstance* instance = instanceWithFolder(true);
    ASSERT_TRUE(instance);
    EXPECT_TRUE(allPixels(frame(*instance), 0, 128, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.take();
        writeBody("zedodovo_body.glsl", c.body);
        waitForTheNextLook();
        for (int i = 0; i < kFramesToANewPicture; ++i)
            EXPECT_TRUE(allPixels(frame(*instance), 0, 128, 0)) << "the last good programs keep drawing";
        const std::string message = log.take();
        EXPECT_NE(message.find("zedodovo_body.glsl does not compile"), std::string::npos) << message;
        for (const char* text : c.said)
            EXPECT_NE(message.find(text), std::string::npos) << "'" << text << "' missing from\n" << message;
        for (const char* text : c.unsaid)
            EXPECT_EQ(message.find(text), std::string::npos) << "'" << text << "' in\n" << message;
    }
}

TEST_F(ZedoDovoReload, WithoutTheVariableOrTheFileTheEmbeddedBodyDraws)
{
    host::PluginInstance* plain = instanceWithFolder(false);
    ASSERT_TRUE(plain);
    const host::Image embedded = frame(*plain);
    ASSERT_FALSE(embedded.empty());

    host::PluginInstance* noFile = instanceWithFolder(true);  // the folder is empty
    ASSERT_TRUE(noFile);
    EXPECT_EQ(maxDifference(frame(*noFile), embedded), 0);

    writeBody("zedodovo_body.glsl", flatBody("vec4(0.0, 0.5, 0.0, 1.0)"));
    host::PluginInstance* unset = instanceWithFolder(false);
    ASSERT_TRUE(unset);
    waitForTheNextLook();
    EXPECT_EQ(maxDifference(frame(*unset), embedded), 0) << "the folder is not read without the variable";
}

}  // namespace
}  // namespace hosttest
