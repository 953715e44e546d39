#pragma once
// The quick-start layer: parameters as objects, the main fragment program built from a header,
// one uniform per parameter and the plugin's fragment code, the frame clock and the per-frame
// uniform upload. Subclasses provide Init (GL-initialise hook), Render and Clean (GL-de-initialise
// hook).
#include <memory>
#include <string>
#include <vector>

#include "ffgl/CFFGLPlugin.h"
#include "ffgl/FrameClock.h"
#include "ffgl/ffglqs/Param.h"
#include "ffgl/ffglqs/ParamOption.h"
#include "ffgl/ffglqs/ParamRange.h"
#include "gpu/ContextIdentity.h"
#include "gpu/ScreenQuad.h"
#include "gpu/Shader.h"

namespace ffglqs {

class Plugin : public CFFGLPlugin {
public:
    Plugin();
    ~Plugin() override;

    FFResult InitGL(const FFGLViewportStruct* viewport) override;
    FFResult DeInitGL() override;
    std::string GetParameterDisplay(unsigned index) override;
    FFResult SetFloatParameter(unsigned index, float value) override;
    float GetFloatParameter(unsigned index) override;
    FFResult ProcessOpenGL(ProcessOpenGLStruct* frame) override;
    bool ContextIsCurrent() const override;

    // GL-initialise hook (after the main program and the quad exist), pre-render hook, render,
    // GL-de-initialise hook (after the main program and the quad are freed).
    virtual FFResult Init() { return ffgl::FF_SUCCESS; }
    virtual void Update() {}
    virtual FFResult Render(ProcessOpenGLStruct* frame) = 0;
    virtual void Clean() {}

    // Parameters.
    unsigned AddParam(std::shared_ptr<Param> param);
    std::shared_ptr<Param> GetParam(const std::string& name) const;  // first exact match
    std::shared_ptr<ParamOption> GetParamOption(const std::string& name) const;
    const std::vector<std::shared_ptr<Param>>& GetParams() const { return params_; }
    // Value of the named parameter in the frame in progress, or fallback when there is none.
    float ParamValue(const std::string& name, float fallback) const;

    // Program text: the fragment header, one "uniform float <name>;" per parameter, then code.
    void SetFragmentShader(std::string code) { fragmentCode_ = std::move(code); }
    const std::string& GetFragmentShader() const { return fragmentCode_; }
    std::string BuildFragmentText(const std::string& code) const;

    const ffgl::FrameClock& Clock() const { return clock_; }
    GLuint GetMainProgram() const { return shader.program(); }

protected:
    // Standard uniforms (time, deltaTime, frame, resolution, bpm, phase) and one per parameter.
    void SendUniforms(ffglex::Shader& shader);
    // A vertex array of the instance was deleted by the host and made again: the host's log is
    // told, once per instance.
    void NoteVertexArrayRemade();

    ffglex::Shader shader;  // the main program
    ffglex::ScreenQuad quad;

private:
    // Every parameter's value as the host last set it becomes the frame's (render thread).
    void LatchParams();

    ffglex::ContextId context_;  // where GL initialise ran; GL de-initialise lets go of it
    std::vector<std::shared_ptr<Param>> params_;
    std::string fragmentCode_;
    ffgl::FrameClock clock_;
    bool toldVertexArrayRemade_ = false;
};

}  // namespace ffglqs
