#pragma once
// What a plugin tells a host about itself at load time, copied out of the plugin's memory.
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct PluginInfo {
    std::string name;  // at most 16 bytes
    std::string id;    // exactly 4 bytes
    uint32_t apiMajor = 0, apiMinor = 0;
    uint32_t type = 0;  // 0 effect, 1 source, 2 mixer
    uint32_t versionMajor = 0, versionMinor = 0;
    std::string description, about;
    uint32_t minInputs = 0, maxInputs = 0;
    bool setsTime = false;  // capability 5
};

struct ParamInfo {
    uint32_t index = 0;
    std::string name;         // code 5
    std::string displayName;  // code 51 (needs an instance); empty means "show the name"
    uint32_t type = 0;        // code 15
    float defaultValue = 0;   // code 6: float bits (for options, the index)
    float minimum = 0, maximum = 1;  // code 41 for standard and integer parameters
    std::vector<std::string> optionLabels;  // codes 31/35 for options
    std::vector<float> optionValues;        // code 36
    // Our plugins' unit and one line of help (ffgl/ParamNotes.h); empty for other plugins.
    std::string unit, help;

    bool isOption() const;
    bool hasRange() const;  // standard and integer parameters
    bool isText() const;    // text and file parameters carry char* instead of float bits
    const std::string& label() const { return displayName.empty() ? name : displayName; }
    // Index of the option whose value is nearest to v (-1 for non-options).
    int optionIndex(float value) const;
};

const char* pluginTypeName(uint32_t type);
const char* paramTypeName(uint32_t type);
// "0.25", "1", "0.92": shortest text that reads back as the same float.
std::string formatValue(float value);
// A value as a user reads it: a number, or "1 (Motion)" for an option.
std::string describeValue(const ParamInfo& param, float value);
// "0 .. 1" for ranges, "No Motion | Motion" for options.
std::string describeDomain(const ParamInfo& param);

}  // namespace host
