// The debris block in the frame pipeline, in process: the enable decision, the main pass into the
// effect target, frozen pieces while debris is off, a debris program that does not compile, and
// that a steady frame with debris makes no GL objects and everything is given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebrisTestSupport.h"
#include "PipelineTestSupport.h"
#include "fx/FXBase.h"
#include "gpu/GLObjectCounts.h"
#include "support/GLTestSupport.h"
#include "gl/GLStateSnapshot.h"

using namespace zdtest;

namespace {

constexpr float kDigital = 11.0f, kGasFire = 7.0f, kLeafPaper = 4.0f, kNone = 0.0f, kHalfScale = 3.0f;

class DebrisEffect : public FXBase {
public:
    explicit DebrisEffect(const std::string& body = "void main() { fragColor = texture(inputTexture, i_uv); }")
    {
        SetupFX(body, 0, 9, 2);
    }
    void set(const std::string& name, float value)
    {
        for (unsigned i = 0; i < GetNumParams(); ++i)
            if (GetParamRecord(i)->name == name)
                SetFloatParameter(i, value);
    }
    debris::DebrisBlock& block() { return debris_; }
};

class DebrisPipeline : public testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void TearDown() override { EXPECT_TRUE(ffglex::liveGLObjects().allZero()) << "GL objects left behind"; }

    void begin(DebrisEffect& effect, int w = 24, int h = 16)
    {
        FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(w), static_cast<FFUInt32>(h)};
        ASSERT_EQ(effect.InitGL(&viewport), ffgl::FF_SUCCESS);
        target_.create(w, h);
        input_.create(rampImage(w, h), w, h);
    }
    std::vector<uint8_t> frame(DebrisEffect& effect)
    {
        EXPECT_EQ(processInto(effect, input_, target_), ffgl::FF_SUCCESS);
        return target_.read();
    }
    // Debris arrives once its programs are built, a step a frame: frames until it has run once;
    // false if that takes more than `most`.
    bool untilDebrisRuns(DebrisEffect& effect, int most = 80)
    {
        for (int i = 0; i < most && effect.block().clock().frames() == 0; ++i)
            frame(effect);
        return effect.block().clock().frames() > 0;
    }
    void end(DebrisEffect& effect)
    {
        effect.DeInitGL();
        input_.release();
        target_.release();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    HostTarget target_;
    HostInput input_;
};

}  // namespace

// Without live pieces the debris composite shows exactly what the direct path draws, at full and
// at half render scale.
TEST_F(DebrisPipeline, WithoutLivePiecesTheOutputIsTheEffect)
{
    for (float scale : {1.0f, kHalfScale}) {
        SCOPED_TRACE(scale);
        DebrisEffect plain, withDebris;
        plain.set("Render_Scale", scale);
        withDebris.set("Render_Scale", scale);
        withDebris.set("Material", kDigital);
        withDebris.set("Debris", 1.0f);
        begin(plain);
        const std::vector<uint8_t> expected = frame(plain);
        end(plain);
        begin(withDebris);
        EXPECT_EQ(frame(withDebris), expected);
        EXPECT_EQ(frame(withDebris), expected);
        EXPECT_TRUE(withDebris.block().targets().exists()) << "debris ran";
        end(withDebris);
    }
}

TEST_F(DebrisPipeline, TheMainPassDrawsIntoTheEffectTargetAtTheScaledSize)
{
    DebrisEffect effect("void main() { fragColor = resolution == vec2(24.0, 16.0) ? vec4(0, 1, 0, 1) : vec4(1, 0, 0, 1); }");
    effect.set("Render_Scale", kHalfScale);
    effect.set("Material", kDigital);
    effect.set("Debris", 1.0f);
    begin(effect, 48, 32);
    const std::vector<uint8_t> px = frame(effect);
    int green = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        green += px[i + 1] == 255 && px[i] == 0;
    EXPECT_EQ(green, 48 * 32);
    EXPECT_TRUE(effect.block().effectTarget() && effect.block().effectTarget()->width() == 24 &&
                effect.block().effectTarget()->height() == 16);
    end(effect);
}

TEST_F(DebrisPipeline, PiecesStayFrozenWhileDebrisIsOffAndResumeAfterwards)
{
    DebrisEffect effect;
    effect.set("Material", kDigital);
    effect.set("Debris", 1.0f);
    begin(effect);
    ASSERT_TRUE(untilDebrisRuns(effect));
    debristest::Pieces pieces(debris::kPieces);
    pieces[5].px = pieces[5].py = 0.5f;
    pieces[5].vx = 0.3f;
    pieces[5].life = pieces[5].lifeS = 1.0f;
    pieces[5].size = 0.01f;
    debristest::writePieces(effect.block().targets(), pieces);
    const unsigned frames = effect.block().clock().frames();

    for (const auto& [name, value] : {std::pair<const char*, float>{"Debris", 0.0f}, {"Material", kNone}}) {
        SCOPED_TRACE(name);
        effect.set(name, value);
        frame(effect);
        frame(effect);
        const debristest::Pieces frozen = debristest::readPieces(effect.block().targets());
        EXPECT_EQ(frozen[5].px, 0.5f);
        EXPECT_EQ(frozen[5].life, 1.0f);
        EXPECT_EQ(effect.block().clock().frames(), frames);
        effect.set("Debris", 1.0f);
        effect.set("Material", kDigital);
    }
    frame(effect);
    const debristest::Pieces resumed = debristest::readPieces(effect.block().targets());
    EXPECT_GT(resumed[5].px, 0.5f);
    EXPECT_LT(resumed[5].life, 1.0f);
    EXPECT_EQ(effect.block().clock().frames(), frames + 1);
    end(effect);
}

