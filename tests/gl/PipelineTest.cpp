// The frame pipeline on real GL: render scale, composite, the GL state handed back to the host,
// program and target sharing between instances and contexts, and that nothing leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "gl/GLContext.h"
#include "PipelineTestSupport.h"
#include "ffgl/Dispatch.h"
#include "ffgl/FrameClock.h"
#include "fx/FXBase.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"
#include "support/GLTestSupport.h"
#include "support/ZedoDovoParameters.h"

using namespace zdtest;

namespace {

// Option values written to the Render_Scale parameter. The tests show that kFull keeps the
// viewport size and that kHalf gives a main pass of half the viewport size, for example 960 x 540
// for 1920 x 1080.
constexpr float kFull = 1.0f;
constexpr float kHalf = 3.0f;

// Paints green where `resolution` equals the expected size, red elsewhere.
std::string resolutionProbe(int w, int h)
{
    // std::to_string of an int gives digits only, so ".0" is appended to make GLSL float literals.
    // resolutionProbe(960, 540) compares against vec2(960.0, 540.0) exactly, so any rounding of
    // the scaled size shows as red.
    return "void main() { fragColor = (resolution == vec2(" + std::to_string(w) + ".0, " + std::to_string(h) +
           ".0)) ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0); }";
}

// An FXBase whose main pass is the given body. A non-empty compositeText replaces the composite
// program text, which lets a test supply one that cannot compile.
class ProbeEffect : public FXBase {
public:
    explicit ProbeEffect(const std::string& body, const std::string& compositeText = {})
    {
        SetupFX(body, 0, 0, 2);
        if (!compositeText.empty())
            compositeText_ = compositeText;
    }
    void setRenderScale(float option) { SetFloatParameter(index("Render_Scale"), option); }
    // Linear search of the parameter records by name. Returns ~0u when no record matches.
    unsigned index(const std::string& name) const
    {
        for (unsigned i = 0; i < GetNumParams(); ++i)
            if (GetParamRecord(i)->name == name)
                return i;
        return ~0u;
    }
};

// Steps through RGBA bytes four at a time. An empty picture passes, so the check only means
// something when the read-back is non-empty.
bool allPixels(const std::vector<uint8_t>& px, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] != r || px[i + 1] != g || px[i + 2] != b || px[i + 3] != a)
            return false;
    return true;
}

// Each test must DeInitGL every effect and release every target and input, because TearDown
// requires every counted GL object to be gone.
class Pipeline : public testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        // Each test starts with the default framebuffer bound, whatever the previous test left
        // behind.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void TearDown() override { EXPECT_TRUE(ffglex::liveGLObjects().allZero()) << "GL objects left behind"; }

    // Instantiates, renders `frames` frames into a fresh host target and de-instantiates; returns
    // the picture after each frame. `beforeFrame` runs before each, with the frame's number.
    std::vector<std::vector<uint8_t>> renderFrames(ProbeEffect& effect, int w, int h, int frames,
                                                   const std::function<void(int)>& beforeFrame = {})
    {
        FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(w), static_cast<FFUInt32>(h)};
        // InitGL gets the output size as its viewport, while the input is always an 8 x 8 ramp,
        // whatever w and h are.
        EXPECT_EQ(effect.InitGL(&viewport), ffgl::FF_SUCCESS);
        HostTarget target;
        HostInput input;
        target.create(w, h);
        input.create(rampImage(8, 8), 8, 8);
        std::vector<std::vector<uint8_t>> pictures;
        for (int i = 0; i < frames; ++i) {
            // The hook runs before the frame is processed, so values it sets are the ones that
            // frame uses.
            if (beforeFrame)
                beforeFrame(i);
            EXPECT_EQ(processInto(effect, input, target), ffgl::FF_SUCCESS);
            pictures.push_back(target.read());
        }
        // Teardown happens inside the helper, so the fixture's leak check holds after every call.
        effect.DeInitGL();
        input.release();
        target.release();
        return pictures;
    }

    // The picture after the last of `frames` frames.
    std::vector<uint8_t> render(ProbeEffect& effect, int w, int h, int frames = 1)
    {
        // frames must be at least one, since back() on an empty vector is not allowed.
        return renderFrames(effect, w, h, frames).back();
    }
};

}  // namespace

