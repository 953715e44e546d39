/*
 * Converts the piece state between the four RGBA32F stage textures and plain PieceState records.
 * Reading reads each stage's 96 texels back, then scatters each texel's four channels into the
 * fields that kLayout names for that stage. Writing gathers the same fields into a zeroed buffer
 * and uploads it into the current member of each pair. livePieces counts the records whose life is
 * positive.
 */
#include "debris/PieceState.h"

#include <algorithm>

#include "gpu/ScopedBindings.h"

namespace debris {
namespace {

// The record's fields in state-layout order: stage s holds fields 4s .. 4s + 3.
constexpr float PieceState::*kLayout[16] = {
    &PieceState::px,   &PieceState::py,      &PieceState::vx,    &PieceState::vy,
    &PieceState::life, &PieceState::grav,    &PieceState::ang,   &PieceState::spin,
    &PieceState::size, &PieceState::sd,      &PieceState::spawned, &PieceState::lifeS,
    &PieceState::z,    &PieceState::vz,      &PieceState::tilt,  &PieceState::tspd,
};

std::vector<float> readStage(const ffglex::RenderTarget& target)
{
    std::vector<float> values(static_cast<size_t>(kPieces) * 4);
    ffglex::ScopedFramebufferBinding bind(target.framebuffer());
    glReadPixels(0, 0, kPieces, 1, GL_RGBA, GL_FLOAT, values.data());
    return values;
}

}  // namespace

PieceStates readPieces(const DebrisTargets& targets, bool next)
{
    PieceStates pieces(kPieces);
    for (int stage = 0; stage < kStages; ++stage) {
        // Channel c of texel i in stage s lands in field kLayout[4s + c]. For example, texel 5's
        // blue channel of stage 1 (v[22]) becomes pieces[5].ang.
        const std::vector<float> v = readStage(next ? targets.nextState(stage) : targets.currentState(stage));
        for (size_t i = 0; i < pieces.size(); ++i)
            for (int c = 0; c < 4; ++c)
                pieces[i].*kLayout[stage * 4 + c] = v[i * 4 + c];
    }
    return pieces;
}

void writePieces(const DebrisTargets& targets, const PieceStates& pieces)
{
    for (int stage = 0; stage < kStages; ++stage) {
        // The buffer is zero-filled, so slots with no record get life 0 and are dead. Records past
        // the 96th are ignored through the min bound.
        std::vector<float> v(static_cast<size_t>(kPieces) * 4, 0.0f);
        for (size_t i = 0; i < std::min(pieces.size(), static_cast<size_t>(kPieces)); ++i)
            for (int c = 0; c < 4; ++c)
                v[i * 4 + c] = pieces[i].*kLayout[stage * 4 + c];
        // Uploads into the current member, so the next simulation step reads this state; the next
        // member is left untouched.
        ffglex::Scoped2DTextureBinding bind(targets.currentState(stage).texture());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPieces, 1, GL_RGBA, GL_FLOAT, v.data());
    }
}

int livePieces(const PieceStates& pieces)
{
    // Only life above zero counts, so zero or negative life is dead, as every piece is in the
    // zero-cleared targets.
    return static_cast<int>(std::count_if(pieces.begin(), pieces.end(), [](const PieceState& p) { return p.life > 0; }));
}

}  // namespace debris
