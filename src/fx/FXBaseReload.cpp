// Reloading the effect body while the effect runs (FX_SHADER_DIR, see BodyReload.h). The file's
// body draws from GL initialise on when it builds there. A body that changes later is built
// through the instance's build queue, ahead of every other job, so that no frame does more than
// one program's compile or draw-in while the last good programs keep drawing; it takes over only
// once its main, state and pre-pass programs all built; otherwise the compiler's messages, with
// the lines of the body's file, go to the host's log. The main program's specialised forms are
// then queued again from the new text, while the composed program draws every setting.
#include "ffgl/Dispatch.h"
#include "fx/BodyLines.h"
#include "fx/FXBase.h"
#include "glsl/Embedded.h"
#include "platform/Platform.h"

namespace {

constexpr const char* kMainProgram = "main program";
constexpr const char* kStateProgram = "state program";
constexpr const char* kPrePassProgram = "pre-pass program";

}  // namespace

ffglex::Shader* FXBase::BodyPrograms::find(const char* what)
{
    for (Part& part : parts)
        if (part.what == what)
            return &part.program;
    return nullptr;
}

void FXBase::BodyPrograms::release()
{
    for (Part& part : parts)
        part.program.release();
}

FXBase::BodyPrograms FXBase::composeBodyPrograms(const std::string& body) const
{
    const std::string marked = fx::withBodyLineNumbers(body);
    BodyPrograms programs;
    programs.body = body;
    programs.mainText = fx::composeMainText(marked, switches_);
    programs.parts.push_back({kMainProgram, BuildFragmentText(programs.mainText), {}});
    if (temporal_.settings().state)
        programs.parts.push_back({kStateProgram, BuildFragmentText(fx::composeStateText(marked)), {}});
    if (temporal_.settings().pre)
        programs.parts.push_back({kPrePassProgram, BuildFragmentText(fx::composePrePassText(marked)), {}});
    return programs;
}

std::string FXBase::bodyFailure(const BodyPrograms::Part& part) const
{
    return std::string(part.what) + ": " + fx::bodyBuildMessage(part.program.failure(), bodyReload_.fileName());
}

bool FXBase::buildBodyPrograms(BodyPrograms& programs, std::string& failure)
{
    for (BodyPrograms::Part& part : programs.parts)
        if (!part.program.build(glsl::effect_vs, part.text)) {
            failure = bodyFailure(part);
            return false;
        }
    return true;
}

void FXBase::composeTextsFrom(const std::string& body)
{
    const std::string marked = fx::withBodyLineNumbers(body);
    SetFragmentShader(fx::composeMainText(marked, switches_));
    stateText_ = temporal_.settings().state ? fx::composeStateText(marked) : std::string();
    preText_ = temporal_.settings().pre ? fx::composePrePassText(marked) : std::string();
}

// The texts are composed from the file's body before the SDK builds the main program, so a file
// can stand in for a built-in body that does not build. Its programs are built here first, to
// hear why they fail; the instance's own builds then join them in the program cache.
FFResult FXBase::InitGL(const FFGLViewportStruct* viewport)
{
    pendingBody_.reset();
    builtBody_ = body_;
    if (!bodyReload_.on())
        return Effect::InitGL(viewport);
    composeTextsFrom(body_);  // a reload in an earlier GL life may have changed them
    const std::optional<std::string> file = bodyReload_.fileText();
    BodyPrograms programs;
    if (file && *file != body_ && viewport && platform::currentGLContext()) {
        programs = composeBodyPrograms(*file);
        std::string failure;
        if (buildBodyPrograms(programs, failure)) {
            builtBody_ = *file;
            composeTextsFrom(*file);
            ffgl::logToHost(("reloaded " + bodyReload_.path()).c_str());
        } else {
            const std::string message = bodyReload_.path() + " does not compile; the built-in body draws.\n" + failure;
            ffgl::logToHost(message.c_str());
        }
    }
    const FFResult result = Effect::InitGL(viewport);
    programs.release();
    return result;
}

void FXBase::restartBodyReload()
{
    if (bodyReload_.on())
        bodyReload_.restart(builtBody_);
}

// At most every BodyReload::kLookInterval. The main program is drawn in as a frame would draw it,
// on a pixel: renderers that finish a program at its first draw (llvmpipe) do it there.
void FXBase::lookAtBodyFile()
{
    if (!bodyReload_.on())
        return;
    std::optional<std::string> body = bodyReload_.changedText(platform::monotonicSeconds());
    if (!body)
        return;
    dropPendingBody();
    pendingBody_ = composeBodyPrograms(*body);
    for (BodyPrograms::Part& part : pendingBody_->parts) {
        ffglex::BuildQueue::DrawIn drawInMain;
        if (part.what == kMainProgram)
            drawInMain = [this](ffglex::Shader& program) {
                drawIn(program, composedFinishes_);
                return true;
            };
        buildQueue_.add(part.program, glsl::effect_vs, part.text, std::move(drawInMain));
    }
}

// The main program first, then the state and pre-pass programs.
void FXBase::preferPendingBody()
{
    if (!pendingBody_)
        return;
    for (auto part = pendingBody_->parts.rbegin(); part != pendingBody_->parts.rend(); ++part)
        buildQueue_.prefer(part->program);
}

void FXBase::dropPendingBody()
{
    if (!pendingBody_)
        return;
    for (BodyPrograms::Part& part : pendingBody_->parts)
        buildQueue_.remove(part.program);
    pendingBody_->release();
    pendingBody_.reset();
}

// The new programs take over; the specialised forms of the old text go, and are built again from
// the new one.
bool FXBase::adoptBuiltBody()
{
    if (!pendingBody_)
        return false;
    BodyPrograms& pending = *pendingBody_;
    for (const BodyPrograms::Part& part : pending.parts) {
        if (buildQueue_.holds(part.program) || part.program.state() == ffglex::BuildState::Ready)
            continue;
        const std::string why = part.program.state() == ffglex::BuildState::Failed
                                    ? " does not compile; the last good programs keep drawing.\n" + bodyFailure(part)
                                    : " could not be built (GL made no program); the last good programs keep drawing.";
        ffgl::logToHost((bodyReload_.path() + why).c_str());
        dropPendingBody();
        return false;
    }
    for (const BodyPrograms::Part& part : pending.parts)
        if (buildQueue_.holds(part.program))
            return false;
    shader.release();
    shader = std::move(*pending.find(kMainProgram));
    SetFragmentShader(pending.mainText);
    composedText_ = BuildFragmentText(GetFragmentShader());
    mainPassText_ = composedText_;
    builtBody_ = pending.body;
    ffglex::Shader none;
    ffglex::Shader* state = pending.find(kStateProgram);
    ffglex::Shader* pre = pending.find(kPrePassProgram);
    temporal_.replacePrograms(std::move(state ? *state : none), std::move(pre ? *pre : none));
    dropPendingBody();
    rebuildSpecialisedPrograms();
    ffgl::logToHost(("reloaded " + bodyReload_.path()).c_str());
    return true;
}