TEST_F(Pipeline, HalfScaleRendersTheMainPassAtHalfSizeAndUpscalesIntoTheHostFramebuffer)
{
    ProbeEffect effect(resolutionProbe(960, 540));
    effect.setRenderScale(kHalf);
    // Green everywhere proves two things: the pass saw 960 x 540 as its resolution, and the
    // upscale covered the whole 1920 x 1080 framebuffer.
    EXPECT_TRUE(allPixels(render(effect, 1920, 1080), 0, 255, 0, 255));
}

TEST_F(Pipeline, TinyViewportAtHalfScaleRendersAtTheSixteenPixelMinimum)
{
    ProbeEffect effect(resolutionProbe(16, 16));
    effect.setRenderScale(kHalf);
    // Half of 8 x 8 would be 4 x 4. The probe expects 16 x 16, so the scaled size is raised to at
    // least 16 per side.
    EXPECT_TRUE(allPixels(render(effect, 8, 8), 0, 255, 0, 255));
}

TEST_F(Pipeline, FullScaleKeepsTheViewportAsResolution)
{
    ProbeEffect effect(resolutionProbe(24, 12));
    effect.setRenderScale(kFull);
    EXPECT_TRUE(allPixels(render(effect, 24, 12), 0, 255, 0, 255));
}

TEST_F(Pipeline, UpscaleShowsTheHalfSizePictureInterpolated)
{
    // Left half black, right half white at 16 x 8: the half-size pass resolves it on its own
    // grid and the composite's linear filter spreads the edge over neighbouring pixels.
    ProbeEffect effect("void main() { fragColor = gl_FragCoord.x < resolution.x * 0.5 ? vec4(0,0,0,1) : vec4(1); }");
    effect.setRenderScale(kHalf);
    const auto px = render(effect, 32, 32);
    // Reads the red byte of pixel (x, y) in the 32-pixel-wide read-back.
    auto at = [&](int x, int y) { return px[(static_cast<size_t>(y) * 32 + x) * 4]; };
    // Columns 2 and 29 lie far enough from the edge at x = 16 that the linear filter cannot blend
    // them, so they stay pure black and pure white.
    EXPECT_EQ(at(2, 16), 0);
    EXPECT_EQ(at(29, 16), 255);
    // The pattern depends only on x, so a row near the middle and a row near the bottom must
    // agree.
    EXPECT_EQ(at(16, 16), at(16, 3)) << "rows agree";
}

TEST_F(Pipeline, ViewportWithAnOriginIsUsedAndRestored)
{
    // Both scales run, because the scaled path draws through its own targets and must still land
    // inside the host's offset viewport.
    for (float scale : {kFull, kHalf}) {
        ProbeEffect effect("void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); }");
        effect.setRenderScale(scale);
        FFGLViewportStruct viewport{8, 4, 16, 16};
        ASSERT_EQ(effect.InitGL(&viewport), ffgl::FF_SUCCESS);
        HostTarget target;
        HostInput input;
        target.create(32, 32);
        input.create(rampImage(8, 8), 8, 8);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        // Clearing the target to blue first means any pixel the effect does not write can never
        // read as green.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // The extra arguments are the host viewport: origin (8, 4), size 16 x 16 inside the 32 x
        // 32 target.
        EXPECT_EQ(processInto(effect, input, target, 8, 4, 16, 16), ffgl::FF_SUCCESS);
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        // The host's offset viewport must be in place again after the frame.
        EXPECT_EQ(vp[0], 8);
        EXPECT_EQ(vp[1], 4);
        EXPECT_EQ(vp[2], 16);
        EXPECT_EQ(vp[3], 16);
        const auto px = target.read();
        auto green = [&](int x, int y) { return px[(static_cast<size_t>(y) * 32 + x) * 4 + 1] == 255; };
        // (8, 4) and (23, 19) are the first and last pixels inside the viewport, since 8 + 15 = 23
        // and 4 + 15 = 19.
        EXPECT_TRUE(green(8, 4) && green(23, 19)) << "inside the viewport, scale " << scale;
        // Each of these pixels lies one step outside one edge of the viewport.
        EXPECT_FALSE(green(7, 4) || green(24, 19) || green(8, 3) || green(8, 20)) << "outside, scale " << scale;
        effect.DeInitGL();
        input.release();
        target.release();
    }
}

