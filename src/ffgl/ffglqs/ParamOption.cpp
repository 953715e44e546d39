/*
 * Implements the drop-down parameter. A value is stored unrounded once its integer part is checked
 * against the option count, and is read back as the nearest index, clamped to the list.
 */
#include "ffgl/ffglqs/ParamOption.h"

#include <algorithm>
#include <cmath>

namespace ffglqs {

std::shared_ptr<ParamOption> ParamOption::Create(std::string name, std::vector<std::string> options, int defaultIndex)
{
    return std::make_shared<ParamOption>(std::move(name), std::move(options), defaultIndex);
}

ParamOption::ParamOption(std::string name, std::vector<std::string> options, int defaultIndex)
    : Param(std::move(name), ffgl::FF_TYPE_OPTION, 0.0f), options_(std::move(options))
{
    // The default goes through SetValue, so an out-of-range index becomes 0. Latch then copies it
    // into the frame value, which the Param constructor set to 0.
    SetValue(static_cast<float>(defaultIndex));
    Latch();
}

bool ParamOption::SetValue(float value)
{
    if (!std::isfinite(value))
        return false;
    // With three options: 2.7 truncates to 2 and is stored as 2.7; 3.0 truncates to 3, names no
    // option and is stored as 0.
    const double integerPart = std::trunc(static_cast<double>(value));
    const bool namesAnOption = integerPart >= 0.0 && integerPart < static_cast<double>(options_.size());
    Store(namesAnOption ? value : 0.0f);
    return true;
}

std::string ParamOption::DisplayText() const
{
    return options_.empty() ? std::string() : options_[IndexOf(HostValue())];
}

size_t ParamOption::IndexOf(float value) const
{
    const long nearest = std::lround(value);
    // 2.7 rounds to 3 and is clamped to 2; an empty list gives 0 without clamping.
    return options_.empty() ? 0 : static_cast<size_t>(std::clamp<long>(nearest, 0, static_cast<long>(options_.size()) - 1));
}

}  // namespace ffglqs
