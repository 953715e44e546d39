// The diagnostics inside the frame pipeline on real GL: timer and timestamp queries made through
// the GL object counts and freed with the instance, the eight groups of every frame in order, the
// viewport and render scale the log reports, and a host's own running time-elapsed query left
// alone. The clock, switch and files are the test's; the GPU figures of llvmpipe mean nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "PipelineTestSupport.h"
#include "fx/FXBase.h"
#include "gpu/GLObjectCounts.h"
#include "support/DiagFakes.h"
#include "support/GLTestSupport.h"

using namespace zdtest;

namespace {

constexpr float kHalfScale = 3.0f;  // Render_Scale option "50%"
constexpr const char* kFolder = "/docs/VekFX/";

class MeasuredEffect : public FXBase {
public:
    explicit MeasuredEffect(const diag::Wiring& wiring)
    {
        SetupFX("void main() { fragColor = texture(inputTexture, i_uv * maxUV); }", 0, 0, 2);
        diagnostics_ = diag::InstanceDiagnostics(wiring);
    }
    void setRenderScale(float option)
    {
        for (unsigned i = 0; i < GetNumParams(); ++i)
            if (GetParamRecord(i)->name == "Render_Scale")
                SetFloatParameter(i, option);
    }
    const diag::PerfLog& perfLog() const { return diagnostics_.perfLog(); }
};

// Pass timing's queries with triangles for time: each group's query counts the triangles drawn
// while it runs (real GL queries of another kind), and a result of n triangles reads as n ms.
class TriangleQueries final : public diag::GpuQueries {
public:
    GLuint make() override { return ffglex::genQuery(); }
    void destroy(GLuint& name) override { ffglex::deleteQuery(name); }
    void stamp(GLuint) override {}
    void beginElapsed(GLuint name) override { glBeginQuery(GL_PRIMITIVES_GENERATED, name); }
    void endElapsed() override { glEndQuery(GL_PRIMITIVES_GENERATED); }
    bool elapsedRunning() override
    {
        GLint active = 0;
        glGetQueryiv(GL_PRIMITIVES_GENERATED, GL_CURRENT_QUERY, &active);
        return active != 0;
    }
    bool ready(GLuint name) override
    {
        GLuint available = GL_FALSE;
        glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
        return available != GL_FALSE;
    }
    uint64_t result(GLuint name) override
    {
        GLuint64 triangles = 0;
        glGetQueryObjectui64v(name, GL_QUERY_RESULT, &triangles);
        return triangles * 1000000;
    }
};

// The per-group averages of a "passes ms:" line, in group order.
std::vector<double> groupAverages(const std::string& line)
{
    std::vector<double> v(diag::kGroupCount);
    std::sscanf(line.c_str(), "passes ms: stab %lf fields %lf hist %lf pre %lf state %lf main %lf blit %lf debris %lf",
                &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    return v;
}

class Diagnostics : public testing::Test {
protected:
    void SetUp() override
    {
        ZD_REQUIRE_GL();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        world.services.candidates = {kFolder};
        world.services.environment = {"FX_PERF"};
    }
    void TearDown() override { EXPECT_TRUE(ffglex::liveGLObjects().allZero()) << "GL objects left behind"; }

    // Renders frames into a 64 x 48 host target through a 40 x 30 viewport, the test's clock
    // advancing by `step` seconds a frame and the GPU finishing each frame before the next.
    void render(MeasuredEffect& effect, int frames, double step)
    {
        for (int i = 0; i < frames; ++i) {
            ASSERT_EQ(processInto(effect, input, target, 4, 2, 40, 30), ffgl::FF_SUCCESS);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << i;
            glFinish();
            world.services.now += step;
        }
    }

    void start(MeasuredEffect& effect)
    {
        FFGLViewportStruct viewport{0, 0, 40, 30};
        ASSERT_EQ(effect.InitGL(&viewport), ffgl::FF_SUCCESS);
        target.create(64, 48);
        input.create(rampImage(8, 8), 8, 8);
    }

    void finish(MeasuredEffect& effect)
    {
        effect.DeInitGL();
        input.release();
        target.release();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    FakeDiagnosticsWorld world;
    HostTarget target;
    HostInput input;
};

}  // namespace

TEST_F(Diagnostics, RealQueriesAreCountedReadWhenReadyAndFreedWithTheInstance)
{
    diag::Wiring wiring = world.wiring();
    wiring.queries = &diag::glQueries();
    MeasuredEffect effect(wiring);
    effect.setRenderScale(kHalfScale);
    start(effect);
    render(effect, 31, 0.2);  // 6 s: one window of the log, one line of pass timing

    EXPECT_EQ(ffglex::liveGLObjects().queries, 8 + 32) << "four timestamp pairs, four sets of eight groups";
    EXPECT_GT(effect.perfLog().window().gpuCount, 0) << "finished frames are harvested";
    const auto lines = world.services.lines(std::string(kFolder) + "perf.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Rudo ZedoDovo        40x30    scale  50%"), std::string::npos) << lines[0];
    const std::regex passLine(
        "passes ms: stab [0-9.]+ fields [0-9.]+ hist [0-9.]+ pre [0-9.]+ state [0-9.]+ main [0-9.]+ blit [0-9.]+ debris [0-9.]+\n");
    EXPECT_TRUE(std::regex_match(world.services.standardError, passLine)) << world.services.standardError;

    finish(effect);
    EXPECT_EQ(ffglex::liveGLObjects().queries, 0);
}

TEST_F(Diagnostics, EveryFrameBeginsTheEightGroupsOnceInFrameOrder)
{
    world.services.environment.clear();
    for (float scale : {1.0f, kHalfScale}) {
        SCOPED_TRACE(scale);
        FakeDiagnosticsWorld fresh;
        MeasuredEffect effect(fresh.wiring());
        effect.setRenderScale(scale);
        start(effect);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(processInto(effect, input, target), ffgl::FF_SUCCESS);
            EXPECT_FALSE(fresh.gpu.running()) << "the last group ends with the frame";
            fresh.gpu.complete();
        }
        // Names are made set by set, group by group: each frame's are one set's, ascending.
        const auto& begun = fresh.gpu.elapsedBegun;
        ASSERT_EQ(begun.size(), 3u * diag::kGroupCount);
        for (size_t f = 0; f < 3; ++f)
            for (size_t g = 0; g < diag::kGroupCount; ++g)
                EXPECT_EQ(begun[f * diag::kGroupCount + g], begun[f * diag::kGroupCount] + g) << "frame " << f;
        EXPECT_EQ(fresh.gpu.misuses, 0);
        finish(effect);
        EXPECT_EQ(fresh.gpu.liveQueries(), 0u);
    }
}

