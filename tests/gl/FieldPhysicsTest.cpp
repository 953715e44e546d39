/*
 * Tests the physics stage of fields::AnalysisFields through the FieldTest fixture, on a 160 x 90
 * input whose alpha is the mask. The physics texture holds body velocity in x and y and spring
 * displacement in z and w, and the physics velocity texture holds spring velocity and the previous
 * signal. Some tests seed that state with fillTexture after two empty frames, step one frame and
 * compare with values worked out by hand. One steps ReferencePhysics from a copy of the stage's
 * start state each frame, and one recomputes the inertia low-pass on the CPU from the read-back
 * physics field.
 */
#include "FieldTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "fields/FieldPass.h"
#include "fields/TargetPair.h"

namespace fieldtest {
namespace {

constexpr int kImageW = 160, kImageH = 90;  // 3 field texels per pixel
// Must match the field size the stage makes for the 64 x 36 test viewport, because read-back
// textures are indexed and sampled with these dimensions.
constexpr int kFieldW = 480, kFieldH = 270;

// The physics step in its direct form (tests/gl/field_physics_reference.glsl): two draws of one
// program, each reading the flow signal five times per window position. It steps from a copy of
// the state the stage starts its frame from, so both compute from identical inputs.
class ReferencePhysics {
public:
    // Reads the reference shader from the source tree; an unreadable file leaves the text empty,
    // and an empty fragment text is refused by build, so create then returns false. The && chain
    // stops at the first failure.
    bool create()
    {
        std::ifstream file(ZD_SOURCE_DIR "/tests/gl/field_physics_reference.glsl");
        std::stringstream text;
        text << file.rdbuf();
        return program_.build(glsl::common_vs, text.str()) && targets_.create(kFieldW, kFieldH, GL_RGBA16F, false) &&
               velocityTargets_.create(kFieldW, kFieldH, GL_RGBA16F, false);
    }
    void release()
    {
        program_.release();
        targets_.release();
        velocityTargets_.release();
    }
    // Copies the state the next frame starts from.
    void takeState(GLuint phys, GLuint physVelocity)
    {
        copyTexture(phys, targets_.current());
        copyTexture(physVelocity, velocityTargets_.current());
    }
    // Both draws read the current textures of both pairs, because the pairs flip only after the
    // second draw. So the physics draw (stage 1) does not see the velocity the first draw (stage
    // 0) has just written, and both outputs come from the same start state, as in the stage.
    void step(GLuint maskField, float dt, float warm, float inertia, const ffglex::ScreenQuad& quad)
    {
        draw(velocityTargets_.next(), 0.0f, maskField, dt, warm, inertia, quad);
        draw(targets_.next(), 1.0f, maskField, dt, warm, inertia, quad);
        targets_.flip();
        velocityTargets_.flip();
    }
    GLuint physField() const { return targets_.current().texture(); }
    GLuint physVelocityField() const { return velocityTargets_.current().texture(); }

private:
    // Blits exactly kFieldW x kFieldH texels with nearest filtering, so the source must be at
    // least field-sized. A temporary read framebuffer holds the source, and the scoped binding
    // leaves the target's framebuffer as the destination and restores the previous bindings on
    // exit.
    static void copyTexture(GLuint source, const ffglex::RenderTarget& target)
    {
        GLuint read = 0;
        glGenFramebuffers(1, &read);
        ffglex::ScopedFramebufferBinding bind(target.framebuffer());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source, 0);
        glBlitFramebuffer(0, 0, kFieldW, kFieldH, 0, 0, kFieldW, kFieldH, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glDeleteFramebuffers(1, &read);
    }
    void draw(const ffglex::RenderTarget& target, float stage, GLuint maskField, float dt, float warm, float inertia,
              const ffglex::ScreenQuad& quad)
    {
        // The order of the textures in this list gives units 0, 1 and 2, which the three sampler
        // uniforms below name.
        fields::FieldPass pass(target, program_, {maskField, targets_.current().texture(), velocityTargets_.current().texture()});
        program_.setInt("fieldTex", 0);
        program_.setInt("physTex", 1);
        program_.setInt("physVTex", 2);
        program_.setVec2("fieldTexel", 1.0f / kFieldW, 1.0f / kFieldH);
        program_.setFloat("dt", dt);
        program_.setFloat("warm", warm);
        program_.setFloat("inertia", inertia);
        program_.setFloat("stage", stage);
        quad.draw();
    }

