/*
 * Creates and frees the block's ping-pong targets: two slots, each with four kPieces x 1 float
 * state stages, an atlas and a framebuffer that writes the four stages at once.
 */
#include "debris/DebrisTargets.h"

namespace debris {

// Slot 0 of every stage and of the atlas, then slot 1.
bool DebrisTargets::createSlot(int slot)
{
    for (auto& stage : state_)
        if (!stage[slot].create(kPieces, 1, GL_RGBA32F))
            return false;
    return atlas_[slot].create(kAtlasWidth, kAtlasHeight, GL_RGBA8);
}

bool DebrisTargets::create()
{
    // Releasing first lets create be called again without leaving older objects behind.
    release();
    // A failure in either slot releases everything, so no half-made set remains.
    if (!createSlot(0) || !createSlot(1)) {
        release();
        return false;
    }
    // Both slots start cleared before their framebuffers are made.
    for (int slot = 0; slot < 2; ++slot) {
        for (auto& stage : state_)
            stage[slot].clear();
        atlas_[slot].clear();
        if (!outputs_[slot].create({&state_[0][slot], &state_[1][slot], &state_[2][slot], &state_[3][slot]})) {
            release();
            return false;
        }
    }
    return true;
}

void DebrisTargets::release()
{
    // The framebuffers are freed before the targets attached to them.
    for (ffglex::MultiTargetFramebuffer& outputs : outputs_)
        outputs.release();
    for (auto& stage : state_)
        for (ffglex::RenderTarget& target : stage)
            target.release();
    for (ffglex::RenderTarget& target : atlas_)
        target.release();
}

}  // namespace debris
