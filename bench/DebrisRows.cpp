#include "DebrisRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSetup.h"
#include "BenchTiming.h"
#include "DirectInstance.h"
#include "plugin/FFGLCall.h"
#include "gl/HostGL.h"
#include "PixelProbe.h"
#include "ResultTable.h"
#include "debris/DebrisBlock.h"
#include "debris/PieceState.h"
#include "ffgl/Dispatch.h"
#include "fx/FXBase.h"
#include "gpu/ScopedBindings.h"

namespace bench {
namespace {

// A material of the whole-frame comparison: the Material parameter's value and its label.
struct Shower {
    const char* label;
    float materialOption;
    int preset;
};

constexpr Shower kShowers[debris::kPresetCount] = {
    {"Fragment", 2.0f, 0},   {"Solid", 3.0f, 1},  {"Leaf Paper", 4.0f, 2}, {"Water", 5.0f, 3},
    {"Viscous", 6.0f, 4},    {"Gas Fire", 7.0f, 5}, {"Light", 8.0f, 6},    {"Sparks", 9.0f, 7},
    {"Sand Dust", 10.0f, 8}, {"Digital", 11.0f, 9},
};
constexpr const Shower& kDigitalShower = kShowers[9];
constexpr const Shower& kGasFireShower = kShowers[5];
// Lives spread from here to 1 (newborn): young pieces, grown ones and melting ones.
constexpr float kLifeMin = 0.3f;

float hash(int i, int salt)
{
    const double x = std::sin(i * 12.9898 + salt * 78.233) * 43758.5453;
    return static_cast<float>(x - std::floor(x));
}

// 96 live pieces of the shower's material spread over the picture, in front of and behind the
// body, young enough to live through every timed frame and slow enough to stay in the frame.
debris::PieceStates showerOfPieces(const Shower& shower)
{
    const debris::MaterialPreset& m = debris::preset(shower.preset);
    debris::PieceStates pieces(debris::kPieces);
    for (int i = 0; i < debris::kPieces; ++i) {
        debris::PieceState& p = pieces[static_cast<size_t>(i)];
        p.px = 0.1f + 0.8f * hash(i, 1);
        p.py = 0.2f + 0.7f * hash(i, 2);
        p.vx = (hash(i, 3) - 0.5f) * 1.2f;
        p.vy = (hash(i, 4) - 0.5f) * 1.2f;
        p.life = kLifeMin + (1.0f - kLifeMin) * hash(i, 9);
        p.grav = 3.0f * (0.8f + 0.4f * hash(i, 5));
        p.size = m.mSizeMin + (m.mSizeMax - m.mSizeMin) * hash(i, 6);
        p.sd = 97.0f * hash(i, 7);
        p.lifeS = 1.4f;
        p.z = i % 3 == 0 ? -0.4f * hash(i, 8) : 0.6f * hash(i, 8);
    }
    return pieces;
}

// Every tile of the atlas holds an opaque picture, as after a burst of births.
void fillAtlas(const debris::DebrisTargets& targets)
{
    static const GLfloat grey[4] = {0.5f, 0.45f, 0.4f, 1.0f};
    for (const ffglex::RenderTarget* atlas : {&targets.currentAtlas(), &targets.nextAtlas()}) {
        ffglex::ScopedFramebufferBinding bind(atlas->framebuffer());
        glClearBufferfv(GL_COLOR, 0, grey);
    }
}

void setUpPieces(const debris::DebrisBlock& block, const Shower& shower)
{
    debris::writePieces(block.targets(), showerOfPieces(shower));
    fillAtlas(block.targets());
}

FFGLTextureStruct textureRecord(const host::GLTexture& texture)
{
    const auto w = static_cast<FFUInt32>(texture.width()), h = static_cast<FFUInt32>(texture.height());
    return FFGLTextureStruct{w, h, w, h, texture.name()};
}

bool makeInstance(DirectInstance& instance, const Size& size, const Shower* shower)
{
    return instance.create(size) && instance.setParam("Scope", 1.0f) &&
           instance.setParam("Material", shower ? shower->materialOption : 0.0f) && instance.setParam("Debris", 1.0f);
}

// The plugin's whole frame without and with debris, in alternation with a copy frame after each,
// so that both see the same load; with debris, the shower's 96 live pieces are set up again before
// every frame after the first.
struct WholeFrames {
    PairedTiming without, with;
    double added = 0;  // median of the per-frame differences, in copy passes
    int livePieces = 0;
};

WholeFrames timeWholeFrames(CopyPass& copy, const FrameCounts& counts, const Shower& shower)
{
    WholeFrames result;
    const Size size{copy.input().width(), copy.input().height()};
    DirectInstance plain, debrisOn;
    const FFGLTextureStruct input = textureRecord(copy.input());
    // Timed once every program is built, so that both draw as in a show.
    const int settled = makeInstance(plain, size, nullptr) && makeInstance(debrisOn, size, &shower)
                            ? std::max(plain.settle(0, input), debrisOn.settle(0, input))
                            : -1;
    if (settled >= 0 && plain.effect().ProgramsSettled() && debrisOn.effect().ProgramsSettled()) {
        std::vector<double> plainMs, debrisMs, copyMs, plainRatios, debrisRatios, added;
        bool ok = true;
        for (int frame = settled; ok && frame < settled + counts.warmup + counts.timed; ++frame) {
            if (frame > settled)
                setUpPieces(debrisOn.effect().Debris(), shower);
            const double p = timeOnce([&] { ok = plain.frame(frame, input); });
            const double c1 = timeOnce([&] { copy.drawFrame(); });
            const double d = timeOnce([&] { ok = ok && debrisOn.frame(frame, input); });
            const double c2 = timeOnce([&] { copy.drawFrame(); });
            if (frame == settled) {
                result.without.firstMs = p;
                result.with.firstMs = d;
            }
            if (frame < settled + counts.warmup)
                continue;
            plainMs.push_back(p);
            debrisMs.push_back(d);
            copyMs.push_back((c1 + c2) / 2);
            plainRatios.push_back(p / c1);
            debrisRatios.push_back(d / c2);
            added.push_back((d - p) / ((c1 + c2) / 2));
        }
        if (ok) {
            result.without = {true, result.without.firstMs, median(plainMs), median(copyMs), median(plainRatios)};
            result.with = {true, result.with.firstMs, median(debrisMs), median(copyMs), median(debrisRatios)};
            result.added = median(added);
            result.livePieces = debris::livePieces(debris::readPieces(debrisOn.effect().Debris().targets()));
        }
    }
    plain.release();
    debrisOn.release();
    return result;
}

// A VJ turning Material through all ten during a show: a fresh instance's debris programs built
// (frames while debris waits for them: the arrival rows time those), then a new material every few
// frames, twice round, each with its 96 live pieces. With the shader cache off (as on a machine
// that never ran the plugin) no frame of the cycle should wait for a program. Each frame is followed by a copy frame, and frames
// are compared in copy passes, so that a moment of load from elsewhere does not pass for a stall.
struct MaterialCycle {
    bool ok = false;
    int settlingFrames = 0;  // frames until every debris program was built
    double medianMs = 0, medianCopies = 0;
    double worstMs = 0, worstCopies = 0;
    const char* worstMaterial = "";
    bool worstOnChange = false;  // the worst frame was the first of its material
};

constexpr int kFramesPerMaterial = 3;
constexpr int kCycles = 2;

MaterialCycle timeMaterialCycle(CopyPass& copy)
{
    MaterialCycle result;
    const Size size{copy.input().width(), copy.input().height()};
    DirectInstance instance;
    if (makeInstance(instance, size, &kShowers[0])) {
        const FFGLTextureStruct input = textureRecord(copy.input());
        const int settled = instance.settle(0, input);
        bool ok = settled >= 0;
        result.settlingFrames = settled;
        std::vector<double> ms, copies;
        const int frames = kCycles * debris::kPresetCount * kFramesPerMaterial;
        for (int f = 0; ok && f < frames; ++f) {
            const Shower& shower = kShowers[(f / kFramesPerMaterial) % debris::kPresetCount];
            const bool change = f % kFramesPerMaterial == 0;
            if (change)
                ok = instance.setParam("Material", shower.materialOption);
            setUpPieces(instance.effect().Debris(), shower);
            ms.push_back(timeOnce([&] { ok = ok && instance.frame(settled + f, input); }));
            copies.push_back(ms.back() / timeOnce([&] { copy.drawFrame(); }));
            if (copies.back() > result.worstCopies) {
                result.worstMs = ms.back();
                result.worstCopies = copies.back();
                result.worstMaterial = shower.label;
                result.worstOnChange = change;
            }
        }
        result.ok = ok;
        result.medianMs = median(ms);
        result.medianCopies = median(copies);
    }
    instance.release();
    return result;
}

// The block on its own at the output size, on empty analysis fields, with a shower of pieces.
struct LoneBlock {
    debris::DebrisBlock block;
    debris::DebrisInputs in;
    ffglex::RenderTarget field, host;
    ffglex::ScreenQuad quad;

