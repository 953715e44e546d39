#pragma once
// ZedoDovo: a block glitch. The picture is cut into square blocks and, at a chosen rate, a random
// share of them shows a pixelated, hue-rotated, saturated copy of nearby content.
#include "fx/FXBase.h"

class DUZA_ZedoDovo : public FXBase {
public:
    DUZA_ZedoDovo();
    ~DUZA_ZedoDovo() override;
};
