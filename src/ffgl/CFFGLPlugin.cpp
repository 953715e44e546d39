/*
 * Default behaviour for the host-facing instance. The GL steps only keep the viewport. Parameter
 * access and frame processing fail until a subclass overrides them. Host time and beat data are
 * stored only when finite. Parameter records live in one vector: AddParamRecord appends and
 * returns the new index, and each accessor checks the index against the vector's size, so an
 * out-of-range index gives null, false or no change.
 */
#include "ffgl/CFFGLPlugin.h"

#include <cmath>

using namespace ffgl;

CFFGLPlugin::CFFGLPlugin() = default;
CFFGLPlugin::~CFFGLPlugin() = default;

FFResult CFFGLPlugin::InitGL(const FFGLViewportStruct* viewport)
{
    if (!viewport)
        return FF_FAIL;
    // The viewport is copied whole and its size is not checked here; the dispatch validates it
    // before InitGL and Resize.
    currentViewport = *viewport;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::DeInitGL() { return FF_SUCCESS; }

std::string CFFGLPlugin::GetParameterDisplay(unsigned) { return {}; }

FFResult CFFGLPlugin::SetFloatParameter(unsigned, float) { return FF_FAIL; }

FFResult CFFGLPlugin::SetTextParameter(unsigned, const char*) { return FF_FAIL; }

float CFFGLPlugin::GetFloatParameter(unsigned) { return 0.0f; }

const char* CFFGLPlugin::GetTextParameter(unsigned) { return nullptr; }

FFResult CFFGLPlugin::ProcessOpenGL(ProcessOpenGLStruct*) { return FF_FAIL; }

FFResult CFFGLPlugin::SetTime(double time)
{
    // A NaN or infinite time is refused, and the last good time stays.
    if (!std::isfinite(time))
        return FF_FAIL;
    hostTime = time;
    return FF_SUCCESS;
}

FFResult CFFGLPlugin::SetBeatInfo(float newBpm, float newBarPhase)
{
    if (!std::isfinite(newBpm) || !std::isfinite(newBarPhase))
        return FF_FAIL;
    bpm = newBpm;
    barPhase = newBarPhase;
    return FF_SUCCESS;
}

void CFFGLPlugin::SetHostInfo(const char* name, const char* version)
{
    // Null becomes an empty string, so both fields always hold text.
    hostName = name ? name : "";
    hostVersion = version ? version : "";
}

void CFFGLPlugin::SetSampleRate(unsigned rate) { sampleRate = rate; }

// Every index below maxInputs_ is reported in use; with the default of 1, index 0 is in use and
// index 1 fails.
FFUInt32 CFFGLPlugin::GetInputStatus(unsigned index) { return index < maxInputs_ ? FF_INPUT_INUSE : FF_FAIL; }

FFResult CFFGLPlugin::Resize(const FFGLViewportStruct* viewport)
{
    if (!viewport)
        return FF_FAIL;
    currentViewport = *viewport;
    return FF_SUCCESS;
}

const HostParamRecord* CFFGLPlugin::GetParamRecord(unsigned index) const
{
    return index < paramRecords_.size() ? &paramRecords_[index] : nullptr;
}

bool CFFGLPlugin::IsTextParameter(unsigned index) const
{
    const HostParamRecord* r = GetParamRecord(index);
    // File parameters count as text too, so the dispatch hands them strings rather than floats.
    return r && (r->type == FF_TYPE_TEXT || r->type == FF_TYPE_FILE);
}

void CFFGLPlugin::SetParamDisplayName(unsigned index, const std::string& displayName)
{
    if (index < paramRecords_.size())
        paramRecords_[index].displayName = displayName;
}

void CFFGLPlugin::SetParamNote(unsigned index, const std::string& unit, const std::string& help)
{
    if (index >= paramRecords_.size())
        return;
    paramRecords_[index].unit = unit;
    paramRecords_[index].help = help;
}

unsigned CFFGLPlugin::AddParamRecord(HostParamRecord record)
{
    paramRecords_.push_back(std::move(record));
    // The new record is last, so its index is size minus one: the first record added gets 0.
    return static_cast<unsigned>(paramRecords_.size() - 1);
}
