// An effect body reloaded from FX_SHADER_DIR, in process on real GL: the file's body draws from
// GL initialise on and stands in for a built-in body that does not build; a changed body takes
// over a few frames after the look while the last good program draws the frames between, and the
// main program's specialised forms come back after it, the one the frame draws first.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "PipelineTestSupport.h"
#include "fx/FXBase.h"
#include "gpu/GLObjectCounts.h"
#include "support/GLTestSupport.h"
#include "support/TempFolder.h"

using namespace zdtest;

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "body_file_test.glsl";
constexpr int kWidth = 32, kHeight = 24;

std::string flatBody(const char* colour) { return std::string("void main() { fragColor = ") + colour + "; }\n"; }
const char* const kGreen = "vec4(0.0, 0.5, 0.0, 1.0)";
const char* const kBlue = "vec4(0.0, 0.0, 0.5, 1.0)";
const char* const kRed = "vec4(0.5, 0.0, 0.0, 1.0)";
const std::string kBroken = "void main() { fragColor = vec4(1.0) }\n";

class FileBodyEffect : public FXBase {
public:
    explicit FileBodyEffect(const std::string& builtIn) : builtIn_(builtIn)
    {
        // At 0 (its default) the frame draws a form that holds it as a constant: not the first form.
        AddParam(ffglqs::ParamRange::Create("Amount", 0.0f, {0.0f, 1.0f}));
        SpecialiseAtZero("Amount");
        SetupFX(embedded::GlslFile{kFileName, builtIn_.c_str()}, 0, 0, 2);
    }

private:
    std::string builtIn_;  // the embedded text outlives the effect's use of it
};

// The red, green and blue of the first pixel, or -1s when the frame failed.
struct Colour {
    int r = -1, g = -1, b = -1;
    bool operator==(const Colour& o) const { return r == o.r && g == o.g && b == o.b; }
};
const Colour kGreenPixel{0, 128, 0}, kBluePixel{0, 0, 128}, kRedPixel{128, 0, 0};

class BodyFile : public testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        ASSERT_TRUE(temp_.made());
        setenv("FX_SHADER_DIR", temp_.path().c_str(), 1);
        ASSERT_TRUE(target_.create(kWidth, kHeight));
        ASSERT_TRUE(input_.create(rampImage(kWidth, kHeight), kWidth, kHeight));
    }
    void TearDown() override
    {
        unsetenv("FX_SHADER_DIR");
        target_.release();
        input_.release();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        EXPECT_TRUE(ffglex::liveGLObjects().allZero()) << "GL objects left behind";
    }
    void writeFile(const std::string& text)
    {
        std::ofstream(fs::path(temp_.path()) / kFileName, std::ios::binary | std::ios::trunc) << text;
    }
    void removeFile() { fs::remove(fs::path(temp_.path()) / kFileName); }
    bool init(FXBase& effect)
    {
        FFGLViewportStruct viewport{0, 0, kWidth, kHeight};
        return effect.InitGL(&viewport) == ffgl::FF_SUCCESS;
    }
    Colour frame(FXBase& effect)
    {
        if (processInto(effect, input_, target_) != ffgl::FF_SUCCESS)
            return {};
        const std::vector<uint8_t> pixels = target_.read();
        return {pixels[0], pixels[1], pixels[2]};
    }

    const zdtest::TempFolder temp_{"zd-bodyfile"};
    HostTarget target_;
    HostInput input_;
};

TEST_F(BodyFile, TheFilesBodyDrawsFromTheStartAndStandsInForABrokenBuiltIn)
{
    const struct {
        const char* name;
        std::string builtIn;
        std::string file;  // empty: no file
        bool initialises;
        Colour first;
    } cases[] = {
        {"a file rescues a built-in body that does not build", kBroken, flatBody(kBlue), true, kBluePixel},
        {"a file's body replaces a good built-in one", flatBody(kGreen), flatBody(kBlue), true, kBluePixel},
        {"a broken file leaves the built-in body drawing", flatBody(kGreen), kBroken, true, kGreenPixel},
        {"without a file the built-in body draws", flatBody(kGreen), "", true, kGreenPixel},
        {"nothing builds", kBroken, kBroken, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty())
            removeFile();
        else
            writeFile(c.file);
        FileBodyEffect effect(c.builtIn);
        ASSERT_EQ(init(effect), c.initialises);
        if (c.initialises) {
            EXPECT_EQ(frame(effect), c.first);
            effect.DeInitGL();
        }
    }
}

// The first frame after the look starts the build and draws the last good picture; the next draws
// the new program in on a pixel and then the frame with it. The specialised forms are gone with
// the old text: the composed program draws the new picture until the form this frame draws (not
// the first of the forms: it holds Amount at 0) is built (a frame) and drawn in (the next), before
// any other form.
TEST_F(BodyFile, AChangedBodyTakesOverWithoutAWaitAndItsSpecialisedFormFollows)
{
    writeFile(flatBody(kGreen));
    FileBodyEffect effect(flatBody(kRed));
    ASSERT_TRUE(init(effect));
    ASSERT_EQ(frame(effect), kGreenPixel);
    for (int i = 0; i < 64 && !effect.ProgramsSettled(); ++i)  // the specialised forms, a step a frame
        frame(effect);
    ASSERT_EQ(frame(effect), kGreenPixel);
    const std::string greenForm = effect.MainPassText();
    std::string blueForm = greenForm;
    blueForm.replace(blueForm.find(kGreen), std::string(kGreen).size(), kBlue);

    writeFile(flatBody(kBlue));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the next look
    EXPECT_EQ(frame(effect), kGreenPixel) << "the frame after the look waited for the new program";
    EXPECT_EQ(frame(effect), kBluePixel) << "the new picture, once its program is drawn in";
    EXPECT_TRUE(effect.MainPassText() != blueForm) << "the specialised forms were built with the new program";
    EXPECT_EQ(frame(effect), kBluePixel);
    EXPECT_EQ(frame(effect), kBluePixel);
    EXPECT_TRUE(effect.MainPassText() == blueForm) << "the form this frame draws comes back first";
    effect.DeInitGL();
}

}  // namespace
