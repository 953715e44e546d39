/*
 * Classifies parameter types, turns plugin and parameter type codes into names, and formats values
 * and domains as text a user reads. formatValue is the base that describeValue and describeDomain
 * build on, using the labels, option values and range a ParamInfo carries.
 */
#include "plugin/PluginInfo.h"

#include <charconv>
#include <cmath>

#include "ffgl/FFGLTypes.h"

namespace host {

bool ParamInfo::isOption() const { return type == ffgl::FF_TYPE_OPTION; }

bool ParamInfo::hasRange() const { return type == ffgl::FF_TYPE_STANDARD || type == ffgl::FF_TYPE_INTEGER; }

bool ParamInfo::isText() const { return type == ffgl::FF_TYPE_TEXT || type == ffgl::FF_TYPE_FILE; }

int ParamInfo::optionIndex(float value) const
{
    // Linear scan that keeps the first nearest value, because the comparison is strict so ties
    // stay with the earlier index; with no option values it returns -1. For example, values {0, 1,
    // 2} and 1.4 give distances 1.4, 0.4 and 0.6, so the result is 1.
    int best = -1;
    for (size_t i = 0; i < optionValues.size(); ++i)
        if (best < 0 || std::fabs(optionValues[i] - value) < std::fabs(optionValues[best] - value))
            best = static_cast<int>(i);
    return best;
}

const char* pluginTypeName(uint32_t type)
{
    static const char* const names[] = {"effect", "source", "mixer"};
    // Codes from 3 upward fall to "unknown" instead of indexing past the table.
    return type < 3 ? names[type] : "unknown";
}

const char* paramTypeName(uint32_t type)
{
    struct Entry {
        uint32_t type;
        const char* name;
    };
    static const Entry names[] = {
        {0, "boolean"}, {1, "event"},    {2, "red"},     {3, "green"},       {4, "blue"},
        {5, "x"},       {6, "y"},        {10, "standard"}, {11, "option"},   {12, "buffer"},
        {13, "integer"}, {14, "file"},   {100, "text"},  {200, "hue"},       {201, "saturation"},
        {202, "brightness"}, {203, "alpha"},
    };
    for (const Entry& e : names)
        if (e.type == type)
            return e.name;
    return "unknown";
}

std::string formatValue(float value)
{
    char text[32];
    // With no format given, to_chars writes the shortest round-trip form with no terminating NUL,
    // so the string is built from the range up to result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string describeValue(const ParamInfo& param, float value)
{
    const int option = param.isOption() ? param.optionIndex(value) : -1;
    if (option < 0)
        return formatValue(value);
    // readOptions pushes one label for each option value, so an index found in optionValues is
    // valid in optionLabels: value 1 with labels {"No Motion", "Motion"} gives "1 (Motion)".
    return formatValue(value) + " (" + param.optionLabels[option] + ")";
}

std::string describeDomain(const ParamInfo& param)
{
    if (param.isOption()) {
        std::string text;
        for (const std::string& label : param.optionLabels)
            text += (text.empty() ? "" : " | ") + label;
        return text;
    }
    if (param.hasRange())
        return formatValue(param.minimum) + " .. " + formatValue(param.maximum);
    return "";
}

}  // namespace host