    ffglex::Shader program_;
    // Ping-pong pair: step writes into next and flip makes it current, which is what physField and
    // takeState work with.
    fields::TargetPair targets_;
    fields::TargetPair velocityTargets_;
};

// Largest difference of channels [first, first + 2) between two field textures.
float largestDifference(GLuint a, GLuint b, int first)
{
    // Both textures must have the same size, because one index walks both. first = 0 compares the
    // x and y velocity, and first = 2 compares the z and w pair.
    const std::vector<float> x = readTexture(a), y = readTexture(b);
    float most = 0.0f;
    for (size_t i = 0; i < x.size(); i += 4)
        for (int c = first; c < first + 2; ++c)
            most = std::max(most, std::abs(x[i + c] - y[i + c]));
    return most;
}

class FieldPhysicsTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        // Nothing to set up if the base fixture skipped the test.
        if (IsSkipped())
            return;
        in_.maskSource = 0.0f;  // alpha
        start();
    }
    // Each call replaces the input and runs exactly one frame, so the tests count frames by calls.
    void showDiscs(const std::vector<Disc>& discs)
    {
        setInput(discImage(kImageW, kImageH, discs), kImageW, kImageH);
        frame();
    }
    void showNothing() { showDiscs({}); }
    Texel physAt(int x, int y) const { return readTexel(fields_.physField(), x, y); }
    // Field texel (240, 135), which is image pixel (80, 45) at 3 texels per pixel.
    Texel physAtCentre() const { return physAt(kFieldW / 2, kFieldH / 2); }
    // Sets the state the next frame starts from: physics (body velocity, displacement) and physics
    // velocity (spring velocity, previous signal).
    void seed(const Texel& phys, const Texel& physVelocity)
    {
        // These are the stage's own published textures; the next frame starts from them, so
        // overwriting them sets its start state.
        fillTexture(fields_.physField(), phys);
        fillTexture(fields_.physVelocityField(), physVelocity);
    }
};

TEST_F(FieldPhysicsTest, DiscMovingRightGivesItsBodyPositiveVelocity)
{
    float x = 50.0f;
    for (int f = 0; f < 12; ++f, x += 1.0f)
        showDiscs({{x, 45.0f, 12.0f}});
    // The loop leaves x one past the last disc drawn, so the last centre is pixel 61, field texel
    // 183. One pixel a frame at 60 frames a second over 160 pixels gives 0.375 uv/s.
    const int centre = static_cast<int>(3 * (x - 1.0f));  // moving at 0.375 uv/s; radius 36 texels
    struct Probe {
        const char* name;
        int offset;
        float least;
    };
    // Offsets of 30 texels stay inside the 36-texel radius, on the row through the disc's centre
    // (135 = 3 x 45).
    for (const Probe& probe : {Probe{"leading side", 30, 0.1f}, Probe{"trailing side", -30, 0.02f}}) {
        SCOPED_TRACE(probe.name);
        const Texel p = physAt(centre + probe.offset, kFieldH / 2);
        EXPECT_GT(p[0], probe.least);
        // The motion is purely horizontal, so the y velocity must stay small next to the x
        // velocity.
        EXPECT_LT(std::abs(p[1]), 0.2f * p[0]);
        EXPECT_LT(p[2], 0.0f) << "the displacement lags behind the motion";
    }
    const Texel far = physAt(420, 30);
    EXPECT_LT(std::hypot(far[0], far[1]), 1e-3f);
}