TEST_F(Pipeline, AFailingCompositeIsReportedOnceAndFramesRenderAtFullSizeUntilTheNextInitialise)
{
    // The main pass expects the full 32 x 16. Its passing shows that the failed composite made the
    // half scale fall back to full size.
    ProbeEffect effect(resolutionProbe(32, 16), "#version 410 core\nthis does not compile");
    effect.setRenderScale(kHalf);
    testing::internal::CaptureStdout();
    // Three frames are rendered but the error must be printed once, so a failed composite is not
    // compiled again on each frame.
    const auto px = render(effect, 32, 16, 3);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(allPixels(px, 0, 255, 0, 255)) << "full-size fallback";
    size_t count = 0;
    // Counts every occurrence of the message. Starting the next search at at + 1 avoids finding
    // the same one twice.
    for (size_t at = out.find("Fragment Shader error: "); at != std::string::npos;
         at = out.find("Fragment Shader error: ", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << out;

    testing::internal::CaptureStdout();
    // render calls InitGL again, and that is where the composite is tried anew, so the message
    // appears once more.
    render(effect, 32, 16, 1);  // a new GL initialise tries again
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Fragment Shader error: "), std::string::npos);
}

TEST_F(Pipeline, HandsTheHostItsGLStateBack)
{
    // The half-scale path binds its own targets and programs, so both scales must hand the host's
    // state back.
    for (float scale : {kFull, kHalf}) {
        SCOPED_TRACE(scale);
        ProbeEffect effect("void main() { fragColor = texture(inputTexture, i_uv); }");
        effect.setRenderScale(scale);
        FFGLViewportStruct viewport{0, 0, 16, 16};
        ASSERT_EQ(effect.InitGL(&viewport), ffgl::FF_SUCCESS);
        HostTarget draw, read;
        HostInput input;
        draw.create(16, 16);
        read.create(16, 16);
        input.create(rampImage(8, 8), 8, 8);

        // Separate draw and read bindings, a scissor and a clear colour are all host state that
        // the frame must leave as it found.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw.framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read.framebuffer);
        glViewport(0, 0, 16, 16);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 16, 16);
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        FFGLTextureStruct record = input.record;
        FFGLTextureStruct* inputs[] = {&record};
        // ProcessOpenGL is called directly with one input and the draw framebuffer as the host's,
        // so the bindings set above stay untouched.
        ProcessOpenGLStruct frame{1, inputs, draw.framebuffer};
        ASSERT_EQ(effect.ProcessOpenGL(&frame), ffgl::FF_SUCCESS);

        GLint value = -1;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
        EXPECT_EQ(static_cast<GLuint>(value), draw.framebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &value);
        EXPECT_EQ(static_cast<GLuint>(value), read.framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &value);
        EXPECT_EQ(value, 0);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
        EXPECT_EQ(value, GL_TEXTURE0);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
        EXPECT_EQ(value, 0);
        GLint units = 0;
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
        // At most 16 units are checked, and fewer if the implementation has fewer.
        for (GLint unit = 0; unit < std::min(units, 16); ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
            EXPECT_EQ(value, 0) << "unit " << unit;
        }
        glActiveTexture(GL_TEXTURE0);
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(vp[2], 16);
        // The host's scissor stays enabled, while blend, depth test and culling must stay off.
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_FLOAT_EQ(clear[1], 0.5f);
        // The test undoes its own scissor and binding so the next iteration, and the next test,
        // start from defaults.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        effect.DeInitGL();
        input.release();
        draw.release();
        read.release();
    }
}

TEST_F(Pipeline, AnInputRecordThatCannotBeRightFailsTheFrame)
{
    ProbeEffect effect("void main() { fragColor = vec4(1.0); }");
    FFGLViewportStruct viewport{0, 0, 8, 8};
    ASSERT_EQ(effect.InitGL(&viewport), ffgl::FF_SUCCESS);
    HostTarget target;
    HostInput input;
    target.create(8, 8);
    input.create(rampImage(8, 8), 8, 8);
    // The fields run as width, height, storage width, storage height and handle, as in the host
    // input record.
    FFGLTextureStruct bad[] = {
        {8, 8, 4, 4, input.record.Handle},  // storage smaller than the image
        {0, 8, 8, 8, input.record.Handle},  // empty image
        {8, 8, 8, 8, 0},                    // no texture
    };
    for (FFGLTextureStruct& record : bad) {
        FFGLTextureStruct* inputs[] = {&record};
        ProcessOpenGLStruct frame{1, inputs, target.framebuffer};
        // Each bad record must fail the frame rather than draw from it.
        EXPECT_EQ(effect.ProcessOpenGL(&frame), ffgl::FF_FAIL);
    }
    // A frame with no inputs at all also fails.
    ProcessOpenGLStruct none{0, nullptr, target.framebuffer};
    EXPECT_EQ(effect.ProcessOpenGL(&none), ffgl::FF_FAIL);
    // A valid frame afterwards must succeed, so a rejected record leaves the instance able to
    // work.
    EXPECT_EQ(processInto(effect, input, target), ffgl::FF_SUCCESS) << "still working afterwards";
    effect.DeInitGL();
    input.release();
    target.release();
}

namespace {

// The plugin as a host sees it, through the dispatch behind plugMain.
FFMixed pointerArg(void* p)
{
    FFMixed m;
    m.PointerValue = p;
    return m;
}

// The dispatch signals failure with failPointer(). This maps it to nullptr so callers can assert
// on it.
CFFGLPlugin* instantiate(int w, int h)
{
    FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(w), static_cast<FFUInt32>(h)};
    void* handle = ffgl::dispatch(ffgl::FF_INSTANTIATE_GL, pointerArg(&viewport), nullptr).PointerValue;
    return handle == ffgl::failPointer() ? nullptr : static_cast<CFFGLPlugin*>(handle);
}

void deinstantiate(CFFGLPlugin* p) { ffgl::dispatch(ffgl::FF_DEINSTANTIATE_GL, pointerArg(nullptr), p); }

std::vector<uint8_t> frameThroughDispatch(CFFGLPlugin* p, const HostInput& input, const HostTarget& target)
{
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glViewport(0, 0, target.width, target.height);
    FFGLTextureStruct record = input.record;
    FFGLTextureStruct* inputs[] = {&record};
    ProcessOpenGLStruct frame{1, inputs, target.framebuffer};
    double time = 1.0;
    ffgl::dispatch(ffgl::FF_SET_TIME, pointerArg(&time), p);
    EXPECT_EQ(ffgl::dispatch(ffgl::FF_PROCESS_OPENGL, pointerArg(&frame), p).UIntValue, ffgl::FF_SUCCESS);
    return target.read();
}

// The handle returned by the dispatch is cast to ffglqs::Plugin to reach its main program.
GLuint mainProgram(CFFGLPlugin* p) { return static_cast<ffglqs::Plugin*>(p)->GetMainProgram(); }

// The parameter value travels in the FFMixed union. The float's bit pattern is placed in UIntValue
// with memcpy.
void setParameter(CFFGLPlugin* p, FFUInt32 index, float value)
{
    SetParameterStruct s{index, {}};
    std::memcpy(&s.NewParameterValue.UIntValue, &value, sizeof value);
    ffgl::dispatch(ffgl::FF_SET_PARAMETER, pointerArg(&s), p);
}

// Indices come from zedoDovoParameters, so setParameter is right only while the dispatched plugin
// keeps that table's order. Returns ~0u when no name matches.
FFUInt32 parameterIndex(const char* name)
{
    const auto& table = zdtest::zedoDovoParameters();
    for (size_t i = 0; i < table.size(); ++i)
        if (std::string(table[i].name) == name)
            return static_cast<FFUInt32>(i);
    return ~0u;
}

// Looked up once when the test binary starts, not for each test.
const FFUInt32 kRate = parameterIndex("Rate");
const FFUInt32 kRenderScale = parameterIndex("Render_Scale");

}  // namespace

