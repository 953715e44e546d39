// A host may set a parameter from another thread while the instance renders. The frame that is
// running keeps the value it started with everywhere it reads it (its uniforms and the framework's
// own reads alike); the new value arrives whole with the next frame, while the host reads back
// what it set at once.
#include <gtest/gtest.h>

#include "PipelineTestSupport.h"
#include "ffgl/ffglqs/Effect.h"
#include "support/GLTestSupport.h"

using namespace zdtest;

namespace {

class LatchProbe : public ffglqs::Effect {
public:
    LatchProbe()
    {
        AddParam(ffglqs::ParamRange::Create("Level", 0.25f, {0.0f, 1.0f}));
        SetFragmentShader("void main() { fragColor = vec4(Level, Level, Level, 1.0); }");
    }

    // Mid-frame the host sets the level (as from another thread); the frame reads it before and
    // after, and draws with the uniform sent at its start.
    FFResult Render(ProcessOpenGLStruct*) override
    {
        seenBefore = ParamValue("Level", -1.0f);
        SetFloatParameter(0, nextLevel);
        seenAfter = ParamValue("Level", -1.0f);
        hostSees = GetFloatParameter(0);
        quad.draw();
        return ffgl::FF_SUCCESS;
    }

    float nextLevel = 0.0f;
    float seenBefore = 0.0f, seenAfter = 0.0f, hostSees = 0.0f;
};

TEST(ParameterLatch, AValueSetDuringAFrameArrivesWholeWithTheNextFrame)
{
    ZD_REQUIRE_GL();
    LatchProbe probe;
    FFGLViewportStruct viewport{0, 0, 4, 4};
    ASSERT_EQ(probe.InitGL(&viewport), ffgl::FF_SUCCESS);
    HostTarget target;
    HostInput input;
    ASSERT_TRUE(target.create(4, 4) && input.create(rampImage(4, 4), 4, 4));

    const float levels[] = {0.75f, 0.5f, 1.0f};
    float running = 0.25f;
    for (float next : levels) {
        probe.nextLevel = next;
        ASSERT_EQ(processInto(probe, input, target), ffgl::FF_SUCCESS);
        EXPECT_FLOAT_EQ(probe.seenBefore, running);
        EXPECT_FLOAT_EQ(probe.seenAfter, running) << "the frame saw part of a change";
        EXPECT_FLOAT_EQ(probe.hostSees, next) << "the host reads back what it set";
        EXPECT_NEAR(target.read()[0], running * 255.0f, 1.0f) << "the frame drew with its own value";
        running = next;
    }
    probe.DeInitGL();
    input.release();
    target.release();
}

}  // namespace
