#pragma once
// The piece state as plain records, read back from and written into the state textures. For tests,
// benchmarks and diagnostics only: the frame itself never reads the state back.
#include <vector>

#include "debris/DebrisTargets.h"

namespace debris {

// One piece, in the order of the state layout (stage 0 x..w, stage 1 x..w, ...).
struct PieceState {
    float px = 0, py = 0, vx = 0, vy = 0;
    float life = 0, grav = 0, ang = 0, spin = 0;
    float size = 0, sd = 0, spawned = 0, lifeS = 0;
    float z = 0, vz = 0, tilt = 0, tspd = 0;
};
using PieceStates = std::vector<PieceState>;

// The current (or, with next, the other) member of each stage pair; waits for the GPU.
PieceStates readPieces(const DebrisTargets& targets, bool next = false);
// Replaces the current state of all 96 pieces (missing ones are dead).
void writePieces(const DebrisTargets& targets, const PieceStates& pieces);
int livePieces(const PieceStates& pieces);

}  // namespace debris