    bool create(const Size& size, const Shower& shower)
    {
        if (!quad.initialise() || !field.create(480, 270, GL_RGBA16F) || !host.create(size.width, size.height, GL_RGBA8))
            return false;
        field.clear();
        in.material = &debris::preset(shower.preset);
        in.amount = 1.0f;
        in.maskField = in.physField = in.motionField = field.texture();
        in.viewport[2] = size.width;
        in.viewport[3] = size.height;
        if (!block.prepare(size.width, size.height))
            return false;
        static const GLfloat opaque[4] = {0.3f, 0.3f, 0.35f, 1.0f};
        {
            ffglex::ScopedFramebufferBinding bind(block.effectTarget()->framebuffer());
            glClearBufferfv(GL_COLOR, 0, opaque);
        }
        setUpPieces(block, shower);
        return true;
    }
    void release()
    {
        block.release();
        field.release();
        host.release();
        quad.release();
    }
};

void printPassRows(const std::string& sizeText, CopyPass& copy, const FrameCounts& counts, const Shower& shower)
{
    LoneBlock lone;
    TextureProbe probe;
    if (lone.create({copy.input().width(), copy.input().height()}, shower)) {
        debris::DebrisBlock& b = lone.block;
        const struct {
            const char* label;
            std::function<GLuint()> pass;  // returns the texture it wrote
        } passes[] = {
            {"simulation", [&] { b.simulate(lone.in, lone.quad); return b.targets().nextState(1).texture(); }},
            {"atlas", [&] { b.cutAtlas(lone.quad); return b.targets().currentAtlas().texture(); }},
            {"tile lists", [&] { b.listTiles(lone.in, lone.quad); return b.tileLists().tiles().texture(); }},
            {"render", [&] {
                 ffglex::ScopedFramebufferBinding bind(lone.host.framebuffer());
                 b.render(lone.in, true, lone.quad);
                 return lone.host.texture();
             }},
        };
        for (const auto& p : passes) {
            // The same pieces every frame: a pass of newborn pieces or a simulation of old ones
            // costs what it costs in a show.
            const PairedTiming timing = timePaired(
                counts, [&](int) { setUpPieces(b, shower); probe.consume(p.pass()); return true; },
                [&copy] { copy.drawFrame(); });
            printTableRow(sizeText, std::string(shower.label) + ": " + p.label, timing);
        }
    } else {
        printFailedRow(sizeText, "debris passes", "the debris block cannot be prepared");
    }
    probe.release();
    lone.release();
}

bool shaderCacheOff()
{
    const char* value = std::getenv("MESA_SHADER_CACHE_DISABLE");
    return value && (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0);
}

}  // namespace

void runDebrisRows(const Size& size, CopyPass& copy, const FrameCounts& counts)
{
    const std::string sizeText = sizeLabel(size);
    // First, while this process has made no debris program yet.
    const MaterialCycle cycle = timeMaterialCycle(copy);
    if (cycle.ok) {
        std::printf("%-11s %-22s programs built over %d frames (%s); then median %.1f ms (%.1f copy passes), "
                    "worst %.1f ms (%.1f copy passes, %s, %s) = %.2fx the median\n",
                    sizeText.c_str(), "Material cycling", cycle.settlingFrames,
                    shaderCacheOff() ? "shader cache off" : "shader cache on: first uses may be cached", cycle.medianMs,
                    cycle.medianCopies, cycle.worstMs, cycle.worstCopies, cycle.worstMaterial,
                    cycle.worstOnChange ? "its first frame" : "a later frame", cycle.worstCopies / cycle.medianCopies);
    } else {
        printFailedRow(sizeText, "Material cycling", "the plugin failed a frame");
    }
    bool plainPrinted = false;
    for (const Shower& shower : kShowers) {
        const WholeFrames frames = timeWholeFrames(copy, counts, shower);
        if (!frames.without.ok || !frames.with.ok) {
            printFailedRow(sizeText, shower.label, "the plugin failed a frame");
            continue;
        }
        if (!plainPrinted)
            printTableRow(sizeText, "Person, no debris", frames.without);
        plainPrinted = true;
        printTableRow(sizeText, std::string("Person, ") + shower.label, frames.with);
        std::printf("%-11s %-22s %+9.1fx copy passes: %s, %d live pieces\n", sizeText.c_str(), "debris block adds",
                    frames.added, shower.label, frames.livePieces);
    }
    for (const Shower& shower : {kDigitalShower, kGasFireShower})
        printPassRows(sizeText, copy, counts, shower);
}

}  // namespace bench
