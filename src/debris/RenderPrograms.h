#pragma once
// The render pass's programs: one per variant of the materials (its shape, and whether that shape
// takes light from the effect), so that a pixel pays only for its material's own shape, and a
// general one that draws every material. The general one is built when debris is first prepared,
// waiting for it; every variant is only requested then. Where the driver compiles in parallel the
// general program draws a material until its own program is ready; a variant that fails leaves its
// materials to the general program for good.
//
// Some drivers finish a program at its first draw instead, per kind of colour buffer (llvmpipe
// compiles and links at once but builds the code of a program's first draw then, for hundreds of
// milliseconds). So a program draws a frame only once it has been drawn in, with the frame's own
// bindings, into the frame's kind of framebuffer: the block draws each cold program once into a
// single pixel that the frame then covers, all on the first frame (or the first frame of a new
// framebuffer format), so that no later frame, a Material change included, waits for a program.
#include <string>
#include <vector>

#include "debris/DrawFormat.h"
#include "debris/Materials.h"
#include "gpu/BuildQueue.h"
#include "gpu/Shader.h"

namespace debris {

struct RenderVariant {
    int shape = 0;     // 0..8, 8 the pixel square
    bool lit = false;  // takes light from the effect around it
    bool operator==(const RenderVariant& o) const { return shape == o.shape && lit == o.lit; }
};
RenderVariant renderVariant(const MaterialPreset& material);
// The render text with the variant's FX_DEBRIS_SHAPE and FX_DEBRIS_LIT defined after its first line.
std::string withVariant(const std::string& text, RenderVariant variant);

class RenderPrograms {
public:
    RenderPrograms() = default;
    RenderPrograms(const RenderPrograms&) = delete;
    RenderPrograms& operator=(const RenderPrograms&) = delete;

    // Builds the general program and requests one per variant of the presets (poll() settles
    // them); false, holding nothing, when the general one fails.
    bool build(const std::string& vertex, const std::string& fragment);
    bool built() const { return general_.isCompiled(); }
    // Or has `queue` build them, without waiting: `first`'s own program, then the general one, then
    // the other variants. drawIn draws a linked program in (the owner's frame bindings). Until a
    // program's job is done it draws nothing that it need not.
    void queue(ffglex::BuildQueue& queue, const std::string& vertex, const std::string& fragment,
               const MaterialPreset& first, const ffglex::BuildQueue::DrawIn& drawIn);
    // Puts the material's own program (or the general one, once its own failed) first in the queue.
    void prefer(const MaterialPreset& material);
    // The material has a program that may draw without waiting for a build.
    bool readyFor(const MaterialPreset& material) const;
    // True once no program that draws a material can be had (the general one failed).
    bool failed() const { return general_.state() == ffglex::BuildState::Failed; }
    // Settles the variants whose build the driver has finished. Context current, once a frame.
    void poll();
    // Drawn-in programs are those of `format`; a new format makes every program cold again.
    void useFormat(const DrawFormat& format);
    // A program that may draw this frame but has not been drawn in yet, or null; after drawing it
    // in, markWarm() it.
    ffglex::Shader* nextCold();
    void markWarm(const ffglex::Shader& program);
    // The program that draws `material`: its variant's own when it is ready, else the general one.
    ffglex::Shader& programFor(const MaterialPreset& material);
    bool isWarm(const ffglex::Shader& program) const;

    void release();

    // Inspection (tests, diagnostics).
    const ffglex::Shader& general() const { return general_; }
    const ffglex::Shader* variantProgram(RenderVariant variant) const;
    int coldCount() const;
    int drawnIn() const { return drawnIn_; }  // programs drawn in since the build

private:
    struct Variant {
        RenderVariant key;
        ffglex::Shader program;
        bool warm = false;
    };
    bool generalMayDraw() const;
    Variant* find(RenderVariant key);
    const Variant* find(RenderVariant key) const;
    // Linked and, with a queue, out of it.
    bool usable(const ffglex::Shader& program) const;
    void addVariants(const std::string& vertex, const std::string& fragment, bool request);

    ffglex::Shader general_;
    bool generalWarm_ = false;
    std::vector<Variant> variants_;
    DrawFormat format_;
    int drawnIn_ = 0;
    ffglex::BuildQueue* queue_ = nullptr;
};

}  // namespace debris
