/*
 * Implements the slider parameter, whose SetValue clamps finite values into its range.
 */
#include "ffgl/ffglqs/ParamRange.h"

#include <algorithm>
#include <cmath>

namespace ffglqs {

std::shared_ptr<ParamRange> ParamRange::Create(std::string name, float value, RangeStruct range)
{
    return std::make_shared<ParamRange>(std::move(name), value, range);
}

ParamRange::ParamRange(std::string name, float value, RangeStruct range)
    : Param(std::move(name), ffgl::FF_TYPE_STANDARD, value), range_(range)
{
}

bool ParamRange::SetValue(float value)
{
    if (!std::isfinite(value))
        return false;
    // The bounds are ordered first, so a range given as {1, 0} still clamps 1.5 to 1.
    Store(std::clamp(value, std::min(range_.min, range_.max), std::max(range_.min, range_.max)));
    return true;
}

}  // namespace ffglqs
