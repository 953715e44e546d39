#pragma once
// "Name=value" settings as a user types them, checked against a plugin's parameters.
#include <string>
#include <vector>

#include "plugin/PluginInfo.h"
#include "ffgl/FFGLTypes.h"

namespace host {

struct ParamSetting {
    FFUInt32 index = 0;
    float value = 0;
};

// Name: the parameter name exactly, else its name or display name in any letter case, with
// spaces for underscores.
// Value: for options an option label (any letter case) or the option's number; otherwise a
// finite number inside the parameter's range. On failure the message names what is valid: the
// parameter names, the option labels, or the range.
bool parseParamSetting(const std::string& text, const std::vector<ParamInfo>& params, ParamSetting* out,
                       std::string* error);
// The parameter by name as above; nullptr with a message listing the names when there is none.
const ParamInfo* findParamNamed(const std::string& name, const std::vector<ParamInfo>& params, std::string* error);

}  // namespace host
