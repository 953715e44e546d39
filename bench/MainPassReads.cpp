/*
 * Counts the main pass's texture reads per output pixel by running ZedoDovo in this process under
 * a subclass that hooks every main draw. countMainPassReads makes the textures, initialises the
 * effect, applies the settings and runs warm-up frames before counting starts. Each counted draw
 * is redrawn by a counting build of the same main-pass text into a float target, whose first
 * channel is summed and maxed per pixel. The caller's program, framebuffer and viewport are
 * restored after each count, and the subclass's GL objects are freed before DeInitGL.
 */
#include "MainPassReads.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BenchSetup.h"
#include "gl/HostGL.h"
#include "effects/DUZA_ZedoDovo.h"
#include "fx/ProgramProbe.h"
#include "glsl/Embedded.h"
#include "gpu/RenderTarget.h"
#include "gpu/Shader.h"

namespace bench {
namespace {

// Frames 0 to 5 warm up and frames 6 to 8 are counted.
constexpr int kWarmUpFrames = 6;
constexpr int kCountedFrames = 3;
// The count is a per-pixel figure: a sample of the picture this wide (every pixel of smaller
// outputs) keeps the float target small at 4K.
constexpr int kCountWidth = 960;

// ZedoDovo, counting after every main draw.
class CountingZedoDovo : public DUZA_ZedoDovo {
public:
    void AfterMainDraw() override
    {
        if (counting_)
            count();
    }

    void startCounting() { counting_ = true; }
    // Also false when no frame was counted, so a run that never reached a main draw cannot report
    // a mean of 0.
    bool ok() const { return ok_ && frames_ > 0; }
    double mean() const { return frames_ ? sum_ / frames_ : 0; }
    double max() const { return max_; }

    // The name is the text before the first '='. A value that parses fully as a number is set as
    // it is. Otherwise it must equal an option label, and the label's position becomes the value;
    // "Motion_Mode=Motion" fails strtof at once and is looked up among the labels.
    bool setSetting(const std::string& text)
    {
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string name = text.substr(0, equals), value = text.substr(equals + 1);
        const auto& params = GetParams();
        for (size_t i = 0; i < params.size(); ++i) {
            if (params[i]->GetName() != name)
                continue;
            char* end = nullptr;
            const float number = std::strtof(value.c_str(), &end);
            // The whole text must be consumed and not empty; "1x" or "" fall through to the label
            // lookup.
            if (end && *end == '\0' && end != value.c_str())
                return SetFloatParameter(static_cast<unsigned>(i), number) == ffgl::FF_SUCCESS;
            if (const auto option = GetParamOption(name)) {
                const auto& labels = option->GetOptions();
                const auto found = std::find(labels.begin(), labels.end(), value);
                if (found != labels.end())
                    return SetFloatParameter(static_cast<unsigned>(i), static_cast<float>(found - labels.begin())) ==
                           ffgl::FF_SUCCESS;
            }
            // The name matched but the value is neither a number nor a label.
            return false;
        }
        return false;
    }

