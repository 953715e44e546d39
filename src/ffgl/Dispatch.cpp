#include "ffgl/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "diag/ProcessDiagnostics.h"
#include "ffgl/PluginRecord.h"
#include "ffgl/Mixed.h"
#include "ffgl/ParamNotes.h"
#include "ffgl/ProgramsSettled.h"
#include "gpu/GLLoader.h"
#include "gpu/GLObjectCounts.h"
#include "gpu/ProgramCache.h"
#include "gpu/TargetPool.h"
#include "platform/Platform.h"

namespace ffgl {

namespace {

// ---- process-wide state ----

std::atomic<FFLogCallback> g_logCallback{nullptr};

// Made on first need by whichever thread asks first; metadata is read from it on any thread.
std::mutex g_queryMutex;
std::unique_ptr<CFFGLPlugin> g_queryInstance;

// Handles handed to the host, so that a stale or foreign handle fails instead of crashing. A call
// on an instance holds its own reference for as long as it runs, taken under the lock and used
// after it: an instance freed meanwhile on another thread goes only when that call is done.
std::mutex g_instancesMutex;
std::vector<std::shared_ptr<CFFGLPlugin>> g_instances;

using InstanceRef = std::shared_ptr<CFFGLPlugin>;

const FFMixed kFail = mixedUInt(FF_FAIL);
const FFMixed kSuccess = mixedUInt(FF_SUCCESS);
FFMixed failPointerResult() { return mixedPointer(ffgl::failPointer()); }

template <typename T>
T* structArg(FFMixed input)
{
    return static_cast<T*>(input.PointerValue);
}

// ---- instances ----

CFFGLPlugin* queryInstance()
{
    std::lock_guard<std::mutex> lock(g_queryMutex);
    if (!g_queryInstance) {
        const PluginRecord* record = registeredPlugin();
        CFFGLPlugin* made = nullptr;
        if (!record || !record->factory || record->factory(&made) != FF_SUCCESS || !made)
            return nullptr;
        g_queryInstance.reset(made);
    }
    return g_queryInstance.get();
}

std::vector<InstanceRef>::iterator findInstance(FFInstanceID id)
{
    return std::find_if(g_instances.begin(), g_instances.end(),
                        [id](const InstanceRef& p) { return p.get() == static_cast<CFFGLPlugin*>(id); });
}

InstanceRef liveInstance(FFInstanceID id)
{
    if (!id)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_instancesMutex);
    const auto it = findInstance(id);
    return it == g_instances.end() ? nullptr : *it;
}

void registerInstance(const InstanceRef& p)
{
    std::lock_guard<std::mutex> lock(g_instancesMutex);
    g_instances.push_back(p);
}

// Takes the handle out of the registry: from here on every call on it fails.
InstanceRef unregisterInstance(FFInstanceID id)
{
    std::lock_guard<std::mutex> lock(g_instancesMutex);
    const auto it = findInstance(id);
    if (it == g_instances.end())
        return nullptr;
    InstanceRef taken = std::move(*it);
    g_instances.erase(it);
    return taken;
}

// Larger than any GL implementation draws; also keeps size arithmetic far from overflow.
constexpr FFUInt32 kMaxViewportSide = 65536;

bool validViewport(const FFGLViewportStruct* vp)
{
    return vp && vp->width > 0 && vp->height > 0 && vp->width <= kMaxViewportSide && vp->height <= kMaxViewportSide;
}

bool glContextCurrent() { return platform::currentGLContext() != nullptr; }

// GLEW runs once per process and only its own failure is remembered. A context too old for the
// plugin fails just the instantiation made in it: a host may well try an old context first.
bool glReadyForInstance()
{
    static const bool entryPointsLoaded = ffglex::loadEntryPoints();
    return entryPointsLoaded && ffglex::currentContextIsAtLeast41();
}

FFMixed instantiate(const FFGLViewportStruct* viewport)
{
    const PluginRecord* record = registeredPlugin();
    if (!record || !validViewport(viewport))
        return failPointerResult();
    CFFGLPlugin* query = queryInstance();
    if (!query)
        return failPointerResult();
    CFFGLPlugin* made = nullptr;
    if (record->factory(&made) != FF_SUCCESS || !made)
        return failPointerResult();
    InstanceRef instance(made);

    for (unsigned i = 0; i < query->GetNumParams(); ++i) {
        const HostParamRecord* r = query->GetParamRecord(i);
        const FFResult applied = query->IsTextParameter(i) ? instance->SetTextParameter(i, "")
                                                           : instance->SetFloatParameter(i, r->defaultValue);
        if (applied != FF_SUCCESS)
            return failPointerResult();
    }
    // Every GL call below needs the host's context; without one we fail rather than crash.
    if (!glContextCurrent() || !glReadyForInstance())
        return failPointerResult();
    if (instance->InitGL(viewport) != FF_SUCCESS) {
        instance->DeInitGL();
        return failPointerResult();
    }
    try {
        registerInstance(instance);
    } catch (...) {
        instance->DeInitGL();
        throw;
    }
    return mixedPointer(instance.get());
}

// Once every instance is gone, the shared programs and targets have no users left; what remains
// (the GL objects of contexts the plugin could not reach) is forgotten so nothing outlives the
// library. With instances still alive, their shares stay.
void releaseSharedGLState()
{
    if (liveInstanceCount() > 0)
        return;
    ffglex::ProgramCache::clear();
    ffglex::TargetPool::clear();
}

// The handle goes first, so that no call that starts from now on reaches the instance; calls already
// under way on other threads keep it (their reference) until they end, and the last one deletes it.
FFMixed deinstantiate(FFInstanceID id)
{
    const InstanceRef p = unregisterInstance(id);
    if (!p)
        return kFail;
    if (p->connected) {
        p->Disconnect();
        p->connected = false;
    }
    // Deletes GL objects only in the instance's own context; under another (or none) they wait for
    // it. It lets go of its shared programs and targets all the same.
    p->DeInitGL();
    // The diagnostics' thread ends with the last instance, here on the host's thread rather than
    // when the library unloads (never wait for a thread there: on Windows that is DllMain).
    if (liveInstanceCount() == 0)
        diag::stopBackground();
    return kSuccess;
}

FFMixed process(CFFGLPlugin* p, ProcessOpenGLStruct* frame)
{
    // Only in the instance's own context: in any other, its GL names mean other objects.
    if (!frame || !p->ContextIsCurrent())
        return kFail;
    if (!p->connected) {
        p->Connect();
        p->connected = true;
    }
    return mixedUInt(p->ProcessOpenGL(frame));
}

// ---- metadata from the query instance ----

FFMixed getRange(GetRangeStruct* r)
{
    CFFGLPlugin* q = queryInstance();
    const HostParamRecord* record = (q && r) ? q->GetParamRecord(r->parameterNumber) : nullptr;
    if (!record)
        return kFail;
    r->range = record->type == FF_TYPE_STANDARD || record->type == FF_TYPE_INTEGER ? record->range : RangeStruct{0.0f, 1.0f};
    return kSuccess;
}

FFMixed parameterMetadata(FFUInt32 code, FFMixed input)
{
    CFFGLPlugin* q = queryInstance();
    if (!q)
        return code == FF_GET_PARAMETER_NAME || code == FF_GET_PARAMETER_ELEMENT_NAME ? mixedPointer(nullptr) : kFail;
    if (code == FF_GET_NUM_PARAMETERS)
        return mixedUInt(q->GetNumParams());
    if (code == FF_GET_PARAMETER_ELEMENT_NAME || code == FF_GET_PARAMETER_ELEMENT_VALUE) {
        const auto* e = structArg<GetParameterElementNameStruct>(input);
        const HostParamRecord* r = e ? q->GetParamRecord(e->ParameterNumber) : nullptr;
        const bool ok = r && e->ElementNumber < r->elementNames.size();
        if (code == FF_GET_PARAMETER_ELEMENT_NAME)
            return mixedPointer(ok ? r->elementNames[e->ElementNumber].c_str() : nullptr);
        return ok ? mixedFloat(r->elementValues[e->ElementNumber]) : kFail;
    }
    const HostParamRecord* r = q->GetParamRecord(input.UIntValue);
    switch (code) {
    case FF_GET_PARAMETER_NAME:
        return mixedPointer(r ? r->name.c_str() : nullptr);
    case FF_GET_PARAMETER_DEFAULT:
        return r ? mixedFloat(r->defaultValue) : kFail;
    case FF_GET_PARAMETER_TYPE:
        return r ? mixedUInt(r->type) : kFail;
    case FF_GET_NUM_PARAMETER_ELEMENTS:
        return r ? mixedUInt(static_cast<FFUInt32>(r->elementNames.size())) : kFail;
    case FF_GET_PARAMETER_USAGE:
        return r ? mixedUInt(FF_USAGE_STANDARD) : kFail;
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
        return mixedUInt(0);
    default:
        return kFail;
    }
}

// Copies at most maxToWrite bytes and never writes a terminator (the host zero-fills).
FFMixed writeHostString(GetStringStruct* s, const std::string& text)
{
    if (!s || !s->stringBuffer.address || s->stringBuffer.maxToWrite == 0)
        return kFail;
    const size_t n = std::min<size_t>(text.size(), s->stringBuffer.maxToWrite);
    std::memcpy(s->stringBuffer.address, text.data(), n);
    return kSuccess;
}

FFMixed displayName(CFFGLPlugin* instanceOrNull, GetStringStruct* s)
{
    CFFGLPlugin* source = instanceOrNull ? instanceOrNull : queryInstance();
    const HostParamRecord* r = (source && s) ? source->GetParamRecord(s->parameterNumber) : nullptr;
    return r ? writeHostString(s, r->displayName) : kFail;
}

FFMixed capability(FFUInt32 cap, const CFFGLPlugin* q)
{
    switch (cap) {
    case FF_CAP_SET_TIME:
        return mixedUInt(FF_TRUE);
    case FF_CAP_MINIMUM_INPUT_FRAMES:
        return mixedUInt(q ? q->GetMinInputs() : 1);
    case FF_CAP_MAXIMUM_INPUT_FRAMES:
        return mixedUInt(q ? q->GetMaxInputs() : 1);
    default:
        return mixedUInt(FF_FALSE);
    }
}

// ---- instance codes ----

// Texts handed back by pointer live in the calling thread's own buffer, valid until that thread's
// next such call: never in the instance, which another thread may free as soon as the call returns.
// Plain bytes, so that nothing of the thread's storage outlives the library's code.
constexpr size_t kAnswerCapacity = 1024;
thread_local char t_answer[kAnswerCapacity];

// Whole and NUL-terminated; a text longer than the buffer ends at the last whole UTF-8 character
// that fits.
const char* threadAnswer(const char* text)
{
    size_t n = std::strlen(text);
    if (n >= kAnswerCapacity) {
        n = kAnswerCapacity - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(t_answer, text, n);
    t_answer[n] = '\0';
    return t_answer;
}

FFMixed setParameter(CFFGLPlugin* p, const SetParameterStruct* s)
{
    if (!s || s->ParameterNumber >= p->GetNumParams())
        return kFail;
    if (p->IsTextParameter(s->ParameterNumber))
        return mixedUInt(p->SetTextParameter(s->ParameterNumber, static_cast<const char*>(s->NewParameterValue.PointerValue)));
    return mixedUInt(p->SetFloatParameter(s->ParameterNumber, floatOf(s->NewParameterValue)));
}

FFMixed getParameter(CFFGLPlugin* p, FFUInt32 index)
{
    if (index >= p->GetNumParams())
        return kFail;
    if (p->IsTextParameter(index)) {
        const char* text = p->GetTextParameter(index);
        return mixedPointer(text ? threadAnswer(text) : nullptr);
    }
    return mixedFloat(p->GetFloatParameter(index));
}

// NULL on failure, which every host checks. The text is whole and NUL-terminated; hosts that read
// only 16 bytes see its start.
FFMixed parameterDisplay(CFFGLPlugin* p, FFUInt32 index)
{
    if (index >= p->GetNumParams())
        return mixedPointer(nullptr);
    return mixedPointer(threadAnswer(p->GetParameterDisplay(index).c_str()));
}

FFMixed instanceCall(FFUInt32 code, FFMixed input, CFFGLPlugin* p)
{
    switch (code) {
    case FF_GET_PARAMETER_DISPLAY:
        return parameterDisplay(p, input.UIntValue);
    case FF_SET_PARAMETER:
        return setParameter(p, structArg<SetParameterStruct>(input));
    case FF_GET_PARAMETER:
        return getParameter(p, input.UIntValue);
    case FF_GET_INPUT_STATUS:
        return mixedUInt(p->GetInputStatus(input.UIntValue));
    case FF_PROCESS_OPENGL:
        return process(p, structArg<ProcessOpenGLStruct>(input));
    case kGetProgramsSettled:  // our own code, beyond FFGL (ProgramsSettled.h)
        return mixedUInt(p->ProgramsSettled() ? FF_TRUE : FF_FALSE);
    case FF_DEINSTANTIATE_GL:
        return deinstantiate(p);  // the caller's reference keeps it until the call returns
    case FF_SET_TIME: {
        const auto* t = structArg<double>(input);
        return t ? mixedUInt(p->SetTime(*t)) : kFail;
    }
    case FF_CONNECT:
        return mixedUInt(p->Connect());
    case FF_DISCONNECT:
        return mixedUInt(p->Disconnect());
    case FF_RESIZE: {
        const auto* vp = structArg<FFGLViewportStruct>(input);
        return validViewport(vp) ? mixedUInt(p->Resize(vp)) : kFail;
    }
    case FF_SET_BEATINFO: {
        const auto* b = structArg<SetBeatinfoStruct>(input);
        return b ? mixedUInt(p->SetBeatInfo(b->bpm, b->barPhase)) : kFail;
    }
    case FF_SET_HOSTINFO: {
        const auto* h = structArg<SetHostinfoStruct>(input);
        if (!h)
            return kFail;
        p->SetHostInfo(h->name, h->version);
        return kSuccess;
    }
    case FF_SET_SAMPLERATE:
        p->SetSampleRate(input.UIntValue);
        return kSuccess;
    case FF_GET_PARAMETER_EVENTS: {
        auto* e = structArg<GetParamEventsStruct>(input);
        if (!e)
            return kFail;
        p->PrepareParamEvents();
        e->numEvents = 0;  // this plugin never changes its own parameters
        return kSuccess;
    }
    case FF_GET_PARAM_DISPLAY_NAME:
        return displayName(p, structArg<GetStringStruct>(input));
    case FF_GET_PRAMETER_VISIBILITY: {
        const HostParamRecord* r = p->GetParamRecord(input.UIntValue);
        return r ? mixedUInt(r->visible ? FF_TRUE : FF_FALSE) : kFail;
    }
    default:  // 37 and 49: no buffer parameters and no optional capability here
        return kFail;
    }
}

bool isInstanceCode(FFUInt32 code)
{
    switch (code) {
    case FF_GET_PARAMETER_DISPLAY:
    case FF_SET_PARAMETER:
    case FF_GET_PARAMETER:
    case FF_GET_INPUT_STATUS:
    case FF_PROCESS_OPENGL:
    case FF_DEINSTANTIATE_GL:
    case FF_SET_TIME:
    case FF_CONNECT:
    case FF_DISCONNECT:
    case FF_RESIZE:
    case FF_SET_PARAMETER_ELEMENT_VALUE:
    case FF_SET_BEATINFO:
    case FF_SET_HOSTINFO:
    case FF_SET_SAMPLERATE:
    case FF_GET_PARAMETER_EVENTS:
    case FF_ENABLE_PLUGIN_CAP:
    case kGetProgramsSettled:
        return true;
    default:
        return false;
    }
}

FFMixed globalCall(FFUInt32 code, FFMixed input)
{
    const PluginRecord* record = registeredPlugin();
    switch (code) {
    case FF_GET_INFO:
        return record ? mixedPointer(&record->info) : kFail;
    case FF_GET_EXTENDED_INFO:
        return record ? mixedPointer(&record->extendedInfo) : kFail;
    case FF_INITIALISE_V2:
        return record ? kSuccess : kFail;
    case FF_DEINITIALISE: {
        std::unique_ptr<CFFGLPlugin> query;
        {
            std::lock_guard<std::mutex> lock(g_queryMutex);
            query = std::move(g_queryInstance);
        }
        query.reset();
        releaseSharedGLState();
        diag::stopBackground();
        return kSuccess;
    }
    case FF_GET_PLUGIN_CAPS:
        return record ? capability(input.UIntValue, queryInstance()) : kFail;
    case FF_INSTANTIATE_GL:
        return instantiate(structArg<FFGLViewportStruct>(input));
    case FF_GET_PLUGIN_SHORT_NAME:
    case FF_GET_FILE_PARAMETER_EXTENSION:
        return mixedPointer(nullptr);
    case FF_GET_RANGE:
        return getRange(structArg<GetRangeStruct>(input));
    case FF_GET_THUMBNAIL: {
        if (auto* t = structArg<GetThumbnailStruct>(input))
            t->width = t->height = 0;
        return kFail;
    }
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
        return kFail;
    case FF_GET_PARAM_GROUP: {
        auto* s = structArg<GetStringStruct>(input);
        return (s && s->stringBuffer.address && s->stringBuffer.maxToWrite > 0) ? kSuccess : kFail;  // ungrouped
    }
    case FF_GET_PRAMETER_VISIBILITY: {
        CFFGLPlugin* q = queryInstance();
        const HostParamRecord* r = q ? q->GetParamRecord(input.UIntValue) : nullptr;
        return r ? mixedUInt(r->visible ? FF_TRUE : FF_FALSE) : kFail;
    }
    case FF_GET_PARAM_DISPLAY_NAME:
        return displayName(nullptr, structArg<GetStringStruct>(input));
    case kGetParamNote:  // our own code, beyond FFGL (ParamNotes.h)
        return mixedUInt(answerParamNote(queryInstance(), structArg<ParamNoteQuery>(input)));
    case FF_GET_NUM_PARAMETERS:
    case FF_GET_PARAMETER_NAME:
    case FF_GET_PARAMETER_DEFAULT:
    case FF_GET_PARAMETER_TYPE:
    case FF_GET_NUM_PARAMETER_ELEMENTS:
    case FF_GET_PARAMETER_USAGE:
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE:
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
        return parameterMetadata(code, input);
    default:  // retired, unassigned and unknown codes
        return kFail;
    }
}

}  // namespace

namespace {

FFMixed dispatchCall(FFUInt32 code, FFMixed input, FFInstanceID instance)
{
    const bool withInstance = isInstanceCode(code) ||
                              (instance && (code == FF_GET_PRAMETER_VISIBILITY || code == FF_GET_PARAM_DISPLAY_NAME));
    if (!withInstance)
        return globalCall(code, input);
    const InstanceRef p = liveInstance(instance);
    if (!p)
        return code == FF_GET_PARAMETER_DISPLAY ? mixedPointer(nullptr) : kFail;
    return instanceCall(code, input, p.get());
}

bool returnsPointer(FFUInt32 code)
{
    return code == FF_GET_INFO || code == FF_GET_EXTENDED_INFO || code == FF_INSTANTIATE_GL ||
           code == FF_GET_PARAMETER_DISPLAY || code == FF_GET_PARAMETER_NAME || code == FF_GET_PARAMETER_ELEMENT_NAME;
}

}  // namespace

FFMixed dispatch(FFUInt32 code, FFMixed input, FFInstanceID instance)
{
    // Nothing may unwind into the host: an exception (out of memory, say) is a failed call.
    try {
        return dispatchCall(code, input, instance);
    } catch (...) {
        if (code == FF_GET_PARAMETER_DISPLAY)
            return mixedPointer(nullptr);
        return returnsPointer(code) ? failPointerResult() : kFail;
    }
}

void setLogCallback(FFLogCallback callback) { g_logCallback.store(callback); }

void logToHost(const char* message)
{
    FFLogCallback callback = g_logCallback.load();
    if (callback && message)
        callback(message);
}

size_t liveInstanceCount()
{
    std::lock_guard<std::mutex> lock(g_instancesMutex);
    return g_instances.size();
}

}  // namespace ffgl
