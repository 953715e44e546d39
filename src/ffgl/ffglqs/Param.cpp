/*
 * Implements the base parameter: the constructor seeds both the host value and the frame value,
 * SetValue refuses non-finite input, and DisplayText prints the host's value with three decimals.
 */
#include "ffgl/ffglqs/Param.h"

#include <cmath>
#include <cstdio>

namespace ffglqs {

Param::Param(std::string name, FFUInt32 type, float value)
    : name_(std::move(name)), type_(type), value_(value), frameValue_(value)
{
}

bool Param::SetValue(float value)
{
    if (!std::isfinite(value))
        return false;
    Store(value);
    return true;
}

std::string Param::DisplayText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(HostValue()));
    return text;
}

}  // namespace ffglqs
