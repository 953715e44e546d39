// Reloading the effect body while the effect runs (FX_SHADER_DIR, see BodyReload.h). The file's
// body draws from GL initialise on when it builds there. A body that changes later is built while
// the last good programs keep drawing, a step a frame (see stepPendingBody), and takes over only
// once its main, state and pre-pass programs all built; otherwise the compiler's messages, with
// the lines of the body's file, go to the host's log. The main program's specialised forms then
// follow, a step a frame, while the composed program draws every setting.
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

// A look at the file (at most every BodyReload::kLookInterval) starts a reload, and a newer text
// replaces one still building; otherwise the reload in progress takes its step, or the
// specialised forms do.
bool FXBase::advanceBodyReload()
{
    if (!bodyReload_.on())
        return false;
    if (std::optional<std::string> body = bodyReload_.changedText(platform::monotonicSeconds())) {
        if (pendingBody_)
            pendingBody_->release();
        pendingBody_ = composeBodyPrograms(*body);
    }
    if (!pendingBody_) {
        advanceSpecialisedPrograms();
        return false;
    }
    const StepResult step = stepPendingBody();
    if (step == StepResult::Working)
        return false;
    if (step == StepResult::Done)
        adoptPendingBody();
    pendingBody_->release();
    pendingBody_.reset();
    return step == StepResult::Done;
}

// Each step costs at most one program's compile and link, or one draw of the new main program on
// a pixel (on renderers that finish a program at its first draw that draw costs more than the
// compile): a part is requested in one frame, and settled and drawn in at the next; the frame that
// settles the last part already draws with the new programs. Where the driver compiles on threads
// of its own (a program still building when the call returned) every part is started at once and
// polled until it is done. (Drivers may offer GL_KHR_parallel_shader_compile and still compile on
// the calling thread, as llvmpipe does: what counts is whether the call returned early.)
FXBase::StepResult FXBase::stepPendingBody()
{
    BodyPrograms& pending = *pendingBody_;
    while (pending.next < pending.parts.size()) {
        BodyPrograms::Part& part = pending.parts[pending.next];
        switch (part.program.state()) {
        case ffglex::BuildState::Empty:
            if (!part.program.request(glsl::effect_vs, part.text)) {
                ffgl::logToHost((bodyReload_.path() + " could not be built: GL made no program.").c_str());
                return StepResult::Failed;
            }
            // Still building once the call returned: the driver's threads do the work, so the
            // other parts can start too. Otherwise the compile was done here, and is this step.
            if (part.program.poll() == ffglex::BuildState::Building)
                for (BodyPrograms::Part& other : pending.parts)
                    if (other.program.state() == ffglex::BuildState::Empty)
                        other.program.request(glsl::effect_vs, other.text);
            return StepResult::Working;
        case ffglex::BuildState::Building:
            if (part.program.poll() == ffglex::BuildState::Building)
                return StepResult::Working;
            continue;
        case ffglex::BuildState::Failed: {
            const std::string message = bodyReload_.path() + " does not compile; the last good programs keep drawing.\n" +
                                        bodyFailure(part);
            ffgl::logToHost(message.c_str());
            return StepResult::Failed;
        }
        case ffglex::BuildState::Ready:
            ++pending.next;
            if (part.what == kMainProgram) {
                drawIn(part.program, composedFinishes_);
                if (pending.next < pending.parts.size())
                    return StepResult::Working;
            }
            continue;
        }
    }
    return StepResult::Done;
}

// The new programs take over; the specialised forms of the old text go, and come back a step a
// frame from the new one.
void FXBase::adoptPendingBody()
{
    BodyPrograms& pending = *pendingBody_;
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
    queueSpecialisedPrograms();
    ffgl::logToHost(("reloaded " + bodyReload_.path()).c_str());
}
