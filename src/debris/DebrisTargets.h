#pragma once
// The debris block's own targets: the piece state (four stages, each a ping-pong pair of 96 x 1
// RGBA32F textures, one texel per piece) and the atlas pair (384 x 256 RGBA8, a 32 x 32 tile per
// piece), plus the framebuffers through which one draw writes all four next stages.
#include "gpu/MultiTargetFramebuffer.h"
#include "gpu/RenderTarget.h"

namespace debris {

constexpr int kPieces = 96;
constexpr int kStages = 4;
constexpr int kAtlasColumns = 12;
constexpr int kAtlasRows = 8;
constexpr int kTileTexels = 32;
constexpr int kAtlasWidth = kAtlasColumns * kTileTexels;
constexpr int kAtlasHeight = kAtlasRows * kTileTexels;

class DebrisTargets {
public:
    // Creates every target (cleared to zero, so every piece starts dead) and the stage outputs;
    // all or nothing.
    bool create();
    void release();
    bool exists() const { return outputs_[0].exists() && outputs_[1].exists(); }

    const ffglex::RenderTarget& state(int stage, int slot) const { return state_[stage][slot]; }
    const ffglex::RenderTarget& currentState(int stage) const { return state_[stage][index_]; }
    const ffglex::RenderTarget& nextState(int stage) const { return state_[stage][1 - index_]; }
    const ffglex::RenderTarget& currentAtlas() const { return atlas_[index_]; }
    const ffglex::RenderTarget& nextAtlas() const { return atlas_[1 - index_]; }
    // Writes the next state of stages 0..3 through outputs 0..3.
    const ffglex::MultiTargetFramebuffer& nextStateOutputs() const { return outputs_[1 - index_]; }

    // Which member of each pair holds the current state; kept across release.
    int index() const { return index_; }
    void flip() { index_ = 1 - index_; }

private:
    bool createSlot(int slot);

    ffglex::RenderTarget state_[kStages][2];
    ffglex::RenderTarget atlas_[2];
    ffglex::MultiTargetFramebuffer outputs_[2];
    int index_ = 0;
};

}  // namespace debris
