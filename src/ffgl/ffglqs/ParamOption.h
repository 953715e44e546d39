#pragma once
// A drop-down (FFGL type 11): an ordered list of option names with element values 0, 1, 2, ...
// The held value is the float the host last set, unrounded. One whose integer part names no option
// (negative, or not below the option count) is held as 0 and selects the first option, as hosts
// that send an unknown index expect; a value that is not finite is refused.
#include <vector>

#include "ffgl/ffglqs/Param.h"

namespace ffglqs {

class ParamOption : public Param {
public:
    static std::shared_ptr<ParamOption> Create(std::string name, std::vector<std::string> options,
                                               int defaultIndex);
    ParamOption(std::string name, std::vector<std::string> options, int defaultIndex);

    const std::vector<std::string>& GetOptions() const { return options_; }
    bool SetValue(float value) override;
    std::string DisplayText() const override;
    // The option of the frame in progress for a consumer that needs an index: the nearest one.
    size_t Index() const { return IndexOf(GetValue()); }

private:
    size_t IndexOf(float value) const;

    std::vector<std::string> options_;
};

}  // namespace ffglqs
