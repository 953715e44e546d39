#pragma once
// The host-facing instance: what plugMain's instance codes reach. Holds the per-instance host
// state (viewport, host time, beat information) and the host-facing parameter records, and
// declares the virtual operations in the order of the SDK's slots.
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"

typedef FFUInt32 FFResult;

// What the host learns about one parameter (codes 5, 6, 15, 31, 35, 36, 41, 45, 51).
struct HostParamRecord {
    std::string name;
    FFUInt32 type = ffgl::FF_TYPE_STANDARD;
    float defaultValue = 0.0f;
    RangeStruct range{0.0f, 1.0f};
    std::vector<std::string> elementNames;
    std::vector<float> elementValues;
    std::string displayName;
    bool visible = true;
    // For a person at the controls: what one unit of the value is ("seconds", "ticks per second"),
    // and one line of help. Either may be empty. FFGL has no code for them.
    std::string unit;
    std::string help;
};

class CFFGLPlugin {
public:
    CFFGLPlugin();
    virtual ~CFFGLPlugin();
    CFFGLPlugin(const CFFGLPlugin&) = delete;
    CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;

    virtual FFResult InitGL(const FFGLViewportStruct* viewport);
    virtual FFResult DeInitGL();
    virtual std::string GetParameterDisplay(unsigned index);
    virtual FFResult SetFloatParameter(unsigned index, float value);
    virtual FFResult SetTextParameter(unsigned index, const char* value);
    virtual float GetFloatParameter(unsigned index);
    virtual const char* GetTextParameter(unsigned index);
    virtual FFResult ProcessOpenGL(ProcessOpenGLStruct* frame);
    virtual FFResult SetTime(double time);
    virtual FFResult SetBeatInfo(float bpm, float barPhase);
    virtual void SetHostInfo(const char* name, const char* version);
    virtual void SetSampleRate(unsigned rate);
    virtual void PrepareParamEvents() {}
    virtual FFUInt32 GetInputStatus(unsigned index);
    virtual const char* GetShortName() { return nullptr; }
    virtual FFResult Connect() { return ffgl::FF_SUCCESS; }
    virtual FFResult Disconnect() { return ffgl::FF_SUCCESS; }
    virtual FFResult Resize(const FFGLViewportStruct* viewport);
    // Whether the GL context the instance was made in is the current one: frames and GL work happen
    // only there.
    virtual bool ContextIsCurrent() const { return true; }
    // True once every program the instance asked for is built (or failed); until then some frames
    // may draw with a general program or spend part of their time on one program's build step.
    virtual bool ProgramsSettled() const { return true; }

    // Host-facing parameter records.
    unsigned GetNumParams() const { return static_cast<unsigned>(paramRecords_.size()); }
    const HostParamRecord* GetParamRecord(unsigned index) const;
    bool IsTextParameter(unsigned index) const;
    void SetParamDisplayName(unsigned index, const std::string& displayName);
    // Unit and one-line help of a parameter (see HostParamRecord); an index past the list is ignored.
    void SetParamNote(unsigned index, const std::string& unit, const std::string& help);

    unsigned GetMinInputs() const { return minInputs_; }
    unsigned GetMaxInputs() const { return maxInputs_; }

    bool connected = false;  // set by the dispatch around process and de-instantiate

protected:
    unsigned AddParamRecord(HostParamRecord record);
    void SetMinInputs(unsigned n) { minInputs_ = n; }
    void SetMaxInputs(unsigned n) { maxInputs_ = n; }

    FFGLViewportStruct currentViewport{0, 0, 0, 0};
    double hostTime = 0.0;
    float bpm = 120.0f;
    float barPhase = 0.0f;
    std::string hostName;
    std::string hostVersion;
    unsigned sampleRate = 0;

private:
    std::vector<HostParamRecord> paramRecords_;
    unsigned minInputs_ = 1;
    unsigned maxInputs_ = 1;
};
