/*
 * Keeps the render pass's programs: one general program and one per distinct RenderVariant among
 * the ten presets. They are built either at once (the general one waited for, the variants
 * requested and settled by poll) or through a shared BuildQueue. A material draws with its own
 * variant once that is usable, and with the general program otherwise. Each program carries a warm
 * flag for the current DrawFormat: useFormat clears them all on a change, nextCold hands out
 * compiled cold programs for drawing in, and markWarm records each one. release takes everything
 * out of the queue and resets all state.
 */
#include "debris/RenderPrograms.h"

#include <algorithm>

#include "gpu/ShaderText.h"

namespace debris {

RenderVariant renderVariant(const MaterialPreset& m)
{
    // Shapes outside 0..8 are clamped. Shape 3 and the glowing shapes (5, 6, and 4 when mAdditive
    // is at least 0.5) are unlit. For example, shape 4 with mAdditive 0.3 gives {4, lit}, and with
    // 0.5 gives {4, unlit}.
    const int shape = std::clamp(m.mShape, 0, 8);
    const bool glows = shape == 5 || shape == 6 || (shape == 4 && m.mAdditive >= 0.5f);
    return {shape, shape != 3 && !glows};
}

std::string withVariant(const std::string& text, RenderVariant variant)
{
    return ffglex::withLinesAfterVersion(text, "#define FX_DEBRIS_SHAPE " + std::to_string(variant.shape) +
                                                   "\n#define FX_DEBRIS_LIT " + (variant.lit ? "1" : "0") + "\n");
}

// The queue keeps pointers to the variants' objects: the list is made whole before any is queued.
void RenderPrograms::addVariants(const std::string& vertex, const std::string& fragment, bool request)
{
    // There is at most one variant per preset, so reserving ten keeps every push_back from moving
    // the Shader objects of earlier variants.
    variants_.reserve(kPresetCount);
    for (int p = 0; p < kPresetCount; ++p) {
        const RenderVariant key = renderVariant(preset(p));
        // Presets that share a shape and lit flag share one program, so there may be fewer than
        // ten variants.
        if (find(key))
            continue;
        variants_.push_back({key, ffglex::Shader(), false});
        if (request)
            variants_.back().program.request(vertex, withVariant(fragment, key));
    }
}

bool RenderPrograms::build(const std::string& vertex, const std::string& fragment)
{
    // Releasing first means a rebuild drops any queued jobs and old programs.
    release();
    if (!general_.build(vertex, fragment))
        return false;
    // Variants are requested only after the general program links; a failed general build returns
    // holding nothing.
    addVariants(vertex, fragment, true);
    return true;
}

void RenderPrograms::queue(ffglex::BuildQueue& queue, const std::string& vertex, const std::string& fragment,
                           const MaterialPreset& first, const ffglex::BuildQueue::DrawIn& drawIn)
{
    release();
    queue_ = &queue;
    addVariants(vertex, fragment, false);
    const RenderVariant firstKey = renderVariant(first);
    // find returns non-null here only because first's key is among the listed variants, as every
    // preset's key is.
    queue.add(find(firstKey)->program, vertex, withVariant(fragment, firstKey), drawIn);
    queue.add(general_, vertex, fragment, drawIn);
    // The rest follow in preset order; the first variant is skipped so that it is not queued
    // twice.
    for (Variant& v : variants_)
        if (!(v.key == firstKey))
            queue.add(v.program, vertex, withVariant(fragment, v.key), drawIn);
}

void RenderPrograms::prefer(const MaterialPreset& material)
{
    if (!queue_)
        return;
    const Variant* own = find(renderVariant(material));
    // A variant with no entry, or one whose build failed, leaves the general program to be
    // preferred.
    queue_->prefer(own && own->program.state() != ffglex::BuildState::Failed ? own->program : general_);
}

bool RenderPrograms::usable(const ffglex::Shader& program) const
{
    // A linked program still held by the queue is not usable, since its job, drawing in included,
    // is not finished.
    return program.isCompiled() && !(queue_ && queue_->holds(program));
}

bool RenderPrograms::readyFor(const MaterialPreset& material) const
{
    const Variant* own = find(renderVariant(material));
    return (own && usable(own->program)) || usable(general_);
}

void RenderPrograms::poll()
{
    // Only variants still building are polled; the general program is not polled here.
    for (Variant& v : variants_)
        if (v.program.state() == ffglex::BuildState::Building)
            v.program.poll();
}

void RenderPrograms::useFormat(const DrawFormat& format)
{
    // An unchanged format keeps every warm flag, so calling this each frame costs one comparison.
    if (format == format_)
        return;
    format_ = format;
    generalWarm_ = false;
    for (Variant& v : variants_)
        v.warm = false;
}

// The general program draws whenever some variant cannot, now or for good.
bool RenderPrograms::generalMayDraw() const
{
    // For example, with every variant linked the general program never draws and is never drawn
    // in. One variant still building or failed makes it a candidate again.
    return general_.isCompiled() &&
           std::any_of(variants_.begin(), variants_.end(), [](const Variant& v) { return !v.program.isCompiled(); });
}

ffglex::Shader* RenderPrograms::nextCold()
{
    // Linked cold variants are handed out first, then the general program.
    for (Variant& v : variants_)
        if (v.program.isCompiled() && !v.warm)
            return &v.program;
    return generalMayDraw() && !generalWarm_ ? &general_ : nullptr;
}

void RenderPrograms::markWarm(const ffglex::Shader& program)
{
    // drawnIn_ counts each call, whichever program it names.
    ++drawnIn_;
    if (&program == &general_)
        generalWarm_ = true;
    for (Variant& v : variants_)
        if (&v.program == &program)
            v.warm = true;
}

ffglex::Shader& RenderPrograms::programFor(const MaterialPreset& material)
{
    Variant* own = find(renderVariant(material));
    // The own program also wins when it is linked but not usable (still queued) while the general
    // one is not usable either.
    if (own && (usable(own->program) || (own->program.isCompiled() && !usable(general_))))
        return own->program;
    return general_;
}

bool RenderPrograms::isWarm(const ffglex::Shader& program) const
{
    if (&program == &general_)
        return generalWarm_;
    for (const Variant& v : variants_)
        if (&v.program == &program)
            return v.warm;
    // A program that belongs to neither list counts as cold.
    return false;
}

const ffglex::Shader* RenderPrograms::variantProgram(RenderVariant key) const
{
    for (const Variant& v : variants_)
        if (v.key == key)
            return &v.program;
    return nullptr;
}

int RenderPrograms::coldCount() const
{
    // Counts exactly what nextCold would still hand out: each linked cold variant, plus the
    // general program when it may draw.
    int cold = generalMayDraw() && !generalWarm_ ? 1 : 0;
    for (const Variant& v : variants_)
        cold += v.program.isCompiled() && !v.warm;
    return cold;
}

RenderPrograms::Variant* RenderPrograms::find(RenderVariant key)
{
    for (Variant& v : variants_)
        if (v.key == key)
            return &v;
    return nullptr;
}

const RenderPrograms::Variant* RenderPrograms::find(RenderVariant key) const
{
    for (const Variant& v : variants_)
        if (v.key == key)
            return &v;
    return nullptr;
}

void RenderPrograms::release()
{
    if (queue_) {
        // Programs leave the queue before they are released, so the queue keeps no pointer to a
        // freed program.
        queue_->remove(general_);
        for (Variant& v : variants_)
            queue_->remove(v.program);
        queue_ = nullptr;
    }
    general_.release();
    generalWarm_ = false;
    for (Variant& v : variants_)
        v.program.release();
    variants_.clear();
    // Reset with the programs, so the next useFormat compares against the empty format.
    format_ = DrawFormat();
    drawnIn_ = 0;
}

}  // namespace debris
