#pragma once
// What the pre-pass and the state passes share: their programs are composed like the main one, so
// they get the same standard and parameter uniforms and the analysis fields on the main pass's
// units (input 0, mask field 1, motion field 3 when enabled, physics field 5).
#include "fx/TemporalFrame.h"
#include "fx/TemporalRules.h"
#include "gpu/Shader.h"

namespace fx {

enum ComposedPassUnit : GLuint {
    kUnitInput = 0,
    kUnitMaskField = 1,
    kUnitMotionField = 3,
    kUnitPhysField = 5,
};

// On the bound program: the host's uniforms, then resolution, maxUV, fieldTexel, beatClock and the
// field samplers.
void setSharedUniforms(ffglex::Shader& program, const TemporalFrame& frame, const PassSize& resolution);

}  // namespace fx
