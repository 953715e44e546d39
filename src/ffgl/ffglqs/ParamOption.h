#pragma once
// A drop-down (FFGL type 11): an ordered list of option names with element values 0, 1, 2, ...
// The held value is the float the host last set, unrounded; a value whose integer part is
// negative or not below the option count is held as 0 (the first option).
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
    // The option a consumer that needs an index takes: the nearest one.
    size_t Index() const;

private:
    std::vector<std::string> options_;
};

}  // namespace ffglqs
