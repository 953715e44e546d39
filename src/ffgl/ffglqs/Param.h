#pragma once
// A host parameter: its name is at the same time the host name, the name of a `uniform float`
// in the effect's programs and the key by which the framework finds it.
#include <memory>
#include <string>

#include "ffgl/FFGLTypes.h"

namespace ffglqs {

class Param {
public:
    Param(std::string name, FFUInt32 type, float value);
    virtual ~Param() = default;

    const std::string& GetName() const { return name_; }
    FFUInt32 GetType() const { return type_; }
    float GetValue() const { return value_; }
    // False (value unchanged) for values the parameter cannot hold, e.g. NaN.
    virtual bool SetValue(float value);
    // The value as a short text for a host's display (code 7).
    virtual std::string DisplayText() const;

protected:
    std::string name_;
    FFUInt32 type_;
    float value_;
};

}  // namespace ffglqs
