#pragma once
// Shared by the debris GL tests: the debris block driven on its own, on synthetic analysis fields
// (a body painted as mask, blurs, velocity and motion), with its piece state read and written as
// plain records.
#include <functional>
#include <vector>

#include "GpuTestSupport.h"
#include "debris/DebrisBlock.h"

namespace debristest {

// One piece, in the order of the state layout (stage 0 x..w, stage 1 x..w, ...).
struct Piece {
    float px = 0, py = 0, vx = 0, vy = 0;
    float life = 0, grav = 0, ang = 0, spin = 0;
    float size = 0, sd = 0, spawned = 0, lifeS = 0;
    float z = 0, vz = 0, tilt = 0, tspd = 0;
};
using Pieces = std::vector<Piece>;

// The current (or, with next, the other) member of each stage pair.
Pieces readPieces(const debris::DebrisTargets& targets, bool next = false);
void writePieces(const debris::DebrisTargets& targets, const Pieces& pieces);
// Every value of every piece, in layout order (for exact comparisons).
std::vector<float> stateValues(const debris::DebrisTargets& targets);
int livePieces(const Pieces& pieces);

// The simulation's hash, in float arithmetic.
float h21(float x, float y);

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

class DebrisTest : public gputest::GpuTest {
protected:
    static constexpr int kWidth = 64, kHeight = 36;  // effect target and host viewport
    static constexpr float kAspect = float(kWidth) / kHeight;

    void SetUp() override;
    void TearDown() override;

    // Prepares the block with material preset `preset` and Debris `amount`; the effect target
    // is filled with opaque grey.
    void start(int preset, float amount = 1.0f);
    void setMaterial(int preset) { in_.material = &debris::preset(preset); }
    void paintBody(const Body& body);
    void paint(const std::function<FieldSample(float u, float v)>& at) { fields_.paint(at); }
    void fillEffect(float r, float g, float b, float a);
    // One debris frame into the host target; a painted body first moves on by its velocity, back
    // and forth across the middle of the frame.
    void step();
    void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }
    Pieces pieces() const { return readPieces(block_.targets()); }

    debris::DebrisBlock block_;
    debris::DebrisInputs in_;
    SceneFields fields_;
    ffglex::RenderTarget host_;
    Body body_;
    bool bodyPainted_ = false;
};

}  // namespace debristest