TEST_F(Pipeline, InstancesOnOneContextShareTheMainProgram)
{
    HostTarget target;
    HostInput input;
    target.create(16, 16);
    input.create(rampImage(16, 16), 16, 16);

    CFFGLPlugin* first = instantiate(16, 16);
    ASSERT_NE(first, nullptr);
    // Taken after the first instance, so that any growth can only come from the second.
    const size_t entriesAfterFirst = ffglex::ProgramCache::entryCount();
    const auto countsAfterFirst = ffglex::liveGLObjects();
    CFFGLPlugin* second = instantiate(16, 16);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ffglex::ProgramCache::entryCount(), entriesAfterFirst) << "the second instance compiles nothing";
    EXPECT_EQ(ffglex::liveGLObjects().programs, countsAfterFirst.programs);
    EXPECT_EQ(mainProgram(first), mainProgram(second));
    // Two instances hold the one shared program, so it is counted twice.
    EXPECT_EQ(ffglex::ProgramCache::referenceCount(mainProgram(first)), 2);

    // A still pattern on a still input: every frame after the warm-up is the same.
    setParameter(second, kRate, 0.0f);
    std::vector<uint8_t> before;
    for (int i = 0; i < 3; ++i)
        before = frameThroughDispatch(second, input, target);
    const GLuint program = mainProgram(first);
    deinstantiate(first);
    // Removing the first instance only drops one reference; the program must survive for the
    // second.
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(frameThroughDispatch(second, input, target), before) << "the other instance renders as before";
    deinstantiate(second);
    // The last reference is gone, so the program is deleted and the cache and target pool are
    // empty.
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_EQ(ffglex::ProgramCache::entryCount(), 0u);
    EXPECT_EQ(ffglex::TargetPool::size(), 0u);
    input.release();
    target.release();
}