TEST_F(FieldPhysicsTest, StillBodyVelocityDecaysFasterOutsideTheBody)
{
    struct Case {
        const char* name;
        float scope;  // Full Frame puts every texel inside the body
        float ratePerSecond;
    };
    // With scope 1 and no discs shown, the centre texel lies outside any body.
    const Case cases[] = {{"inside", 0.0f, 1.5f}, {"outside", 1.0f, 4.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        in_.scope = c.scope;
        showNothing();
        // Two empty frames first: the reference comparison below warms only from the third frame,
        // so the seeded frame then steps like a warm one.
        showNothing();
        seed({1.0f, -0.5f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
        for (int f = 1; f <= 3; ++f) {
            showNothing();
            // For example, at the inside rate of 1.5 after 3 frames, keep = exp(-0.075), about
            // 0.928. The y velocity must fall by the same factor.
            const float keep = std::exp(-c.ratePerSecond * f / 60.0f);
            EXPECT_NEAR(physAtCentre()[0], keep, 2e-3f) << f;
            EXPECT_NEAR(physAtCentre()[1], -0.5f * keep, 2e-3f) << f;
        }
    }
}

TEST_F(FieldPhysicsTest, SpringReturnsToRestWithOvershoot)
{
    showNothing();
    showNothing();
    seed({0.0f, 0.0f, 0.05f, -0.02f}, {0.0f, 0.0f, 0.0f, 0.0f});
    std::vector<float> swing;
    for (int f = 1; f <= 40; ++f) {
        showNothing();
        const Texel p = physAtCentre();
        swing.push_back(p[2]);
        // The ratio is checked only while the x swing exceeds 0.004, so that near rest, noise does
        // not decide the test.
        if (std::abs(p[2]) > 0.004f)
            EXPECT_NEAR(p[3] / p[2], -0.4f, 0.02f) << "both axes swing alike, frame " << f;
    }
    // A damping ratio of 0.35 at about 1.6 Hz: the first swing past rest reaches about 31% of the
    // start after about a third of a second, the swing back about 10%.
    const auto lowest = std::min_element(swing.begin(), swing.end());
    // Searching from the lowest point on finds the swing back, not an earlier value.
    const auto backAgain = std::max_element(lowest, swing.end());
    // The numbers work out as follows: -0.31 x 0.05 = -0.0155, and the swing back is 0.1 x 0.05 =
    // 0.005. The index plus one is the frame number, about 20 frames, a third of a second at 60
    // frames a second.
    EXPECT_NEAR(*lowest, -0.31f * 0.05f, 0.004f);
    EXPECT_NEAR(lowest - swing.begin() + 1, 20, 5);
    EXPECT_NEAR(*backAgain, 0.1f * 0.05f, 0.002f);
}

TEST_F(FieldPhysicsTest, AccelerationAndDisplacementAreClamped)
{
    struct Case {
        const char* name;
        Texel phys, physVelocity;
        float displacementX, displacementY;
    };
    // Body velocity 4 outside the body decays by exp(-4/60) in a frame: an acceleration of -15.5
    // clamped to -6 drives the spring velocity to 3 * 6 / 60 and the displacement to 0.3 / 60.
    const Case cases[] = {
        {"acceleration", {4.0f, -4.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.005f, -0.005f},
        {"displacement", {0.0f, 0.0f, 0.0f, 0.0f}, {30.0f, -30.0f, 0.0f, 0.0f}, 0.08f, -0.08f},
    };
    // Both expected results assume inertia 1.
    in_.inertia = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showNothing();
        showNothing();
        seed(c.phys, c.physVelocity);
        showNothing();
        EXPECT_NEAR(physAtCentre()[2], c.displacementX, 2e-4f);
        EXPECT_NEAR(physAtCentre()[3], c.displacementY, 2e-4f);
    }
}

TEST_F(FieldPhysicsTest, AgreesWithTheDirectTwoDrawFormFrameByFrame)
{
    ReferencePhysics reference;
    ASSERT_TRUE(reference.create());
    // The positions run 40, 40.2, 40.5, 40.9 and so on, since the speed grows by 0.1 each frame.
    // After the loop, x is one step past the last disc, near 44.4 pixels.
    in_.inertia = 2.0f;
    float x = 40.0f, speed = 0.2f;
    float worstVelocity = 0.0f, worstDisplacement = 0.0f, worstSpring = 0.0f;
    for (int f = 0; f < 8; ++f, x += speed, speed += 0.1f) {
        // The copy is taken before the stage runs, so both step from the same state.
        reference.takeState(fields_.physField(), fields_.physVelocityField());
        // One disc speeding up to the right, one leaving through the bottom edge to the left.
        showDiscs({{x, 50.0f, 14.0f}, {120.0f - 2.0f * f, 4.0f, 10.0f}});
        // Both sides use the stage's frame interval as dt, and warm is 1 only from the third
        // frame.
        reference.step(fields_.maskField(), fields_.frameInterval(), f >= 2 ? 1.0f : 0.0f, in_.inertia, quad_);
        worstVelocity = std::max(worstVelocity, largestDifference(fields_.physField(), reference.physField(), 0));
        worstDisplacement = std::max(worstDisplacement, largestDifference(fields_.physField(), reference.physField(), 2));
        worstSpring = std::max(worstSpring, largestDifference(fields_.physVelocityField(), reference.physVelocityField(), 0));
        // Channels z and w of the physics velocity carry no dynamics, so they must agree exactly,
        // not within a tolerance.
        EXPECT_EQ(largestDifference(fields_.physVelocityField(), reference.physVelocityField(), 2), 0.0f)
            << "the frame's soft mask and luma";
    }
    // Image row 50 is field row 150. About 30 texels ahead of the last centre (3 x 43.5 = 130.5)
    // is still inside the 42-texel radius.
    const Texel moving = physAt(static_cast<int>(3 * x) + 30, 150);
    EXPECT_GT(moving[0], 0.1f) << "the sequence moves the body";
    EXPECT_LT(worstVelocity, 0.005f);
    EXPECT_LT(worstDisplacement, 1e-4f);
    EXPECT_LT(worstSpring, 0.005f);
    reference.release();
}

// The inertia low-pass on the CPU: nine taps on a golden-angle spiral, bilinear with clamped edges.
float bilinear(const std::vector<float>& texels, int channel, float u, float v)
{
    // The half-texel offset puts texel centres on whole numbers. For example, u = 0.5 / 480 gives
    // sx = 0, texel 0 alone. Clamping both uv and indices matches clamp-to-edge sampling.
    const float sx = std::clamp(u, 0.0f, 1.0f) * kFieldW - 0.5f, sy = std::clamp(v, 0.0f, 1.0f) * kFieldH - 0.5f;
    const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
    const float fx = sx - x0, fy = sy - y0;
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, kFieldW - 1);
        y = std::clamp(y, 0, kFieldH - 1);
        // Texels are interleaved RGBA floats, bottom row first, as readTexture returns them.
        return texels[(static_cast<size_t>(y) * kFieldW + x) * 4 + channel];
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

float lowPass(const std::vector<float>& phys, int channel, float u, float v, float aspYX)
{
    // The centre tap has weight 2 and the 8 spiral taps weight 1 each, hence the division by 10.
    float sum = 2.0f * bilinear(phys, channel, u, v);
    for (int k = 1; k <= 8; ++k) {
        // Radii grow as the square root of k/8, reaching 0.04 at k = 8. The x offsets are scaled
        // by aspYX so that the spiral is round in viewport pixels.
        const float a = 2.39996f * k, r = 0.04f * std::sqrt(k / 8.0f);
        sum += bilinear(phys, channel, u + std::cos(a) * r * aspYX, v + std::sin(a) * r);
    }
    return sum / 10.0f;
}

TEST_F(FieldPhysicsTest, InertiaFieldIsTheLowPassOfTheDisplacementWhenAskedFor)
{
    struct Case {
        const char* name;
        bool inertiaPre;
        float inertia;
        bool written;
    };
    const Case cases[] = {
        {"large output", true, 1.0f, true},
        {"per-pixel low-pass in the main pass", false, 1.0f, false},
        {"no inertia", true, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inertiaPre_ = c.inertiaPre;
        in_.inertia = c.inertia;
        showDiscs({{40.0f, 45.0f, 14.0f}});
        showDiscs({{42.0f, 45.0f, 14.0f}});
        for (int f = 0; f < 4; ++f)
            showDiscs({{44.0f + 3.0f * f, 45.0f, 14.0f}});

        const std::vector<float> inertia = readTexture(fields_.inertiaField());
        // Only the case with the inertia computed beforehand and a nonzero inertia expects the
        // target written.
        if (!c.written) {
            // The target comes from the pool in the lane of the mask stage's work, whose values
            // (its wide blur of the discs in b) are still there: the pass, which writes (Dm, 0, 1)
            // everywhere, did not run.
            bool passWrote = true;
            for (size_t i = 0; i < inertia.size(); i += 4)
                passWrote = passWrote && inertia[i + 2] == 0.0f && inertia[i + 3] == 1.0f;
            EXPECT_FALSE(passWrote);
            continue;
        }
        const std::vector<float> phys = readTexture(fields_.physField());
        // The ratio is 36 / 64 = 0.5625.
        const float aspYX = static_cast<float>(kViewportHeight) / kViewportWidth;
        float worst = 0.0f, largest = 0.0f;
        // Samples every 7th column and every 9th row, which keeps the CPU low-pass affordable.
        for (int y = 0; y < kFieldH; y += 9)
            for (int x = 0; x < kFieldW; x += 7) {
                const float u = (x + 0.5f) / kFieldW, v = (y + 0.5f) / kFieldH;
                const size_t i = (static_cast<size_t>(y) * kFieldW + x) * 4;
                worst = std::max({worst, std::abs(inertia[i] - lowPass(phys, 2, u, v, aspYX)),
                                  std::abs(inertia[i + 1] - lowPass(phys, 3, u, v, aspYX))});
                largest = std::max(largest, std::abs(inertia[i]));
                EXPECT_EQ(inertia[i + 2], 0.0f);
                EXPECT_EQ(inertia[i + 3], 1.0f);
            }
        // Without a visible displacement, the agreement check below would pass trivially.
        EXPECT_GT(largest, 1e-3f) << "the body moved the spring";
        EXPECT_LT(worst, 1e-4f);
    }
}

TEST_F(FieldPhysicsTest, NoInertiaTargetWithoutGenericInertia)
{
    // The targets are rebuilt under the new config, since start runs after the release.
    fields_.release();
    config_.genericInertia = false;
    start();
    inertiaPre_ = true;
    showNothing();
    // Asking for the inertia field to be computed beforehand does not bring back the inertia
    // target; the physics field is still made.
    EXPECT_EQ(fields_.inertiaField(), 0u);
    EXPECT_NE(fields_.physField(), 0u);
}

}  // namespace
}  // namespace fieldtest
