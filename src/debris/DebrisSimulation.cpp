/*
 * Binds and runs the simulation program in one draw over the kPieces x 1 state row, and brings a
 * frame's control values into range. drawSimulation gives FieldPass the textures in SimulationUnit
 * order, then setSimulationUniforms points each sampler at the same unit, so the texture list,
 * this enum and the sampler table must change together.
 */
#include "debris/DebrisSimulation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fields/FieldPass.h"

namespace debris {
namespace {

// Texture units of the simulation program.
enum SimulationUnit : int {
    kSimEffect = 0,
    kSimStage0 = 1,
    kSimStage1 = 2,
    kSimStage2 = 3,
    kSimPhysics = 4,
    kSimField = 5,
    kSimMotion = 6,
    // kSimStage3 comes after the fields, not after kSimStage2, and its texture must sit last in
    // drawSimulation's list to match.
    kSimStage3 = 7,
    kSimUnitCount = 8,
};

// NaN gives the fallback and anything else is clamped, infinities included: amount +inf becomes 1
// and amount NaN becomes 0.
float finiteIn(float value, float lo, float hi, float fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, lo, hi);
}

// Element names of the seed's hash fractions (debris_simulation.glsl).
constexpr const char* kSeedFractNames[kSeedTerms] = {"seedFract[0]", "seedFract[1]", "seedFract[2]", "seedFract[3]",
                                                     "seedFract[4]", "seedFract[5]", "seedFract[6]"};

void setSimulationUniforms(ffglex::Shader& program, const DebrisInputs& in, const DebrisClock& clock, float aspect)
{
    const std::pair<const char*, int> samplers[] = {
        {"fxTex", kSimEffect},     {"s0Tex", kSimStage0},    {"s1Tex", kSimStage1},     {"s2Tex", kSimStage2},
        {"physTex", kSimPhysics}, {"fieldTex", kSimField}, {"motionTex", kSimMotion}, {"s3Tex", kSimStage3},
    };
    for (const auto& [name, unit] : samplers)
        program.setInt(name, unit);
    // in.material is read without a check, so it must not be null here.
    const MaterialPreset& m = *in.material;
    // mCollide is the Collide control times the material's own factor: Collide 0.5 with a material
    // collide of 0.8 gives 0.4.
    const std::pair<const char*, float> values[] = {
        {"useMotion", in.motionField ? 1.0f : 0.0f},
        {"dt", in.dt},
        {"amount", in.amount},
        {"inertia", in.inertia},
        {"aspect", aspect},
        {"mG", m.mG},
        {"mTau", m.mTau},
        {"mInherit", m.mInherit},
        {"mPop", m.mPop},
        {"mSpin", m.mSpin},
        {"mLife", m.mLife},
        {"mSizeMin", m.mSizeMin},
        {"mSizeMax", m.mSizeMax},
        {"mSpawn", m.mSpawn},
        {"mDrip", m.mDrip},
        {"mTurb", m.mTurb},
        {"mSizeBy", m.mSizeBy},
        {"mRest", m.mRest},
        {"mFric", m.mFric},
        {"mCollide", in.collide * m.collide},
        {"mFloor", in.ground},
    };
    for (const auto& [name, value] : values)
        program.setFloat(name, value);
    // The clock computes these fractions in double and they are passed instead of the seed, in the
    // order of the program's seedFract[].
    const SeedFractions seed = clock.seedFractions();
    for (int k = 0; k < kSeedTerms; ++k)
        program.setFloat(kSeedFractNames[k], seed[static_cast<size_t>(k)]);
}

}  // namespace

// This reads the current state slots, so it must run before the targets flip. With no motion
// field, the mask field fills the motion unit so that unit still has a texture, and useMotion 0
// keeps the program from using it.
void drawSimulation(ffglex::Shader& program, GLuint framebuffer, const DebrisInputs& in, GLuint effectTexture,
                    const DebrisTargets& state, const DebrisClock& clock, float aspect, const ffglex::ScreenQuad& quad)
{
    // Units in the order of SimulationUnit.
    fields::FieldPass pass(framebuffer, kPieces, 1, program,
                           {effectTexture, state.currentState(0).texture(), state.currentState(1).texture(),
                            state.currentState(2).texture(), in.physField, in.maskField,
                            in.motionField ? in.motionField : in.maskField,  // then not read
                            state.currentState(3).texture()});
    setSimulationUniforms(program, in, clock, aspect);
    quad.draw();
}

DebrisInputs sanitised(const DebrisInputs& in)
{
    DebrisInputs out = in;
    out.amount = finiteIn(in.amount, 0.0f, 1.0f, 0.0f);
    out.collide = finiteIn(in.collide, 0.0f, 1.0f, 1.0f);
    out.ground = finiteIn(in.ground, 0.0f, 1.0f, 1.0f);
    out.inertia = finiteIn(in.inertia, 0.0f, 2.0f, 1.0f);
    // dt stays between 1/240 and 1/15 s, so a 0.2 s hitch becomes about 0.0667 s, and NaN becomes
    // 1/60.
    out.dt = finiteIn(in.dt, 1.0f / 240.0f, 1.0f / 15.0f, 1.0f / 60.0f);
    return out;
}

float effectAspect(int width, int height)
{
    // A height below 1 gives 1.7778 instead of dividing by zero; 1920 x 1080 gives the same value.
    return height < 1 ? 1.7778f : static_cast<float>(width) / static_cast<float>(height);
}

}  // namespace debris
