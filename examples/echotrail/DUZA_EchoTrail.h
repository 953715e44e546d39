#pragma once
// EchoTrail: the keyed body leaves echoes of itself, a fading tinted trail and a glow behind it as
// it moves. The worked example of FXBase's temporal passes: it switches on all three.
#include "fx/FXBase.h"

class DUZA_EchoTrail : public FXBase {
public:
    DUZA_EchoTrail();
    ~DUZA_EchoTrail() override;
};