TEST_F(Pipeline, TwoContextsGetTheirOwnProgramsAndPooledTargets)
{
    auto second = host::GLContext::create();
    ASSERT_TRUE(second);
    // The test's own context is made current again before the first side starts.
    ensureGLContext();

    struct Side {
        CFFGLPlugin* plugin = nullptr;
        HostTarget target;
        HostInput input;
    };
    auto start = [](Side& s) {
        s.target.create(16, 16);
        s.input.create(rampImage(16, 16), 16, 16);
        s.plugin = instantiate(16, 16);
        ASSERT_NE(s.plugin, nullptr);
        // Half scale makes the instance draw through pooled targets, which the count below needs.
        setParameter(s.plugin, kRenderScale, kHalf);
        frameThroughDispatch(s.plugin, s.input, s.target);
    };
    auto stop = [](Side& s) {
        deinstantiate(s.plugin);
        s.input.release();
        s.target.release();
    };

    Side a, b;
    start(a);
    const size_t entriesOneContext = ffglex::ProgramCache::entryCount();
    const size_t pooledOneContext = ffglex::TargetPool::size();
    EXPECT_GE(pooledOneContext, 1u);
    second->makeCurrent();
    start(b);
    // Nothing is shared across contexts, so a second context doubles both counts.
    EXPECT_EQ(ffglex::ProgramCache::entryCount(), 2 * entriesOneContext) << "every program once per context";
    EXPECT_EQ(ffglex::TargetPool::size(), 2 * pooledOneContext) << "every pooled target once per context";
    // Each side is stopped while its own context is current, so its programs and targets are
    // deleted where they were made.
    stop(b);
    ensureGLContext();
    stop(a);
    EXPECT_EQ(ffglex::ProgramCache::entryCount(), 0u);
    EXPECT_EQ(ffglex::TargetPool::size(), 0u);
    // The second context is destroyed only after its objects are gone. The test's context is then
    // current again for the fixture's leak check.
    second.reset();
    ensureGLContext();
}

