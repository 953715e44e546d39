/*
 * Helpers behind the debris GL tests. The hash copies repeat the simulation's hash in float
 * arithmetic, so a test can predict which pieces spawn and where. SceneFields::paint samples a
 * function at every texel centre and uploads the mask, physics and motion fields.
 * DebrisTest::SetUp creates those fields and hands their textures to the inputs before any test
 * runs. Each frame then moves and repaints a painted body, enables the block with the host
 * framebuffer bound, and runs either the full block or just the simulation and atlas.
 */
#include "DebrisTestSupport.h"

#include <algorithm>
#include <cmath>

#include "debris/DebrisSimulation.h"
#include "ffgl/Dispatch.h"

namespace debristest {
namespace {

// The same 16:9 shape as the 64x36 effect target, so uv maps the same way onto both.
constexpr int kFieldWidth = 96, kFieldHeight = 54;

float fractf(float x) { return x - std::floor(x); }

// A function-local static, because the callback is a captureless lambda and can only reach shared
// storage.
std::vector<std::string>& loggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

HostLogCapture::HostLogCapture()
{
    // Lines from an earlier capture would otherwise count toward this one's lines().
    loggedLines().clear();
    ffgl::setLogCallback([](const char* line) { loggedLines().push_back(line); });
}

HostLogCapture::~HostLogCapture() { ffgl::setLogCallback(nullptr); }

const std::vector<std::string>& HostLogCapture::lines() const { return loggedLines(); }

// Concatenates the stages in stage order, so the tests can index stage s at s x kPieces x 4
// floats.
std::vector<float> stateValues(const debris::DebrisTargets& targets)
{
    std::vector<float> all;
    for (int stage = 0; stage < debris::kStages; ++stage) {
        const std::vector<float> v = gputest::readTarget(targets.currentState(stage));
        all.insert(all.end(), v.begin(), v.end());
    }
    return all;
}

float h21Mix(float px, float py)
{
    const float d = px * (px + 45.32f) + py * (py + 45.32f);
    px += d;
    py += d;
    return fractf(px * py);
}

float h21(float x, float y) { return h21Mix(fractf(x * 123.34f), fractf(y * 456.21f)); }

// The same mix as h21, but y is the clock's precomputed seed fraction for `term` instead of a
// fraction derived from y.
float h21WithSeedY(float x, int term, const debris::DebrisClock& clock)
{
    return h21Mix(fractf(x * 123.34f), clock.seedFractions()[static_cast<size_t>(term)]);
}

FieldSample bodySample(const Body& body, float aspect, float u, float v)
{
    // Signed distance to the outline in frame heights, with u scaled by the aspect; negative
    // inside the body.
    const float d = std::hypot((u - body.cx) * aspect, v - body.cy) - body.radius;  // frame heights
    FieldSample s;
    s.mask = d < 0 ? 1.0f : 0.0f;
    // The small blur is 0.5 on the outline and reaches 1 at 0.01 inside and 0 at 0.01 outside; the
    // large blur does the same over 0.04.
    s.smallBlur = std::clamp(0.5f - d / 0.02f, 0.0f, 1.0f);
    s.largeBlur = std::clamp(0.5f - d / 0.08f, 0.0f, 1.0f);
    // Velocity and motion cover the whole inside and a band up to 0.1 frame heights outside the
    // outline.
    const bool near = d < 0.1f;
    s.velX = near ? body.vx : 0.0f;
    s.velY = near ? body.vy : 0.0f;
    s.motion = near ? body.motion : 0.0f;
    return s;
}

FieldSample movingOutlineEverywhere(float, float)
{
    FieldSample s;
    s.mask = 1.0f;
    s.smallBlur = s.largeBlur = 0.5f;
    s.velX = 1.0f;
    s.motion = 1.0f;
    return s;
}

bool SceneFields::create(int width, int height)
{
    return mask_.create(width, height, GL_RGBA32F) && phys_.create(width, height, GL_RGBA32F) &&
           motion_.create(width, height, GL_RGBA32F);
}

void SceneFields::paint(const std::function<FieldSample(float u, float v)>& at)
{
    const int w = mask_.width(), h = mask_.height();
    std::vector<float> mask, phys, motion;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples are taken at texel centres, for example u = 0.5/96 for the first column.
            const FieldSample s = at((x + 0.5f) / w, (y + 0.5f) / h);
            mask.insert(mask.end(), {s.mask, s.smallBlur, s.largeBlur, s.luma});
            // Stored divided by 1.6, because the consumers multiply by 1.6 again and FieldSample
            // holds velocities in uv/s.
            phys.insert(phys.end(), {s.velX / 1.6f, s.velY / 1.6f, 0.0f, 0.0f});
            motion.insert(motion.end(), {s.motion, s.motion, 0.0f, 0.0f});
        }
    const std::pair<const ffglex::RenderTarget*, const std::vector<float>*> uploads[] = {
        {&mask_, &mask}, {&phys_, &phys}, {&motion_, &motion}};
    for (const auto& [target, data] : uploads) {
        ffglex::Scoped2DTextureBinding bind(target->texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_FLOAT, data->data());
    }
}

void SceneFields::release()
{
    mask_.release();
    phys_.release();
    motion_.release();
}

void DebrisTest::SetUp()
{
    gputest::GpuTest::SetUp();
    // A skipped or failed base setup leaves no GL context, so nothing here may run.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(fields_.create(kFieldWidth, kFieldHeight));
    ASSERT_TRUE(host_.create(kWidth, kHeight, GL_RGBA8));
    // Tests start from empty fields: no body, so nothing to spawn from until a test paints one.
    paint([](float, float) { return FieldSample{}; });
    in_.maskField = fields_.mask();
    in_.physField = fields_.phys();
    in_.motionField = fields_.motion();
    in_.viewport[2] = kWidth;
    in_.viewport[3] = kHeight;
}

void DebrisTest::TearDown()
{
    block_.release();
    fields_.release();
    host_.release();
    gputest::GpuTest::TearDown();
}

void DebrisTest::start(int preset, float amount)
{
    setMaterial(preset);
    in_.amount = amount;
    ASSERT_TRUE(block_.enable(in_, kWidth, kHeight));
    fillEffect(0.5f, 0.5f, 0.5f, 1.0f);
}

void DebrisTest::paintBody(const Body& body)
{
    body_ = body;
    bodyPainted_ = true;
    // The lambda reads the member body_, which frame() has just updated, not a copy of the
    // argument.
    fields_.paint([&](float u, float v) { return bodySample(body_, kAspect, u, v); });
}

void DebrisTest::fillEffect(float r, float g, float b, float a)
{
    const GLfloat colour[4] = {r, g, b, a};
    // Needs an enabled block, since effectTarget() only exists after enable.
    ffglex::ScopedFramebufferBinding bind(block_.effectTarget()->framebuffer());
    glClearBufferfv(GL_COLOR, 0, colour);
}

void DebrisTest::frame(bool render)
{
    // The body bounces between 0.3 and 0.7 in u and between 0.35 and 0.65 in v. A velocity flips
    // only while it points outward, so a body past a bound is not flipped back and forth on every
    // frame.
    if (bodyPainted_) {
        // Back and forth across the middle of the frame.
        body_.cx += body_.vx * in_.dt;
        body_.cy += body_.vy * in_.dt;
        if ((body_.cx < 0.3f && body_.vx < 0) || (body_.cx > 0.7f && body_.vx > 0))
            body_.vx = -body_.vx;
        if ((body_.cy < 0.35f && body_.vy < 0) || (body_.cy > 0.65f && body_.vy > 0))
            body_.vy = -body_.vy;
        paintBody(body_);
    }
    // Bound before enable, so the full block draws into the host target that hostPixels reads.
    ffglex::ScopedFramebufferBinding bind(host_.framebuffer());
    ASSERT_TRUE(block_.enable(in_, kWidth, kHeight));
    if (render) {
        block_.simulateAndDraw(in_, quad_);
    } else {
        // simulate takes the inputs after sanitising, while simulateAndDraw takes the raw inputs.
        block_.simulate(debris::sanitised(in_), quad_);
        block_.cutAtlas(quad_);
    }
}

}  // namespace debristest
