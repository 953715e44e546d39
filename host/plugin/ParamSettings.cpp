/*
 * Parses a setting such as "Hue Shift=0.5" into a parameter index and a float value. The name is
 * matched exactly first, then loosely. Text parameters are refused. Option parameters accept a
 * label, compared without case, or an index into the option list; other parameters accept a finite
 * number, checked against the range when the parameter has one. Each failure writes a message that
 * lists the valid choices when an error string is given.
 */
#include "plugin/ParamSettings.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace host {
namespace {

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "Hue_Shift", "hue shift" and "HUE SHIFT" name the same parameter.
std::string looseName(const std::string& name)
{
    std::string text = lower(name);
    for (char& c : text)
        if (c == '_')
            c = ' ';
    return text;
}

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    // Only blanks and tabs are cut, and an all-blank text gives "".
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

bool parseNumber(const std::string& text, float* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, so "0.5x" and "1,5" fail. Infinities and NaN parse but are
    // refused.
    if (*end != '\0' || !std::isfinite(v))
        return false;
    *value = static_cast<float>(v);
    // A value such as 1e300 fits a double but becomes infinite as a float, so it is refused here.
    return std::isfinite(*value);
}

const ParamInfo* findByName(const std::string& name, const std::vector<ParamInfo>& params)
{
    // An exact match wins over a loose one. Otherwise the first loose match in list order, by name
    // or display name, is taken.
    for (const ParamInfo& p : params)
        if (p.name == name)
            return &p;
    const std::string wanted = looseName(name);
    for (const ParamInfo& p : params)
        if (looseName(p.name) == wanted || (!p.displayName.empty() && looseName(p.displayName) == wanted))
            return &p;
    return nullptr;
}

std::string joinNames(const std::vector<ParamInfo>& params)
{
    std::string text;
    for (const ParamInfo& p : params)
        text += (text.empty() ? "" : ", ") + p.name;
    return text;
}

std::string joinLabels(const ParamInfo& param)
{
    std::string text;
    for (size_t i = 0; i < param.optionLabels.size(); ++i)
        text += (i ? ", " : "") + std::to_string(i) + " \"" + param.optionLabels[i] + "\"";
    return text;
}

bool parseOption(const ParamInfo& param, const std::string& text, float* value, std::string* error)
{
    // Labels are tried first, so a label that reads like a number wins over the index of that
    // number.
    for (size_t i = 0; i < param.optionLabels.size(); ++i)
        if (lower(param.optionLabels[i]) == lower(text)) {
            *value = param.optionValues[i];
            return true;
        }
    float number = 0;
    // Only a whole, in-range index counts. With three options, "2" picks the third value, while
    // "2.5" and "3" fail.
    if (parseNumber(text, &number) && number == std::floor(number) && number >= 0 &&
        number < static_cast<float>(param.optionValues.size())) {
        *value = param.optionValues[static_cast<size_t>(number)];
        return true;
    }
    if (error) *error = "unknown option '" + text + "' for " + param.name + "; options: " + joinLabels(param);
    return false;
}

bool parseRanged(const ParamInfo& param, const std::string& text, float* value, std::string* error)
{
    // Built before parsing because both error messages quote it.
    const std::string range = formatValue(param.minimum) + " .. " + formatValue(param.maximum);
    if (!parseNumber(text, value)) {
        if (error) *error = param.name + "=" + text + ": expected a number in " + range;
        return false;
    }
    // A parameter without a range accepts any finite number.
    if (param.hasRange() && (*value < param.minimum || *value > param.maximum)) {
        if (error) *error = param.name + "=" + text + " is out of range " + range;
        return false;
    }
    return true;
}

}  // namespace

bool parseParamSetting(const std::string& text, const std::vector<ParamInfo>& params, ParamSetting* out,
                       std::string* error)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        if (error) *error = "expected Name=value, got '" + text + "'";
        return false;
    }
    // The split is at the first '=', so the value may itself contain '='; both sides are trimmed.
    const std::string name = trim(text.substr(0, eq)), valueText = trim(text.substr(eq + 1));
    const ParamInfo* param = findParamNamed(name, params, error);
    if (!param)
        return false;
    if (param->isText()) {
        if (error) *error = param->name + " is a text parameter; this host sets numbers and options only";
        return false;
    }
    // The index is stored even when the value then fails to parse.
    out->index = param->index;
    return param->isOption() ? parseOption(*param, valueText, &out->value, error)
                             : parseRanged(*param, valueText, &out->value, error);
}

const ParamInfo* findParamNamed(const std::string& name, const std::vector<ParamInfo>& params, std::string* error)
{
    const ParamInfo* param = findByName(name, params);
    if (!param && error)
        *error = "unknown parameter '" + name + "'; parameters: " + joinNames(params);
    return param;
}

}  // namespace host
