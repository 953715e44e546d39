/*
 * Loads a plugin library, finds plugMain and the optional SetLogCallback, and runs the global
 * conversation in order: info, initialise, extended info, capabilities, then parameters. Polite
 * and rough manners differ in when initialise comes and in how integer arguments fill the upper 32
 * bits. Every plugin call goes through call(), while callUInt and callWith wrap integer or pointer
 * arguments and keep the low 32 bits of the reply. Plugin log messages reach one process-wide
 * handler guarded by a mutex. unload() undoes setup: it deinitialises when initialised, detaches
 * the log callback, then closes the library.
 */
#include "plugin/PluginLibrary.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "ffgl/ParamNotes.h"
#include "plugin/FFGLCall.h"

namespace host {
namespace {

std::mutex& logMutex()
{
    // Function-local statics are built on first use, so the mutex and the handler exist before any
    // plugin can log.
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& logHandler()
{
    static std::function<void(const std::string&)> handler = [](const std::string& message) {
        std::fprintf(stderr, "[plugin] %s\n", message.c_str());
    };
    return handler;
}

void FFGL_CALL receiveLog(const char* message)
{
    if (!message)
        return;
    // The message is copied, bounded at kTextLimit, before the lock is taken. The handler then
    // runs under the lock, so setLogHandler cannot swap it mid-call, and an empty handler drops
    // messages.
    const std::string copy = copyBoundedString(message, kTextLimit);
    std::lock_guard<std::mutex> lock(logMutex());
    if (logHandler())
        logHandler()(copy);
}

// Option counts above this are skipped, leaving the parameter with no labels or values.
constexpr size_t kOptionLimit = 1024;
constexpr FFUInt32 kNoteCapacity = 512;

}  // namespace

void PluginLibrary::setLogHandler(std::function<void(const std::string&)> handler)
{
    std::lock_guard<std::mutex> lock(logMutex());
    logHandler() = std::move(handler);
}

std::unique_ptr<PluginLibrary> PluginLibrary::load(const std::string& path, std::string* error, HostManners manners)
{
    // On every early return the unique_ptr destroys the object, and the destructor's unload()
    // closes whatever library was opened.
    std::unique_ptr<PluginLibrary> plugin(new PluginLibrary());
    plugin->path_ = path;
    plugin->manners_ = manners;
    plugin->library_ = DynamicLibrary::open(path, error);
    if (!plugin->library_)
        return nullptr;
    plugin->plugMain_ = reinterpret_cast<FF_Main_FuncPtr>(plugin->library_->symbol("plugMain"));
    if (!plugin->plugMain_) {
        if (error) *error = path + " does not export plugMain: not an FFGL plugin";
        return nullptr;
    }
    plugin->setLogCallback_ =
        reinterpret_cast<FF_SetLogCallback_FuncPtr>(plugin->library_->symbol("SetLogCallback"));
    // The callback is installed before any plugMain call, so messages from the load itself are
    // caught.
    if (plugin->setLogCallback_)
        plugin->setLogCallback_(&receiveLog);

    // A rough host initialises before it has asked what the library is.
    if (plugin->rough() && !plugin->initialise(error))
        return nullptr;
    // In rough mode a failure here comes after initialise, and initialised_ then makes unload()
    // send code 2.
    if (!plugin->readInfo(error))
        return nullptr;
    if (!plugin->rough() && !plugin->initialise(error))
        return nullptr;
    plugin->readExtendedInfo();
    plugin->readCapabilities();
    if (!plugin->readParams(error)) {
        plugin->unload();
        return nullptr;
    }
    return plugin;
}

bool PluginLibrary::initialise(std::string* error)
{
    if (callUInt(ffgl::FF_INITIALISE_V2, 0) != ffgl::FF_SUCCESS) {
        if (error) *error = "the plugin failed to initialise (code 34)";
        return false;
    }
    // Set only on success, so unload() sends code 2 only after a successful initialise.
    initialised_ = true;
    return true;
}

PluginLibrary::~PluginLibrary() { unload(); }

void PluginLibrary::unload()
{
    if (!library_)
        return;
    // Deinitialise comes before the log callback is detached, so its messages still arrive. The
    // callback is then detached while the library is still loaded.
    if (initialised_)
        callUInt(ffgl::FF_DEINITIALISE, 0);
    initialised_ = false;
    if (setLogCallback_)
        setLogCallback_(nullptr);
    library_.reset();
    plugMain_ = nullptr;
    setLogCallback_ = nullptr;
}

FFMixed PluginLibrary::call(FFUInt32 code, FFMixed value, FFInstanceID instance) const
{
    // Valid only while loaded, since plugMain_ is cleared by unload().
    return plugMain_(code, value, instance);
}

FFMixed PluginLibrary::integer(FFUInt32 value) const
{
    FFMixed m = mixedUInt(value);
    // The low 32 bits carry the value and the upper 32 come from one 64-bit state stepped on every
    // rough call, so a plugin that reads the whole register sees changing junk. For example, 7
    // arrives with a low word of 7 and a varying high word.
    if (rough()) {
        // Whatever a 64-bit register held before the host wrote its 32-bit argument.
        static uint64_t state = 0x9e3779b97f4a7c15ull;
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t bits = (state & 0xffffffff00000000ull) | value;
        std::memcpy(&m, &bits, sizeof bits);
    }
    return m;
}

FFUInt32 PluginLibrary::callUInt(FFUInt32 code, FFUInt32 value, FFInstanceID instance) const
{
    return low32(call(code, integer(value), instance));
}

FFUInt32 PluginLibrary::callWith(FFUInt32 code, const void* input, FFInstanceID instance) const
{
    return low32(call(code, mixedPointer(input), instance));
}

const ParamInfo* PluginLibrary::findParam(const std::string& name) const
{
    // Exact name match only, first match wins; display names are not searched.
    for (const ParamInfo& p : params_)
        if (p.name == name)
            return &p;
    return nullptr;
}

bool PluginLibrary::readInfo(std::string* error)
{
    const FFMixed result = call(ffgl::FF_GET_INFO, integer(0));
    if (isFailPointer(result)) {
        if (error) *error = "the plugin returned no information record (code 0)";
        return false;
    }
    const auto* record = static_cast<const PluginInfoStruct*>(result.PointerValue);
    info_.apiMajor = record->APIMajorVersion;
    info_.apiMinor = record->APIMinorVersion;
    // The id keeps the field's full width, NUL bytes included, while the name stops at a NUL or
    // the field size, whichever comes first.
    info_.id.assign(record->PluginUniqueID, sizeof record->PluginUniqueID);
    info_.name = copyBoundedString(record->PluginName, sizeof record->PluginName);
    info_.type = record->PluginType;
    // The version is stored before the check, so info_ holds what the plugin reported even when it
    // is rejected; any 2.x minor version is accepted.
    if (info_.apiMajor != 2) {
        if (error)
            *error = "the plugin speaks FFGL API " + std::to_string(info_.apiMajor) + "." +
                     std::to_string(info_.apiMinor) + "; this host needs 2.x";
        return false;
    }
    return true;
}

void PluginLibrary::readExtendedInfo()
{
    const FFMixed result = call(ffgl::FF_GET_EXTENDED_INFO, integer(0));
    // Extended info is optional: on failure, version, description and about keep their defaults.
    if (isFailPointer(result))
        return;
    const auto* record = static_cast<const PluginExtendedInfoStruct*>(result.PointerValue);
    info_.versionMajor = record->PluginMajorVersion;
    info_.versionMinor = record->PluginMinorVersion;
    info_.description = copyBoundedString(record->Description, kTextLimit);
    info_.about = copyBoundedString(record->About, kTextLimit);
}

void PluginLibrary::readCapabilities()
{
    auto cap = [this](FFUInt32 code) {
        const FFUInt32 v = callUInt(ffgl::FF_GET_PLUGIN_CAPS, code);
        // FF_FAIL maps to 0, so an unsupported capability reads as false or zero inputs.
        return v == ffgl::FF_FAIL ? 0u : v;
    };
    info_.setsTime = cap(ffgl::FF_CAP_SET_TIME) == ffgl::FF_TRUE;
    info_.minInputs = cap(ffgl::FF_CAP_MINIMUM_INPUT_FRAMES);
    info_.maxInputs = cap(ffgl::FF_CAP_MAXIMUM_INPUT_FRAMES);
}

bool PluginLibrary::readParams(std::string* error)
{
    const FFUInt32 count = callUInt(ffgl::FF_GET_NUM_PARAMETERS, 0);
    // A count of 0 is valid and leaves no parameters.
    if (count == ffgl::FF_FAIL) {
        if (error) *error = "the plugin did not report its parameter count (code 4)";
        return false;
    }
    params_.clear();
    for (FFUInt32 i = 0; i < count; ++i)
        params_.push_back(readParam(i));
    return true;
}

ParamInfo PluginLibrary::readParam(FFUInt32 index) const
{
    ParamInfo param;
    param.index = index;
    param.name = copyParameterName(call(ffgl::FF_GET_PARAMETER_NAME, integer(index)).PointerValue);
    param.type = callUInt(ffgl::FF_GET_PARAMETER_TYPE, index);
    // Text parameters have no float default, so defaultValue stays 0.
    if (!param.isText())
        param.defaultValue = asFloat(call(ffgl::FF_GET_PARAMETER_DEFAULT, integer(index)));
    if (param.hasRange()) {
        GetRangeStruct range{};
        range.parameterNumber = index;
        // When the range call fails, the defaults 0 .. 1 stay.
        if (callWith(ffgl::FF_GET_RANGE, &range) == ffgl::FF_SUCCESS) {
            param.minimum = range.range.min;
            param.maximum = range.range.max;
        }
    }
    if (param.isOption())
        readOptions(param);
    // Notes are asked for every parameter; a plugin that lacks the code gives empty strings.
    param.unit = readNote(index, ffgl::kParamNoteUnit);
    param.help = readNote(index, ffgl::kParamNoteHelp);
    return param;
}

// Our own code beyond FFGL: a plugin that does not know it fails it, and has no notes.
std::string PluginLibrary::readNote(FFUInt32 index, FFUInt32 kind) const
{
    char text[kNoteCapacity] = {};
    ffgl::ParamNoteQuery query{index, kind, text, kNoteCapacity};
    if (callWith(ffgl::kGetParamNote, &query) != ffgl::FF_SUCCESS)
        return {};
    // The buffer is zeroed and the copy is bounded one byte short, so the result always ends
    // inside the buffer.
    return copyBoundedString(text, kNoteCapacity - 1);
}

void PluginLibrary::readOptions(ParamInfo& param) const
{
    const FFUInt32 count = callUInt(ffgl::FF_GET_NUM_PARAMETER_ELEMENTS, param.index);
    // On failure or a count over the limit, labels and values stay empty and the range keeps 0 ..
    // 1.
    if (count == ffgl::FF_FAIL || count > kOptionLimit)
        return;
    for (FFUInt32 e = 0; e < count; ++e) {
        const GetParameterElementNameStruct nameQuery{param.index, e};
        const GetParameterElementValueStruct valueQuery{param.index, e};
        const FFMixed name = call(ffgl::FF_GET_PARAMETER_ELEMENT_NAME, mixedPointer(&nameQuery));
        const FFMixed value = call(ffgl::FF_GET_PARAMETER_ELEMENT_VALUE, mixedPointer(&valueQuery));
        // A missing name becomes "#" and the index (for example "#2"), and a missing value becomes
        // the index as a float. Both vectors therefore always stay the same length.
        param.optionLabels.push_back(isFailPointer(name) ? "#" + std::to_string(e)
                                                         : copyBoundedString(name.PointerValue, kLongNameLimit));
        param.optionValues.push_back(isFail(value) ? static_cast<float>(e) : asFloat(value));
    }
    param.minimum = 0;
    // The range spans element indices: 3 options give 0 .. 2, and none gives 0 .. 0.
    param.maximum = count ? static_cast<float>(count - 1) : 0.0f;
}

}  // namespace host
