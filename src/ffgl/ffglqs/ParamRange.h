#pragma once
// A slider holding a real value between a minimum and a maximum (FFGL type 10 with a range).
#include "ffgl/ffglqs/Param.h"

namespace ffglqs {

class ParamRange : public Param {
public:
    static std::shared_ptr<ParamRange> Create(std::string name, float value, RangeStruct range);
    ParamRange(std::string name, float value, RangeStruct range);

    RangeStruct GetRange() const { return range_; }
    // Finite values are clamped into the range.
    bool SetValue(float value) override;

private:
    RangeStruct range_;
};

}  // namespace ffglqs
