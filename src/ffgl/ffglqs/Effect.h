#pragma once
// A one-input video effect.
#include "ffgl/ffglqs/Plugin.h"

namespace ffglqs {

class Effect : public Plugin {
public:
    Effect()
    {
        SetMinInputs(1);
        SetMaxInputs(1);
    }
};

}  // namespace ffglqs