TEST_F(DebrisPipeline, SteadyFramesWithDebrisMakeNoGLObjects)
{
    DebrisEffect effect;
    effect.set("Material", kDigital);
    effect.set("Debris", 1.0f);
    effect.set("Render_Scale", kHalfScale);
    begin(effect);
    ASSERT_TRUE(untilDebrisRuns(effect));
    while (!effect.ProgramsSettled())
        frame(effect);
    frame(effect);
    const ffglex::GLObjectCounts settled = ffglex::liveGLObjects();
    const size_t pooled = ffglex::TargetPool::size();
    for (int i = 0; i < 4; ++i)
        frame(effect);
    const ffglex::GLObjectCounts later = ffglex::liveGLObjects();
    EXPECT_EQ(later.textures, settled.textures);
    EXPECT_EQ(later.framebuffers, settled.framebuffers);
    EXPECT_EQ(later.programs, settled.programs);
    EXPECT_EQ(ffglex::TargetPool::size(), pooled);
    end(effect);  // the fixture checks that nothing is left
}

TEST_F(DebrisPipeline, ADebrisProgramThatDoesNotCompileLeavesTheEffectRenderingWithoutDebris)
{
    DebrisEffect plain;
    begin(plain);
    const std::vector<uint8_t> expected = frame(plain);
    end(plain);

    const debristest::HostLogCapture log;
    DebrisEffect broken;
    broken.block().texts.simulation = "#version 410 core\nnot glsl";
    broken.set("Material", kDigital);
    broken.set("Debris", 1.0f);
    begin(broken);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 40 && !broken.block().compileFailed(); ++i)
        EXPECT_EQ(frame(broken), expected);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(broken), expected);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(broken.block().compileFailed());
    EXPECT_EQ(log.lines().size(), 1u) << "one line for the host";
    end(broken);
}

// A material whose own render program fails is drawn by the general program, which is built and
// drawn in before that material's first debris frame could wait for it; no frame on the way takes
// more than one program's step.
TEST_F(DebrisPipeline, TheGeneralProgramIsDrawnInByTheFirstDebrisFrameOfAMaterialWhoseOwnFailed)
{
    DebrisEffect effect;
    effect.block().texts.render = debristest::failingRenderWhen(effect.block().texts.render, debristest::kGasFireShape);
    effect.set("Material", kGasFire);
    effect.set("Debris", 1.0f);
    begin(effect);
    testing::internal::CaptureStdout();
    const debris::RenderPrograms& programs = effect.block().renderPrograms();
    for (int i = 0; i < 80 && effect.block().clock().frames() == 0; ++i) {
        frame(effect);
        if (!effect.Builds().parallel())
            EXPECT_LE(effect.Builds().stepsThisFrame(), 1);
    }
    testing::internal::GetCapturedStdout();
    ASSERT_GT(effect.block().clock().frames(), 0u) << "debris never ran";
    const debris::MaterialPreset& gasFire = debris::preset(5);
    EXPECT_EQ(&effect.block().renderPrograms().programFor(gasFire), &programs.general());
    EXPECT_TRUE(programs.isWarm(programs.general())) << "the first debris frame waited for the general program";
    EXPECT_FALSE(effect.block().compileFailed());
    end(effect);
}

// Every debris frame hands the host's GL state back as the FFGL contract fixes it: its framebuffers
// and viewport, no program, unit 0 active, no texture on any unit and no vertex array bound (the
// tile draws bind their own); also on the first frame, which draws every render program in, after
// a Material change, and into a host framebuffer of another kind.
TEST_F(DebrisPipeline, EveryDebrisFrameHandsTheHostsGLStateBack)
{
    DebrisEffect effect;
    effect.set("Material", kDigital);
    effect.set("Debris", 1.0f);
    begin(effect);
    HostTarget floatTarget;
    ASSERT_TRUE(floatTarget.create(24, 16, GL_RGBA16F));
    const struct {
        const char* what;
        float material;
        const HostTarget* target;
    } frames[] = {
        {"the first debris frame", kDigital, &target_}, {"a later frame", kDigital, &target_},
        {"Gas Fire", kGasFire, &target_},                {"a float framebuffer", kGasFire, &floatTarget},
        {"Leaf Paper", kLeafPaper, &floatTarget},
    };
    for (const auto& f : frames) {
        effect.set("Material", f.material);
        glBindFramebuffer(GL_FRAMEBUFFER, f.target->framebuffer);
        glViewport(0, 0, f.target->width, f.target->height);
        const host::GLStateSnapshot before = host::GLStateSnapshot::take();
        EXPECT_EQ(processInto(effect, input_, *f.target), ffgl::FF_SUCCESS);
        for (const std::string& difference : host::differences(before, host::GLStateSnapshot::take()))
            ADD_FAILURE() << f.what << ": " << difference;
        if (f.target == &target_ && f.material == kDigital) {  // pieces for the tile draws
            debristest::Pieces pieces(debris::kPieces);
            pieces[5].px = pieces[5].py = 0.5f;
            pieces[5].life = pieces[5].lifeS = 1.0f;
            pieces[5].size = 0.05f;
            debristest::writePieces(effect.block().targets(), pieces);
        }
    }
    floatTarget.release();
    end(effect);
}
