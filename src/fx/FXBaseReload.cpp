// Reloading the effect body while the effect runs (FX_SHADER_DIR, see BodyReload.h): the main,
// state and pre-pass programs, and the main program's specialised forms, are rebuilt from the
// file's body on the frame after it changed.
// Only a body that builds all of them replaces the programs; otherwise the last good ones keep
// drawing and the compiler's messages, with the lines of the body's file, go to the host's log.
#include "ffgl/Dispatch.h"
#include "fx/BodyLines.h"
#include "fx/FXBase.h"
#include "glsl/Embedded.h"
#include "platform/Platform.h"

struct FXBase::BodyPrograms {
    std::string mainText;  // composed, before the SDK's header
    ffglex::Shader main, state, pre;
    void release()
    {
        main.release();
        state.release();
        pre.release();
    }
};

void FXBase::restartBodyReload()
{
    if (bodyReload_.on())
        bodyReload_.restart(body_);
}

bool FXBase::buildBodyPrograms(const std::string& body, BodyPrograms& programs, std::string& failure)
{
    const std::string marked = fx::withBodyLineNumbers(body);
    const auto build = [&](ffglex::Shader& program, const std::string& composed, const char* what) {
        const std::string text = BuildFragmentText(composed);
        if (program.build(glsl::effect_vs, text))
            return true;
        failure = std::string(what) + ": " + fx::bodyBuildMessage(program.failure(), bodyReload_.fileName());
        return false;
    };
    programs.mainText = fx::composeMainText(marked, switches_);
    return build(programs.main, programs.mainText, "main program") &&
           (!Temporal().settings().state || build(programs.state, fx::composeStateText(marked), "state program")) &&
           (!Temporal().settings().pre || build(programs.pre, fx::composePrePassText(marked), "pre-pass program"));
}

bool FXBase::reloadBody()
{
    if (!bodyReload_.on())
        return false;
    const std::optional<std::string> body = bodyReload_.changedText(platform::monotonicSeconds());
    if (!body)
        return false;
    BodyPrograms programs;
    std::string failure;
    if (!buildBodyPrograms(*body, programs, failure)) {
        programs.release();
        const std::string message = bodyReload_.path() + " does not compile; the last good programs keep drawing.\n" + failure;
        ffgl::logToHost(message.c_str());
        return false;
    }
    shader.release();
    shader = std::move(programs.main);
    SetFragmentShader(programs.mainText);
    composedText_ = BuildFragmentText(GetFragmentShader());
    mainPassText_ = composedText_;
    rebuildSpecialisedPrograms();
    temporal_.replacePrograms(std::move(programs.state), std::move(programs.pre));
    ffgl::logToHost(("reloaded " + bodyReload_.path()).c_str());
    return true;
}
