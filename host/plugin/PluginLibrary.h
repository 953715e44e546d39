#pragma once
// One loaded FFGL plugin library, spoken to only through plugMain. Loading runs the global part of
// a host's conversation (log callback, info, initialise, extended info, capabilities, parameter
// metadata); unload() deinitialises and unloads. Needs no GL context.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/DynamicLibrary.h"
#include "plugin/HostManners.h"
#include "plugin/PluginInfo.h"
#include "ffgl/FFGLTypes.h"

namespace host {

class PluginLibrary {
public:
    // Loads and initialises a plugin; nullptr with a message when it is not a usable FFGL 2 plugin.
    static std::unique_ptr<PluginLibrary> load(const std::string& path, std::string* error,
                                               HostManners manners = HostManners::Polite);
    ~PluginLibrary();  // unload() if still loaded (no GL needed)
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Deinitialise (code 2) and unload. Every instance must be released before.
    void unload();
    bool loaded() const { return library_ != nullptr; }

    const std::string& path() const { return path_; }
    const PluginInfo& info() const { return info_; }
    const std::vector<ParamInfo>& params() const { return params_; }
    const ParamInfo* findParam(const std::string& name) const;
    bool hasLogCallback() const { return setLogCallback_ != nullptr; }
    HostManners manners() const { return manners_; }
    bool rough() const { return manners_ == HostManners::Rough; }

    // Raw plugMain. Use low32()/asFloat()/isFailPointer() on the result.
    FFMixed call(FFUInt32 code, FFMixed value, FFInstanceID instance = nullptr) const;
    // An integer (or float bits) as this host passes it: a rough host fills the upper 32 bits.
    FFMixed integer(FFUInt32 value) const;
    FFUInt32 callUInt(FFUInt32 code, FFUInt32 value, FFInstanceID instance = nullptr) const;
    FFUInt32 callWith(FFUInt32 code, const void* input, FFInstanceID instance = nullptr) const;

    // Where plugin log messages go (process-wide: the callback carries no context). The default
    // writes "[plugin] message" to standard error.
    static void setLogHandler(std::function<void(const std::string&)> handler);

private:
    PluginLibrary() = default;
    bool initialise(std::string* error);
    bool readInfo(std::string* error);
    void readExtendedInfo();
    void readCapabilities();
    bool readParams(std::string* error);
    ParamInfo readParam(FFUInt32 index) const;
    void readOptions(ParamInfo& param) const;
    std::string readNote(FFUInt32 index, FFUInt32 kind) const;

    std::string path_;
    std::unique_ptr<DynamicLibrary> library_;
    FF_Main_FuncPtr plugMain_ = nullptr;
    FF_SetLogCallback_FuncPtr setLogCallback_ = nullptr;
    bool initialised_ = false;
    HostManners manners_ = HostManners::Polite;
    PluginInfo info_;
    std::vector<ParamInfo> params_;
};

}  // namespace host