TEST_F(Diagnostics, AHostsRunningTimeElapsedQueryIsLeftAlone)
{
    diag::Wiring wiring = world.wiring();
    wiring.queries = &diag::glQueries();
    MeasuredEffect effect(wiring);
    start(effect);
    GLuint hostQuery = 0;
    glGenQueries(1, &hostQuery);
    glBeginQuery(GL_TIME_ELAPSED, hostQuery);
    render(effect, 3, 0.02);
    GLint running = 0;
    glGetQueryiv(GL_TIME_ELAPSED, GL_CURRENT_QUERY, &running);
    EXPECT_EQ(static_cast<GLuint>(running), hostQuery);
    glEndQuery(GL_TIME_ELAPSED);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glDeleteQueries(1, &hostQuery);
    finish(effect);
}

// The clean copy of a float input is a full-size pass of its own: its two triangles are counted
// with the stabilisation stage, and every other group draws what it draws for an 8-bit input.
TEST_F(Diagnostics, TheCleanCopyOfAFloatInputIsTimedWithTheStabilisationStage)
{
    world.services.environment.clear();
    TriangleQueries triangles;
    std::vector<double> perInput[2];
    for (int floatInput = 0; floatInput < 2; ++floatInput) {
        FakeDiagnosticsWorld fresh;
        diag::Wiring wiring = fresh.wiring();
        wiring.queries = &triangles;
        MeasuredEffect effect(wiring);
        start(effect);
        if (floatInput) {
            const std::vector<float> texels(8 * 8 * 4, 0.5f);
            glBindTexture(GL_TEXTURE_2D, input.record.Handle);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 8, 8, 0, GL_RGBA, GL_FLOAT, texels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        for (int i = 0; i < diag::kFramesPerLine; ++i) {
            ASSERT_EQ(processInto(effect, input, target), ffgl::FF_SUCCESS);
            glFinish();
        }
        perInput[floatInput] = groupAverages(fresh.services.standardError);
        finish(effect);
    }
    const std::vector<double>& bytes = perInput[0];
    const std::vector<double>& floats = perInput[1];
    EXPECT_GT(bytes[1], 0.0) << "the fields draw: " << world.services.standardError;
    for (int g = 0; g < diag::kGroupCount; ++g)
        EXPECT_NEAR(floats[g] - bytes[g], g == 0 ? 2.0 : 0.0, 0.2) << "group " << g;
}
