/*
 * Drives one plugin instance through its life. create() instantiates with a viewport, builds the
 * host framebuffer, sends host info, pushes defaults and reads display names. Frames then pass
 * through uploadInput, process and readOutput, and release() or abandon() ends the instance.
 * Parameter, time, beat and resize calls go to the library's plugMain with this instance's handle.
 * In rough mode, a RoughGLState owned by the instance is left bound before each call that draws.
 */
#include "plugin/PluginInstance.h"

#include <cstdio>

#include "ffgl/ProgramsSettled.h"
#include "plugin/FFGLCall.h"
#include "plugin/PluginLibrary.h"

namespace host {
namespace {

constexpr uint8_t kPaddingColour[4] = {255, 0, 255, 255};
constexpr size_t kDisplayNameCapacity = 256;

FFGLViewportStruct viewportOf(int width, int height)
{
    return FFGLViewportStruct{0, 0, static_cast<FFUInt32>(width), static_cast<FFUInt32>(height)};
}

void sendHostInfo(const PluginLibrary& plugin, FFInstanceID handle)
{
    static const SetHostinfoStruct hostInfo{"ffgl-render", "1.0"};
    plugin.callWith(ffgl::FF_SET_HOSTINFO, &hostInfo, handle);  // informative only: result ignored
}

}  // namespace

int nextPowerOfTwoAbove(int n)
{
    // Strictly above n, so an exact power doubles: 4 gives 8, 5 gives 8, 0 gives 1.
    int p = 1;
    while (p <= n)
        p *= 2;
    return p;
}

PluginInstance::PluginInstance(PluginLibrary& plugin, FFInstanceID handle)
    : plugin_(plugin), handle_(handle), params_(plugin.params())
{
}

std::unique_ptr<PluginInstance> PluginInstance::create(PluginLibrary& plugin, int width, int height,
                                                       std::string* error)
{
    if (width <= 0 || height <= 0) {
        if (error) *error = "the viewport must be at least 1x1";
        return nullptr;
    }
    // A rough host builds and binds its own objects before instantiating, so the plugin's code 18
    // already finds them bound; every failure path below frees them.
    RoughGLState rough;
    if (plugin.rough()) {
        if (!rough.create()) {
            rough.release();
            if (error) *error = "cannot create the rough host's own GL objects";
            return nullptr;
        }
        rough.leaveBound();
    }
    const FFGLViewportStruct viewport = viewportOf(width, height);
    const FFMixed result = plugin.call(ffgl::FF_INSTANTIATE_GL, mixedPointer(&viewport));
    if (isFailPointer(result)) {
        rough.release();
        if (error) *error = "the plugin refused to instantiate (code 18)";
        return nullptr;
    }
    std::unique_ptr<PluginInstance> instance(new PluginInstance(plugin, result.PointerValue));
    // From here the instance owns the rough state, so release() frees it along with the target.
    instance->rough_ = std::move(rough);
    if (!instance->makeTarget(width, height)) {
        // release() also de-instantiates, since the plugin already holds an instance.
        instance->release();
        if (error) *error = "cannot create the host framebuffer";
        return nullptr;
    }
    sendHostInfo(plugin, instance->handle_);
    // Text parameters are skipped because their values travel as pointers through setText, not as
    // float bits.
    if (!plugin.rough())  // a rough host trusts the plugin's own defaults
        for (const ParamInfo& p : instance->params_)
            if (!p.isText())
                instance->setParam(p.index, p.defaultValue);
    // Runs last because code 51 needs an instance handle.
    instance->readDisplayNames();
    return instance;
}

PluginInstance::~PluginInstance()
{
    // The destructor only warns: it cannot rely on a current GL context, so the owner must call
    // release() or abandon() first.
    if (handle_)
        std::fprintf(stderr, "ffglhost: a plugin instance was destroyed without release()\n");
}

void PluginInstance::release()
{
    if (handle_) {
        // The rough host's bindings are restored before code 19 so that the plugin's cleanup sees
        // them.
        leaveHostState();
        plugin_.callUInt(ffgl::FF_DEINSTANTIATE_GL, 0, handle_);
    }
    // Clearing the handle makes a second release(), and the destructor, do nothing with the
    // plugin.
    handle_ = nullptr;
    rough_.release();
    output_.release();
    framebuffer_.release();
    inputStorage_.release();
    input_ = FFGLTextureStruct{};
}

void PluginInstance::abandon()
{
    if (handle_)
        plugin_.callUInt(ffgl::FF_DEINSTANTIATE_GL, 0, handle_);
    handle_ = nullptr;
    rough_ = RoughGLState();
    output_ = GLTexture();
    framebuffer_ = GLFramebuffer();
    inputStorage_ = GLTexture();
    input_ = FFGLTextureStruct{};
}

void PluginInstance::leaveHostState(GLuint texture) const
{
    if (plugin_.rough())
        rough_.leaveBound(texture);
}

bool PluginInstance::makeTarget(int width, int height)
{
    // width_ and height_ change only when both the texture and the framebuffer are built.
    framebuffer_.release();
    if (!output_.create(width, height) || !framebuffer_.create(output_))
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void PluginInstance::readDisplayNames()
{
    for (ParamInfo& p : params_) {
        // The buffer is zeroed and the plugin may write one byte less than its size, so the copy
        // always ends in NUL. When the call fails, displayName stays empty and label() falls back
        // to name.
        char buffer[kDisplayNameCapacity] = {};
        GetStringStruct query{};
        query.parameterNumber = p.index;
        query.stringBuffer.address = buffer;
        query.stringBuffer.maxToWrite = kDisplayNameCapacity - 1;  // the plugin writes no NUL
        if (plugin_.callWith(ffgl::FF_GET_PARAM_DISPLAY_NAME, &query, handle_) == ffgl::FF_SUCCESS)
            p.displayName = copyBoundedString(buffer, kDisplayNameCapacity - 1);
    }
}

bool PluginInstance::setParam(FFUInt32 index, float value)
{
    SetParameterStruct set{};
    set.ParameterNumber = index;
    // The float goes over as its bit pattern through integer(), so a rough host fills the upper
    // word as it does for any integer.
    set.NewParameterValue = plugin_.integer(floatBits(value));
    return plugin_.callWith(ffgl::FF_SET_PARAMETER, &set, handle_) == ffgl::FF_SUCCESS;
}

bool PluginInstance::setParam(const std::string& name, float value)
{
    // Matches only the library's exact names, not display names; an unknown name sends nothing and
    // returns false.
    const ParamInfo* p = plugin_.findParam(name);
    return p && setParam(p->index, value);
}

float PluginInstance::param(FFUInt32 index) const
{
    return asFloat(plugin_.call(ffgl::FF_GET_PARAMETER, plugin_.integer(index), handle_));
}

bool PluginInstance::setText(FFUInt32 index, const std::string& text)
{
    SetParameterStruct set{};
    set.ParameterNumber = index;
    // The pointer is into text and is valid only for the duration of the call.
    set.NewParameterValue = mixedPointer(text.c_str());
    return plugin_.callWith(ffgl::FF_SET_PARAMETER, &set, handle_) == ffgl::FF_SUCCESS;
}

std::string PluginInstance::text(FFUInt32 index) const
{
    const FFMixed result = plugin_.call(ffgl::FF_GET_PARAMETER, plugin_.integer(index), handle_);
    // A failure pointer gives an empty string; otherwise the copy stops at kTextLimit bytes.
    return isFailPointer(result) ? std::string() : copyBoundedString(result.PointerValue, kTextLimit);
}

bool PluginInstance::setTime(double seconds)
{
    return plugin_.callWith(ffgl::FF_SET_TIME, &seconds, handle_) == ffgl::FF_SUCCESS;
}

bool PluginInstance::programsSettled() const
{
    // Any reply but FF_FALSE counts as settled, including the failure a plugin returns for a code
    // it does not know.
    return plugin_.callUInt(ffgl::kGetProgramsSettled, 0, handle_) != ffgl::FF_FALSE;
}

bool PluginInstance::setBeat(float bpm, float barPhase)
{
    const SetBeatinfoStruct beat{bpm, barPhase};
    return plugin_.callWith(ffgl::FF_SET_BEATINFO, &beat, handle_) == ffgl::FF_SUCCESS;
}

bool PluginInstance::resize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    const FFGLViewportStruct viewport = viewportOf(width, height);
    // The plugin is resized first; if it refuses, the host target keeps its old size.
    if (plugin_.callWith(ffgl::FF_RESIZE, &viewport, handle_) != ffgl::FF_SUCCESS)
        return false;
    return makeTarget(width, height);
}

bool PluginInstance::uploadInput(const Image& premultiplied, InputLayout layout)
{
    // An empty image is rejected before any GL work.
    if (premultiplied.empty())
        return false;
    const bool padded = layout == InputLayout::Padded;
    // Padded storage of a 640x480 image is 1024x512; Exact keeps 640x480.
    const int storageW = padded ? nextPowerOfTwoAbove(premultiplied.width) : premultiplied.width;
    const int storageH = padded ? nextPowerOfTwoAbove(premultiplied.height) : premultiplied.height;
    // The texture is rebuilt only when the storage size changes, so same-size frames reuse it.
    if (inputStorage_.width() != storageW || inputStorage_.height() != storageH)
        if (!inputStorage_.create(storageW, storageH))
            return false;
    // The padding colour fills the whole storage first, and the upload then covers the image area,
    // leaving only the margin padded.
    if (padded)
        inputStorage_.fill(kPaddingColour);
    inputStorage_.upload(premultiplied);
    // Width and Height carry the image size and the hardware fields carry the storage size, so the
    // plugin can tell how much of the texture holds the image.
    input_.Width = static_cast<FFUInt32>(premultiplied.width);
    input_.Height = static_cast<FFUInt32>(premultiplied.height);
    input_.HardwareWidth = static_cast<FFUInt32>(storageW);
    input_.HardwareHeight = static_cast<FFUInt32>(storageH);
    input_.Handle = inputStorage_.name();
    return true;
}

bool PluginInstance::process() { return process(input_); }

bool PluginInstance::process(const FFGLTextureStruct& input)
{
    const SingleInputFrame frame(input, framebuffer_.name());
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.name());
    glViewport(0, 0, width_, height_);
    // A transparent clear means pixels the plugin does not draw read back as zero.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    leaveHostState(input.Handle);
    const bool ok = plugin_.callWith(ffgl::FF_PROCESS_OPENGL, &frame.frame, handle_) == ffgl::FF_SUCCESS;
    // Framebuffer 0 is bound again whether or not the plugin succeeded.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

Image PluginInstance::readOutput() const { return readFramebuffer(framebuffer_.name(), width_, height_); }

bool PluginInstance::processFrame(const Image& input, Image* output, InputLayout layout)
{
    // A failed upload skips process(); *output is written only on success and only when output is
    // non-null.
    if (!uploadInput(input, layout) || !process())
        return false;
    if (output)
        *output = readOutput();
    return true;
}

}  // namespace host
