#pragma once
// Shared by the debris GL tests: the debris block driven on its own, on synthetic analysis fields
// (a body painted as mask, blurs, velocity and motion), with its piece state read and written as
// plain records.
#include <functional>
#include <string>
#include <vector>

#include "GpuTestSupport.h"
#include "debris/DebrisBlock.h"
#include "debris/PieceState.h"

namespace debristest {

// The render text with a line that does not compile wherever the preprocessor condition holds
// (e.g. for one variant's shape).
inline std::string failingRenderWhen(const std::string& render, const char* condition)
{
    const size_t afterVersion = render.find('\n') + 1;
    return render.substr(0, afterVersion) + "#if " + condition + "\nnot a shader\n#endif\n" + render.substr(afterVersion);
}
// Gas Fire's shape.
constexpr const char* kGasFireShape = "defined(FX_DEBRIS_SHAPE) && FX_DEBRIS_SHAPE == 4";

using Piece = debris::PieceState;
using Pieces = debris::PieceStates;
using debris::livePieces;
using debris::readPieces;
using debris::writePieces;

// Every value of every piece, in layout order (for exact comparisons).
std::vector<float> stateValues(const debris::DebrisTargets& targets);

// The simulation's hash, in float arithmetic: h21Mix of the first step's fractions, and h21((x, term))
// for a seed term of the clock (debris::kSeedTerms, in the order of the clock's table).
float h21Mix(float fx, float fy);
float h21(float x, float y);
float h21WithSeedY(float x, int term, const debris::DebrisClock& clock);
constexpr int kSeedY = 2, kSeed11Y = 3, kSeed17Plus3Y = 4;

// What the analysis fields hold at one place.
struct FieldSample {
    float mask = 0, smallBlur = 0, largeBlur = 0, luma = 0;
    float velX = 0, velY = 0;  // body velocity in uv/s, before the consumers' x1.6
    float motion = 0;
};

// A round body of `radius` (frame heights) centred at (cx, cy) in uv, moving at (vx, vy) uv/s:
// mask inside, blurs that cross 0.5 on its outline, velocity and motion on and around it.
struct Body {
    float cx = 0.5f, cy = 0.5f, radius = 0.2f, vx = 0, vy = 0;
    float motion = 1.0f;  // what the motion trail shows on and around it
};
FieldSample bodySample(const Body& body, float aspect, float u, float v);
// Everywhere an outline that moves fast: every spawn candidate passes.
FieldSample movingOutlineEverywhere(float u, float v);

// The mask, physics and motion fields, RGBA32F with linear filtering as the real ones.
class SceneFields {
public:
    bool create(int width, int height);
    void paint(const std::function<FieldSample(float u, float v)>& at);
    void release();
    GLuint mask() const { return mask_.texture(); }
    GLuint phys() const { return phys_.texture(); }
    GLuint motion() const { return motion_.texture(); }

private:
    ffglex::RenderTarget mask_, phys_, motion_;
};

// The lines the plugin sends to the host's log callback while it lives.
class HostLogCapture {
public:
    HostLogCapture();
    ~HostLogCapture();
    HostLogCapture(const HostLogCapture&) = delete;
    HostLogCapture& operator=(const HostLogCapture&) = delete;
    const std::vector<std::string>& lines() const;
};

class DebrisTest : public gputest::GpuTest {
protected:
    static constexpr int kWidth = 64, kHeight = 36;  // effect target and host viewport
    static constexpr float kAspect = float(kWidth) / kHeight;

    void SetUp() override;
    void TearDown() override;

    // Prepares the block with material preset `preset` and Debris `amount`; the effect target
    // is filled with opaque grey.
    void start(int preset, float amount = 1.0f);
    // The same after releasing the block: every piece dead again.
    void restart(int preset, float amount = 1.0f)
    {
        block_.release();
        start(preset, amount);
    }
    void setMaterial(int preset) { in_.material = &debris::preset(preset); }
    void paintBody(const Body& body);
    void paint(const std::function<FieldSample(float u, float v)>& at) { fields_.paint(at); }
    void fillEffect(float r, float g, float b, float a);
    // One debris frame: a painted body first moves on by its velocity, back and forth across the
    // middle of the frame; then the simulation and the atlas pass run (step) or the whole block,
    // drawing into the host target (stepAndRender).
    void step() { frame(false); }
    void stepAndRender() { frame(true); }
    void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }
    Pieces pieces() const { return readPieces(block_.targets()); }
    std::vector<float> hostPixels() const { return gputest::readTarget(host_); }

    void frame(bool render);

    debris::DebrisBlock block_;
    debris::DebrisInputs in_;
    SceneFields fields_;
    ffglex::RenderTarget host_;
    Body body_;
    bool bodyPainted_ = false;
};

}  // namespace debristest
