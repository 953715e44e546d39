#pragma once
// Compiles composed effect programs the way the plugin does (SDK fragment header, one float
// uniform per ZedoDovo parameter, composed text; effect vertex program) and evaluates GLSL
// expressions on the GPU by drawing them into a float target.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fx/Composition.h"
#include "gpu/GL.h"

namespace zdtest {

using Vec4 = std::array<float, 4>;

// The 22 ZedoDovo parameter names in host order.
const std::vector<std::string>& zedoDovoParameterNames();

// Fragment header + "uniform float <Name>;" per ZedoDovo parameter + the composed text.
std::string effectFragmentText(const std::string& composedText);

// Compiles and links; returns the program, or 0 with the GL log in *log. Caller deletes it.
GLuint linkProgram(const std::string& vertexText, const std::string& fragmentText, std::string* log);

// Runs glslangValidator on the text for a stage ("vert", "geom", "frag").
bool glslangAccepts(const std::string& text, const std::string& stage, std::string* log);

// A w x h RGBA32F texture from rows bottom first; nearest filtering unless linear. Caller deletes.
GLuint makeFloatTexture(int w, int h, const std::vector<float>& rgba, bool linear = false);
// Linear texture whose value at any point between texel centres is its own texture coordinate
// (r = u, g = v, b = 0, a = 1).
GLuint makeCoordinateTexture(int w, int h);
// A side x side mask field with a round body: mask and blurs fall off from the centre, luma rises
// to the right. Linear filtering.
GLuint makeDomeField(int side);
// A w x h texture with every texel the same colour.
GLuint makeUniformTexture(const Vec4& colour, int w = 4, int h = 4);

// The textures one test makes; release() deletes them all (fixtures call it in TearDown).
class TestTextures {
public:
    GLuint add(GLuint texture)
    {
        names_.push_back(texture);
        return texture;
    }
    GLuint uniform(const Vec4& colour) { return add(makeUniformTexture(colour)); }
    void release();

private:
    std::vector<GLuint> names_;
};

struct SamplerInput {
    std::string name;
    GLuint texture;
    int unit;
};

// Uniform values for one evaluation. Unset values keep these defaults: maxUV (1, 1),
// resolution (64, 64), fieldTexel (1/16, 1/16); every parameter 0.
struct EvalInputs {
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, std::array<float, 2>>> vec2s;
    std::vector<SamplerInput> samplers;
};

struct EvalProgram {
    std::string declarations;  // GLSL placed in the body before its main
    fx::CompositionSwitches switches{false, false, false, false};
    // The value as the framework's wrapper hands it on (finishes and the final guard applied),
    // rather than as the body computed it.
    bool afterWrapper = false;
};

// Evaluates each expression (anything a vec4 can be built from) in its own pixel of an N x 1
// RGBA32F target, inside the composed main program of a body whose main writes
// fragColor = vec4(expression). Programs are compiled once per text and kept for the process.
std::vector<Vec4> evaluate(const std::vector<std::string>& expressions, const EvalInputs& inputs = {},
                           const EvalProgram& program = {});
Vec4 evaluate1(const std::string& expression, const EvalInputs& inputs = {}, const EvalProgram& program = {});

// Draws a composed main text (with the header and parameter uniforms in front) over a whole
// width x height RGBA32F target; pixels bottom row first. Set `resolution` in the inputs.
std::vector<Vec4> renderComposed(const std::string& composedText, int width, int height, const EvalInputs& inputs);

// One expression and the vec4 it must give, per channel within tolerance.
struct EvalCase {
    std::string expression;
    Vec4 expected;
    float tolerance = 1e-5f;
};

// Evaluates all cases in one draw and reports every channel outside its tolerance.
void expectCases(const std::vector<EvalCase>& cases, const EvalInputs& inputs = {}, const EvalProgram& program = {});

::testing::AssertionResult near4(const Vec4& actual, const Vec4& expected, float tolerance);

}  // namespace zdtest