// Everything on (motion, Studio 3D, Person scope, debris): a second instance of the same size draws
// through the pooled targets of the first and adds only its own memory, an instance of another
// size gets pooled targets of its own, and frames of all three in turn give each the pictures it
// gives alone: every pooled target is filled before it is read, within the frame.
TEST_F(Pipeline, InstancesOnOneContextShareTheirScratchTargetsAndKeepTheirOwnPictures)
{
    // Pictures that follow the host time, not the system clock, so that runs can be compared.
    setenv("FX_DEMO_CLOCK", "1", 1);
    if (!ffgl::hostClockMode())
        GTEST_SKIP() << "this process read the clock mode before: run the test on its own";
    struct Instance {
        int w, h;
        CFFGLPlugin* plugin = nullptr;
        HostTarget target;
        std::vector<std::vector<uint8_t>> frames;
    };
    const auto start = [](Instance& in) {
        in.target.create(in.w, in.h);
        in.plugin = instantiate(in.w, in.h);
        ASSERT_NE(in.plugin, nullptr);
        // Turns on motion, Studio 3D, Person scope and debris, so that as many passes and pooled
        // targets as possible are in use.
        for (const auto& [name, value] : {std::pair<const char*, float>{"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f},
                                          {"Scope", 1.0f}, {"Material", 2.0f}, {"Debris", 1.0f}})
            setParameter(in.plugin, parameterIndex(name), value);
        in.frames.clear();
    };
    // Builds a fresh input for frame i whose column x takes the ramp's column (x + 3i) mod w. For
    // w = 16, i = 2 and x = 12 that is column 2.
    const auto frame = [](Instance& in, int i) {
        // The ramp (colour and alpha) turns round by three columns a frame.
        const std::vector<uint8_t> ramp = rampImage(in.w, in.h);
        std::vector<uint8_t> moved(ramp.size());
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < in.w; ++x)
                std::copy_n(&ramp[(static_cast<size_t>(y) * in.w + (x + 3 * i) % in.w) * 4], 4,
                            &moved[(static_cast<size_t>(y) * in.w + x) * 4]);
        HostInput input;
        input.create(moved, in.w, in.h);
        in.frames.push_back(frameThroughDispatch(in.plugin, input, in.target));
        input.release();
    };
    const auto stop = [](Instance& in) {
        deinstantiate(in.plugin);
        in.target.release();
    };
    constexpr int kFrames = 5;

    // Alive all along: every program is built and drawn in before the instances compared start,
    // so that each frame draws with the same program whenever it runs.
    Instance warm{20, 20};
    start(warm);
    for (int i = 0; i < kFrames; ++i)
        frame(warm, i);
    const size_t pooledBefore = ffglex::TargetPool::size();

    // Each instance renders its five frames alone and is stopped before the next starts. These
    // pictures are the references.
    Instance alone[3] = {{16, 16}, {16, 16}, {24, 12}};
    for (Instance& in : alone) {
        start(in);
        for (int i = 0; i < kFrames; ++i)
            frame(in, i);
        stop(in);
    }

    Instance together[3] = {{16, 16}, {16, 16}, {24, 12}};
    const std::int64_t bytesBefore = ffglex::liveTextureBytes();
    start(together[0]);
    frame(together[0], 0);
    // Texture bytes the first 16 x 16 instance added, measured against the total before it
    // started.
    const std::int64_t bytesOne = ffglex::liveTextureBytes() - bytesBefore;
    const size_t pooledOne = ffglex::TargetPool::size();
    EXPECT_GT(pooledOne, pooledBefore);
    start(together[1]);
    frame(together[1], 0);
    EXPECT_EQ(ffglex::TargetPool::size(), pooledOne) << "the same size shares every pooled target";
    // The second instance shares the pooled targets, so it adds less than the first did.
    EXPECT_LT(ffglex::liveTextureBytes() - bytesBefore - bytesOne, bytesOne) << "the second adds its own memory only";
    start(together[2]);
    frame(together[2], 0);
    EXPECT_GT(ffglex::TargetPool::size(), pooledOne) << "another size has pooled targets of its own";
    // Frames 1 to 4 now alternate across all three instances. A pooled target read before being
    // written would carry another instance's picture and break the match below.
    for (int i = 1; i < kFrames; ++i)
        for (Instance& in : together)
            frame(in, i);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        for (int i = 0; i < kFrames; ++i)
            EXPECT_EQ(together[k].frames[i], alone[k].frames[i]) << "frame " << i;
        stop(together[k]);
    }
    // Once all three are stopped, the pool and texture memory fall back to what the warm instance
    // alone holds.
    EXPECT_EQ(ffglex::TargetPool::size(), pooledBefore);
    EXPECT_EQ(ffglex::liveTextureBytes(), bytesBefore);
    stop(warm);
    EXPECT_EQ(ffglex::TargetPool::size(), 0u);
}

TEST_F(Pipeline, RevealFieldReadsZeroMotionWhileNoMotionHistoryExists)
{
    // Motion is off, so no history target exists; the sampler must not fall back to the input.
    ProbeEffect effect("void main() { fragColor = vec4(texture(revealField, fxUV0).rgb, 1.0); }");
    const auto px = render(effect, 8, 8);
    // Alpha is written as 1, so only the RGB from revealField is tested. It must be zero, not the
    // input ramp.
    EXPECT_TRUE(allPixels(px, 0, 0, 0, 255));
}

TEST_F(Pipeline, LargeOutputsTakeTheInertiaLowPassFromTheInertiaField)
{
    struct Case {
        int w, h;
        uint8_t expected;
    };
    // 2001 x 2000 is 4,002,000 pixels, above 4,000,000, so fxInertiaPre is 1 and red reads 255.
    // 2000 x 2000 is exactly 4,000,000, which is not above, so red reads 0.
    const Case cases[] = {{2001, 2000, 255}, {2000, 2000, 0}};
    for (const Case& c : cases) {
        ProbeEffect effect("void main() { fragColor = vec4(fxInertiaPre, 0.0, 0.0, 1.0); }");
        effect.setRenderScale(kFull);
        const auto px = render(effect, c.w, c.h);
        EXPECT_EQ(px[0], c.expected) << c.w << "x" << c.h;
    }
}

