#pragma once
// The debris block of the frame pipeline: up to 96 pieces that break off the moving body's outline,
// simulated on the GPU and drawn over and behind the effect. The pipeline asks it each frame
// whether it runs (enable: a material, Debris above 0.001 and prepare); the main pass then draws
// into its effect target, and simulateAndDraw advances the pieces and writes the final picture
// into the host's framebuffer. Every GL object is made in prepare (the tile lists on the first
// frame of a viewport size) and freed by release().
#include <initializer_list>
#include <string>

#include "debris/DebrisClock.h"
#include "debris/DebrisInputs.h"
#include "debris/DebrisTargets.h"
#include "debris/RenderPrograms.h"
#include "debris/TileLists.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"
#include "gpu/TargetPool.h"

namespace debris {

// Texts of the block's programs (replaceable, e.g. by tests). Every fragment program but the
// render pass's uses the common vertex shader. The render text is compiled as it is (the general
// program) and once per variant of the materials (withVariant).
struct DebrisProgramTexts {
    std::string simulation;
    std::string renderVertex;
    std::string render;
    std::string atlas;
    std::string look;
    std::string tiles;
    std::string present;
};
DebrisProgramTexts defaultProgramTexts();
// "#version 410 core", the shared debris functions, then the parts.
std::string debrisProgramText(std::initializer_list<const char*> parts);

class DebrisBlock {
public:
    DebrisBlock() : texts(defaultProgramTexts()) {}
    DebrisBlock(const DebrisBlock&) = delete;
    DebrisBlock& operator=(const DebrisBlock&) = delete;

    // The enable decision: true when debris runs this frame with an effect target of w x h. A frame
    // that does not run leaves every piece as it is.
    bool enable(const DebrisInputs& in, int width, int height);
    // From here on the programs are built by `queue`, in the frames of its owner, instead of all at
    // once on the first debris frame: the first frame that wants debris queues them (the current
    // material's first), and debris runs from the frame on which every program it draws with has
    // been built and drawn in (the effect alone meanwhile). `quad` is the owner's, for the draw-ins.
    // Until release().
    void useBuildQueue(ffglex::BuildQueue& queue, const ffglex::ScreenQuad& quad);
    // Makes the programs (once; a failure is remembered until release), the pooled effect target
    // of w x h and, once, the state and atlas targets.
    bool prepare(int width, int height);
    // Where the main pass draws while debris runs; null before a successful prepare.
    ffglex::RenderTarget* effectTarget() { return effectSlot_ ? &effectSlot_->target : nullptr; }

    // After the main pass: advances the pieces and draws the effect with them into the framebuffer
    // bound on entry, in the host viewport of `in`. These are its passes, in order:
    void simulateAndDraw(const DebrisInputs& in, const ffglex::ScreenQuad& quad);
    void simulate(const DebrisInputs& in, const ffglex::ScreenQuad& quad);  // advances the clock too
    void cutAtlas(const ffglex::ScreenQuad& quad);  // the new state's newborn pieces; then the flip
    bool listTiles(const DebrisInputs& in, const ffglex::ScreenQuad& quad);  // the pieces' looks, then the lists
    void render(const DebrisInputs& in, bool tilesListed, const ffglex::ScreenQuad& quad);

    // Frees every GL object and forgets a compile failure; the clock and the ping-pong index stay.
    void release();

    // Inspection (tests, diagnostics).
    const DebrisTargets& targets() const { return targets_; }
    const TileLists& tileLists() const { return tiles_; }
    const RenderPrograms& renderPrograms() const { return renderPrograms_; }
    RenderPrograms& renderPrograms() { return renderPrograms_; }
    const DebrisClock& clock() const { return clock_; }
    DebrisClock& clock() { return clock_; }  // e.g. to continue from late in its cycles
    bool compileFailed() const { return compileFailed_; }
    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const;

    DebrisProgramTexts texts;

private:
    bool ready() const;
    bool buildPrograms();
    bool prepareTargets(int width, int height);
    // With a build queue: queues the programs once, keeps the material's first, and tells whether
    // debris may run this frame.
    bool prepareQueued(const DebrisInputs& in, int width, int height);
    void queuePrograms(const MaterialPreset& first);
    bool queuedProgramsReady(const MaterialPreset& material);
    // Draws a linked program once, into one pixel of what it writes, which the next real pass
    // writes over (the state, atlas and tile targets before they are flipped or read; the host's
    // framebuffer, which the frame covers).
    bool drawIn(ffglex::Shader& program);
    void drawLooks(const DebrisInputs& in, const ffglex::ScreenQuad& quad);
    void drawTileLists(const DebrisInputs& in, const ffglex::ScreenQuad& quad);
    void drawAtlas(const ffglex::ScreenQuad& quad);
    void releasePrograms();
    void present(const ffglex::ScreenQuad& quad);
    void presentUnlistedTiles(const DebrisInputs& in);
    // The render program over the listed tiles, into `viewport` of the framebuffer bound on entry.
    void drawListedTiles(const DebrisInputs& in, ffglex::Shader& program, const int (&viewport)[4]);

    ffglex::Shader simulation_;
    RenderPrograms renderPrograms_;
    ffglex::Shader atlas_;
    ffglex::Shader look_;
    ffglex::Shader tiler_;
    ffglex::Shader present_;
    ffglex::Shader presentTiles_;  // the same over the tiles no piece reaches
    bool compileFailed_ = false;
    ffglex::BuildQueue* queue_ = nullptr;
    const ffglex::ScreenQuad* quad_ = nullptr;
    bool queued_ = false;
    DebrisInputs drawInInputs_;  // the last frame's that wanted debris
    ffglex::PoolSlot effectSlot_ = nullptr;
    DebrisTargets targets_;
    TileLists tiles_;
    DebrisClock clock_;
    int width_ = 0, height_ = 0;
};

// Program uniforms of the pieces' appearance, shared by the look pass and any other pass that
// places pieces on the screen.
void setPieceLookUniforms(ffglex::Shader& program, const MaterialPreset& material, float lastDt, float aspect,
                          const DebrisClock& clock);

}  // namespace debris