    void release()
    {
        counter_.release();
        target_.release();
    }

private:
    void count()
    {
        // The drawn program, framebuffer and viewport are saved so that the counting draw can
        // borrow them and the effect continues unaware.
        GLint drawn = 0, framebuffer = 0, viewport[4] = {};
        glGetIntegerv(GL_CURRENT_PROGRAM, &drawn);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        // A counting program is rebuilt only when the main-pass text changes, so a specialised
        // program swapped in later is counted through its own text.
        if (MainPassText() != countedText_) {
            counter_.release();
            countedText_ = MainPassText();
            if (!counter_.build(glsl::effect_vs, fx::readCountingText(countedText_)))
                ok_ = false;
        }
        // The width is capped and the height follows the aspect: 3840×2160 gives 960×540, 1280×720
        // gives 960×540, and 640×360 stays 640×360; max(1, …) guards a zero viewport.
        const int w = std::min(viewport[2], kCountWidth);
        const int h = std::max(1, viewport[3] * w / std::max(1, viewport[2]));
        if (target_.width() != w || target_.height() != h) {
            target_.release();
            target_.create(w, h, GL_RGBA32F);
        }
        // A failed build or target marks the whole run as failed and skips the draw, so it adds
        // nothing to frames_.
        if (!counter_.isCompiled() || !target_.exists()) {
            ok_ = false;
            return;
        }
        // The counting program gets the drawn program's uniforms, so it takes the same branches as
        // the real draw.
        fx::copyUniforms(static_cast<GLuint>(drawn), counter_.program());
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer());
        glViewport(0, 0, w, h);
        glUseProgram(counter_.program());
        quad.draw();
        std::vector<GLfloat> pixels(static_cast<size_t>(w) * h * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, pixels.data());
        double sum = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) {
            sum += pixels[i];
            max_ = std::max(max_, static_cast<double>(pixels[i]));
        }
        // Each frame adds its per-pixel mean; mean() then averages those over the counted frames.
        sum_ += sum / (static_cast<double>(w) * h);
        ++frames_;
        glUseProgram(static_cast<GLuint>(drawn));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }

    bool counting_ = false;
    bool ok_ = true;
    double sum_ = 0, max_ = 0;
    int frames_ = 0;
    std::string countedText_;
    ffglex::Shader counter_;
    ffglex::RenderTarget target_;
};

}  // namespace

ReadFigures countMainPassReads(const Size& size, const std::vector<const char*>& settings, const host::Image& image,
                               std::string* error)
{
    ReadFigures figures;
    host::GLTexture input, output;
    host::GLFramebuffer framebuffer;
    if (!input.create(image.width, image.height) || !output.create(size.width, size.height) ||
        !framebuffer.create(output)) {
        *error = "cannot create the textures";
        return figures;
    }
    input.upload(image);
    auto effect = std::make_unique<CountingZedoDovo>();
    const FFGLViewportStruct viewport{0, 0, static_cast<FFUInt32>(size.width), static_cast<FFUInt32>(size.height)};
    bool ok = effect->InitGL(&viewport) == ffgl::FF_SUCCESS;
    if (!ok)
        *error = "the plugin does not initialise";
    // After the first failure the remaining settings are skipped, so error keeps the first reason.
    for (const char* setting : settings)
        if (ok && !effect->setSetting(setting)) {
            *error = std::string("cannot set ") + setting;
            ok = false;
        }
    FFGLTextureStruct record{static_cast<FFUInt32>(image.width), static_cast<FFUInt32>(image.height),
                             static_cast<FFUInt32>(image.width), static_cast<FFUInt32>(image.height), input.name()};
    FFGLTextureStruct* inputs[] = {&record};
    // The loop stops at the first failed frame, and counting starts exactly at frame
    // kWarmUpFrames.
    for (int frame = 0; ok && frame < kWarmUpFrames + kCountedFrames; ++frame) {
        if (frame == kWarmUpFrames)
            effect->startCounting();
        effect->SetTime(frame * kHostFrameStep);
        ProcessOpenGLStruct process{1, inputs, framebuffer.name()};
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.name());
        glViewport(0, 0, size.width, size.height);
        ok = effect->ProcessOpenGL(&process) == ffgl::FF_SUCCESS;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok)
            *error = "the plugin failed a frame";
    }
    // Frames that all succeeded can still fail here when the counting program or target could not
    // be made.
    if (ok && !effect->ok()) {
        *error = "the counting program does not build";
        ok = false;
    }
    figures = {ok, effect->mean(), effect->max()};
    // The subclass's counter and target are freed while the effect is still initialised and the
    // context current.
    effect->release();
    effect->DeInitGL();
    framebuffer.release();
    output.release();
    input.release();
    return figures;
}

void printReadsRow(const std::string& size, const std::string& scenario, const ReadFigures& figures)
{
    std::printf("%-11s %-22s texture reads per pixel %5.1f (max %.0f)\n", size.c_str(), scenario.c_str(), figures.mean,
                figures.max);
    std::fflush(stdout);
}

}  // namespace bench
