// The hardened maths on the GPU, reached through a composed program, at the inputs where the
// plain built-ins give NaN or undefined results.
#include <gtest/gtest.h>

#include "ShaderEval.h"
#include "support/GLTestSupport.h"

namespace {

using zdtest::EvalCase;

// Single-precision pi. The angle cases below compare against it within 1e-5.
constexpr float kPi = 3.14159265f;

// Negative bases and roots are expected to give 0 rather than NaN, and fxPow(0, 0) is expected to
// give 1. Logarithms of zero or negative inputs are expected to give a finite value, checked
// within 1e-2. The float, vec2, vec3 and vec4 forms are each reached through swizzles or vec4
// constructors.
TEST(ShaderMath, PowSqrtLogAtEdgeInputs)
{
    ZD_REQUIRE_GL();
    zdtest::expectCases({
        {"fxPow(-2.0, 2.0)", {0, 0, 0, 0}, 1e-6f},
        {"fxPow(0.0, 0.0)", {1, 1, 1, 1}},
        {"fxPow(vec4(-1.0, 0.0, 4.0, 9.0), vec4(2.0, 0.0, 0.5, 0.5))", {0, 1, 2, 3}, 1e-5f},
        {"fxPow(vec3(-8.0, 2.0, 3.0), vec3(3.0, 3.0, 2.0)).xyzz", {0, 8, 9, 9}, 1e-4f},
        {"vec4(fxPow(vec2(-1.0, 5.0), vec2(0.5, 1.0)), 0.0, 0.0)", {0, 5, 0, 0}, 1e-5f},
        {"fxSqrt(-4.0)", {0, 0, 0, 0}},
        {"fxSqrt(vec4(-1.0, 4.0, 9.0, 0.0))", {0, 2, 3, 0}, 1e-6f},
        {"vec4(fxSqrt(vec2(-2.0, 16.0)), fxSqrt(vec3(-3.0, 1.0, 25.0)).yz)", {0, 4, 1, 5}, 1e-6f},
        {"fxLog(0.0)", {-69.0776f, -69.0776f, -69.0776f, -69.0776f}, 1e-2f},
        {"fxLog2(0.0)", {-99.6578f, -99.6578f, -99.6578f, -99.6578f}, 1e-2f},
        {"vec4(fxLog(vec3(-1.0, 1.0, exp(1.0))), fxLog2(8.0))", {-69.0776f, 0, 1, 3}, 1e-2f},
        {"vec4(fxLog2(vec3(-5.0, 1.0, 0.25)), 0.0)", {-99.6578f, 0, -2, 0}, 1e-2f},
    });
}

// A zero vector, or one as short as 1e-21, is expected to give (0, 0, 1) for vec3 and all zeros
// for vec2 and vec4. Other vectors normalize as usual, so (3, 4) gives (0.6, 0.8).
TEST(ShaderMath, NormalizeOfZeroLengthVectors)
{
    ZD_REQUIRE_GL();
    zdtest::expectCases({
        {"vec4(fxNormalize(vec3(0.0)), 7.0)", {0, 0, 1, 7}},
        {"vec4(fxNormalize(vec2(0.0)), 5.0, 5.0)", {0, 0, 5, 5}},
        {"fxNormalize(vec4(0.0))", {0, 0, 0, 0}},
        {"vec4(fxNormalize(vec3(1e-21, 0.0, 0.0)), 0.0)", {0, 0, 1, 0}},
        {"vec4(fxNormalize(vec2(3.0, 4.0)), fxNormalize(vec3(0.0, 0.0, -2.0)).z, 0.0)", {0.6f, 0.8f, -1, 0}},
        {"fxNormalize(vec4(0.0, 2.0, 0.0, 0.0))", {0, 1, 0, 0}},
    });
}

TEST(ShaderMath, SmoothstepWithEqualAndReversedEdges)
{
    ZD_REQUIRE_GL();
    zdtest::expectCases({
        {"vec4(fxSmoothstep(0.5, 0.5, 0.4999), fxSmoothstep(0.5, 0.5, 0.5), fxSmoothstep(0.5, 0.5, 0.7), 0.0)",
         {0, 1, 1, 0}},
        {"fxSmoothstep(1.0, 0.0, 0.25)", {0.84375f, 0.84375f, 0.84375f, 0.84375f}},
        {"fxSmoothstep(0.0, 1.0, vec4(-1.0, 0.5, 0.25, 2.0))", {0, 0.5f, 0.15625f, 1}},
        {"vec4(fxSmoothstep(0.0, 2.0, vec2(1.0, 3.0)), fxSmoothstep(0.0, 1.0, vec3(0.5)).xy)", {0.5f, 1, 0.5f, 0.5f}},
        {"fxSmoothstep(vec4(0.0, 1.0, 0.5, 0.0), vec4(1.0, 0.0, 0.5, 2.0), vec4(0.5, 0.25, 0.5, 1.0))",
         {0.5f, 0.84375f, 1, 0.5f}},
        {"vec4(fxSmoothstep(vec3(0.0), vec3(1.0, 1.0, 0.0), vec3(0.5, 0.25, -0.5)), "
         "fxSmoothstep(vec2(2.0), vec2(2.0), vec2(2.0)).x)",
         {0.5f, 0.15625f, 0, 1}},
    });
}

// The origin is expected to give 0. A y of 1e-21 with x = -1 still gives pi, and the one-argument
// form matches the two-argument one at 1.
TEST(ShaderMath, AtanAtTheOrigin)
{
    ZD_REQUIRE_GL();
    zdtest::expectCases({
        {"fxAtan(0.0, 0.0)", {0, 0, 0, 0}},
        {"fxAtan(1e-21, -1.0)", {kPi, kPi, kPi, kPi}, 1e-5f},
        {"fxAtan(1.0, 1.0)", {kPi / 4, kPi / 4, kPi / 4, kPi / 4}, 1e-5f},
        {"fxAtan(1.0)", {kPi / 4, kPi / 4, kPi / 4, kPi / 4}, 1e-5f},
    });
}

// An effect body calls the plain built-ins; inside the composed program they are the guarded ones.
TEST(ShaderMath, BodyCallsReachTheHardenedVersions)
{
    ZD_REQUIRE_GL();
    // The values come from a uniform, so sqrt(-4), pow(-4, 2) and the zero products are known only
    // when the draw runs. inversesqrt(4) is 0.5.
    const zdtest::EvalInputs negative{{{"negative", -4.0f}}, {}, {}};
    const zdtest::EvalProgram program{"uniform float negative;", {false, false, false, false}};
    zdtest::expectCases({
        {"vec4(sqrt(negative), pow(negative, 2.0), log(negative * 0.0), atan(0.0, negative * 0.0))",
         {0, 0, -69.0776f, 0}, 1e-2f},
        {"vec4(normalize(vec3(negative * 0.0)), smoothstep(negative, negative, -4.0))", {0, 0, 1, 1}},
        {"vec4(inversesqrt(-negative))", {0.5f, 0.5f, 0.5f, 0.5f}, 1e-6f},
    },
                        negative, program);
}

}  // namespace