TEST_F(Pipeline, ExtensionHooksRunEveryFrameInTheirPlaces)
{
    struct HookedEffect : ProbeEffect {
        HookedEffect() : ProbeEffect("void main() { fragColor = vec4(1.0); }") {}
        // The base hook runs first, and then the viewport must be the 8 x 8 host viewport again.
        void AfterAnalysis() override
        {
            FXBase::AfterAnalysis();
            log += 'a';
            GLint vp[4];
            glGetIntegerv(GL_VIEWPORT, vp);
            // Combined with &&, so a miss on any frame stays recorded.
            viewportRestored = viewportRestored && vp[2] == 8 && vp[3] == 8;
        }
        void BeforeMainDraw() override
        {
            log += 'b';
            GLint program = 0;
            glGetIntegerv(GL_CURRENT_PROGRAM, &program);
            mainProgramBound = mainProgramBound && static_cast<GLuint>(program) == GetMainProgram();
        }
        void AfterMainDraw() override { log += 'c'; }
        std::string log;
        bool viewportRestored = true, mainProgramBound = true;
    } effect;
    render(effect, 8, 8, 3);
    // One a, b, c per frame, in that order, for three frames.
    EXPECT_EQ(effect.log, "abcabcabc");
    EXPECT_TRUE(effect.viewportRestored);
    EXPECT_TRUE(effect.mainProgramBound);
}

TEST_F(Pipeline, AnInstanceWhoseProgramDoesNotBuildFailsToInitialiseAndLeavesNothing)
{
    ProbeEffect effect("void main() { this is not glsl }");
    FFGLViewportStruct viewport{0, 0, 8, 8};
    testing::internal::CaptureStdout();
    EXPECT_EQ(effect.InitGL(&viewport), ffgl::FF_FAIL);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Fragment Shader error: "), std::string::npos);
    EXPECT_TRUE(ffglex::liveGLObjects().allZero());
    EXPECT_EQ(ffglex::ProgramCache::entryCount(), 0u);
}

TEST_F(Pipeline, BeatClockBpmAndBarPhaseReachTheProgramEveryFrame)
{
    // A quarter of the bars elapsed, bpm / 200 and the bar phase, one per channel.
    ProbeEffect effect("void main() { fragColor = vec4(beatClock * 0.25, bpm / 200.0, phase, 1.0); }");
    struct Beat {
        float bpm, phase, beatClock;
    } beats[] = {
        {120.f, 0.7f, 0.7f}, {128.f, 0.9f, 0.9f}, {128.f, 0.1f, 1.1f},  // the phase wraps: a bar is counted
        {90.f, 0.6f, 1.6f},  {90.f, 0.3f, 1.3f},                        // a small step back counts nothing
        {174.f, 0.9f, 1.9f}, {174.f, 0.05f, 2.05f},
    };
    // The beat is set before each frame, so frame i draws with beats[i].
    const auto pictures = renderFrames(effect, 4, 4, static_cast<int>(std::size(beats)),
                                       [&](int i) { effect.SetBeatInfo(beats[i].bpm, beats[i].phase); });
    const float step = 1.0f / 255.0f;
    for (size_t i = 0; i < std::size(beats); ++i) {
        const Beat& b = beats[i];
        SCOPED_TRACE(testing::Message() << "bpm " << b.bpm << ", phase " << b.phase);
        // Each channel holds one 8-bit step, so the tolerance is half a step scaled by the
        // channel's factor plus slack. For beatClock 1.1 the shader writes 0.275, stored as 70,
        // and 70 / 255 * 4 is about 1.098, within 0.0088.
        EXPECT_NEAR(pictures[i][0] * step * 4.0f, b.beatClock, 4.0f * 0.5f * step + 1e-3f);
        EXPECT_NEAR(pictures[i][1] * step * 200.0f, b.bpm, 200.0f * 0.5f * step + 1e-2f);
        EXPECT_NEAR(pictures[i][2] * step, b.phase, 0.5f * step + 1e-4f);
    }
}
