/*
 * Implements the quick-start base for effects. AddParam keeps each parameter object and also
 * registers a matching host record. InitGL records the viewport, latches values, takes hold of the
 * current GL context and builds the main program. ProcessOpenGL latches parameters, steps the
 * clock, checks the quad's vertex array, binds the main program, uploads uniforms, then calls
 * Update and Render. DeInitGL frees the program, the quad and the subclass's objects under the
 * context InitGL saw, then releases it.
 */
#include "ffgl/ffglqs/Plugin.h"

#include <optional>
#include <utility>

#include "ffgl/Dispatch.h"
#include "glsl/Embedded.h"
#include "gpu/ScopedBindings.h"
#include "platform/Platform.h"

using namespace ffgl;

namespace ffglqs {

// The stamp is taken at construction, so in system-clock mode time counts from here, not from GL
// initialise.
Plugin::Plugin() { clock_.creationStamp = platform::realtimeNanos(); }

Plugin::~Plugin() = default;

unsigned Plugin::AddParam(std::shared_ptr<Param> param)
{
    HostParamRecord record;
    record.name = param->GetName();
    record.type = param->GetType();
    // The default is read after the parameter's own constructor has checked it; an option
    // parameter built with a bad index records 0.
    record.defaultValue = param->HostValue();
    record.displayName = param->GetName();
    if (auto range = std::dynamic_pointer_cast<ParamRange>(param))
        record.range = range->GetRange();
    if (auto option = std::dynamic_pointer_cast<ParamOption>(param)) {
        record.elementNames = option->GetOptions();
        // Element values 0, 1, 2, ... match the indices ParamOption::SetValue keeps.
        for (size_t i = 0; i < record.elementNames.size(); ++i)
            record.elementValues.push_back(static_cast<float>(i));
    }
    params_.push_back(std::move(param));
    // params_ grows first; the host's parameter number that SetFloatParameter and
    // GetFloatParameter use to index params_ is whatever AddParamRecord returns.
    return AddParamRecord(std::move(record));
}

std::shared_ptr<Param> Plugin::GetParam(const std::string& name) const
{
    // Linear search; with duplicate names only the first is ever found.
    for (const auto& p : params_)
        if (p->GetName() == name)
            return p;
    return nullptr;
}

std::shared_ptr<ParamOption> Plugin::GetParamOption(const std::string& name) const
{
    return std::dynamic_pointer_cast<ParamOption>(GetParam(name));
}

float Plugin::ParamValue(const std::string& name, float fallback) const
{
    const auto p = GetParam(name);
    return p ? p->GetValue() : fallback;
}

FFResult Plugin::SetFloatParameter(unsigned index, float value)
{
    // A text parameter's index fails here even though it lies inside params_.
    if (index >= params_.size() || IsTextParameter(index))
        return FF_FAIL;
    return params_[index]->SetValue(value) ? FF_SUCCESS : FF_FAIL;
}

float Plugin::GetFloatParameter(unsigned index)
{
    // An index past the list yields 0.0f, not a failure.
    return index < params_.size() ? params_[index]->HostValue() : 0.0f;
}

std::string Plugin::GetParameterDisplay(unsigned index)
{
    return index < params_.size() ? params_[index]->DisplayText() : std::string();
}

std::string Plugin::BuildFragmentText(const std::string& code) const
{
    std::string text = glsl::fragment_header;
    // Text and file parameters get no uniform; SendUniforms uses the same filter, so the declared
    // and uploaded uniforms stay in step.
    for (const auto& p : params_)
        if (p->GetType() != FF_TYPE_TEXT && p->GetType() != FF_TYPE_FILE)
            text += "uniform float " + p->GetName() + ";\n";
    return text + code;
}

FFResult Plugin::InitGL(const FFGLViewportStruct* viewport)
{
    if (!viewport)
        return FF_FAIL;
    currentViewport = *viewport;
    // Latching before Init lets the Init hook read frame values equal to the host's.
    LatchParams();
    // With no known context, nothing is built and nothing needs freeing.
    context_ = ffglex::ContextRegistry::retainCurrent();
    if (!context_.known())
        return FF_FAIL;
    // Checks run left to right and stop at the first failure; DeInitGL then frees whatever was
    // made and releases the context.
    if (!shader.build(glsl::effect_vs, BuildFragmentText(fragmentCode_)) || !quad.initialise() || Init() != FF_SUCCESS) {
        DeInitGL();
        return FF_FAIL;
    }
    return FF_SUCCESS;
}

// Freed under another context (or none), the instance deletes no GL name there: that context may
// keep other objects under the same names. Its own objects wait for its context instead, and go the
// next time the plugin runs there.
FFResult Plugin::DeInitGL()
{
    {
        // The inner block ends the foreign-context scope before the registry release below, so the
        // context is let go only after the objects are dealt with.
        std::optional<ffglex::ScopedForeignContext> foreign;
        if (!ffglex::ContextRegistry::isCurrent(context_))
            foreign.emplace(context_);
        shader.release();
        quad.release();
        Clean();
    }
    // std::exchange hands the registry the old id and leaves context_ value-initialised.
    ffglex::ContextRegistry::release(std::exchange(context_, {}));
    return FF_SUCCESS;
}

void Plugin::LatchParams()
{
    for (const auto& p : params_)
        p->Latch();
}

bool Plugin::ContextIsCurrent() const { return ffglex::ContextRegistry::isCurrent(context_); }

void Plugin::NoteVertexArrayRemade()
{
    // std::exchange returns the previous flag, so only the first call logs.
    if (std::exchange(toldVertexArrayRemade_, true))
        return;
    ffgl::logToHost("a vertex array of the effect was deleted in its GL context by someone else; it was made again");
}

void Plugin::SendUniforms(ffglex::Shader& target)
{
    target.setFloat("time", clock_.time);
    target.setFloat("deltaTime", clock_.deltaTime);
    target.setInt("frame", static_cast<int>(clock_.frame));
    target.setVec2("resolution", static_cast<float>(currentViewport.width), static_cast<float>(currentViewport.height));
    target.setFloat("bpm", bpm);
    target.setFloat("phase", barPhase);
    for (const auto& p : params_)
        if (p->GetType() != FF_TYPE_TEXT && p->GetType() != FF_TYPE_FILE)
            target.setFloat(p->GetName().c_str(), p->GetValue());
}

FFResult Plugin::ProcessOpenGL(ProcessOpenGLStruct* frame)
{
    // Latching first gives Update and Render one set of values for the whole frame; the latch and
    // the clock step happen even when the frame then fails.
    LatchParams();
    clock_.update(hostTime, hostClockMode(), platform::realtimeNanos());
    if (!shader.isCompiled())
        return FF_FAIL;
    // Failed ends the frame; Remade means the quad's vertex array was rebuilt, which is logged
    // once.
    const ffglex::VertexArrayCheck quadCheck = quad.restore();
    if (quadCheck == ffglex::VertexArrayCheck::Failed)
        return FF_FAIL;
    if (quadCheck == ffglex::VertexArrayCheck::Remade)
        NoteVertexArrayRemade();
    // The main program is bound before uniforms are sent and before the hooks run, and is unbound
    // after Render whatever Render returns.
    glUseProgram(shader.program());
    SendUniforms(shader);
    Update();
    const FFResult result = Render(frame);
    glUseProgram(0);
    return result;
}

}  // namespace ffglqs
