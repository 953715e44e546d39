/*
 * Evaluates GLSL expressions and composed effect programs on the GPU and reads the results back as
 * floats. evaluate builds a body with one if-branch per pixel column, passes it through
 * fx::composeMainText, puts the header and parameter uniforms in front, and links it once per
 * distinct text through cachedProgram. drawIntoFloatTarget then draws a full-screen quad into two
 * RGBA32F attachments, with uniforms and samplers from EvalInputs and a slope field made from any
 * maskField, and reads back one attachment. The quad's vertex array, the program cache and the
 * validator's file counter are process-wide statics kept across calls.
 */
#include "ShaderEval.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "gl/HostGL.h"
#include "fields/SurfaceStage.h"
#include "glsl/Embedded.h"
#include "support/GLTestSupport.h"

namespace zdtest {
namespace {

// The quad of the effect vertex program: position at location 0, uv at location 1.
GLuint quadVertexArray()
{
    // Created on the first call and reused by every later one; it is never deleted.
    static GLuint vao = 0;
    if (vao)
        return vao;
    // Six floats per vertex, xyzw position then uv, with the corners in strip order so four
    // vertices as GL_TRIANGLE_STRIP make two triangles covering the whole viewport.
    const float vertices[] = {
        -1.f, -1.f, 0.f, 1.f, 0.f, 0.f,  //
        1.f,  -1.f, 0.f, 1.f, 1.f, 0.f,  //
        -1.f, 1.f,  0.f, 1.f, 0.f, 1.f,  //
        1.f,  1.f,  0.f, 1.f, 1.f, 1.f,
    };
    GLuint vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // Stride of six floats; uv starts after the four position floats.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(4 * sizeof(float)));
    // The attribute pointers already hold the buffer, so unbinding it after the vertex array
    // leaves the array complete.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vao;
}

// The body's value also goes to a second output, which the wrapper's finishes never touch.
std::string evaluationBody(const std::vector<std::string>& expressions, const std::string& declarations)
{
    // Pixel column k has its centre at x = k + 0.5, so int(gl_FragCoord.x) is k. For two
    // expressions the chain reads "if (testCase == 0) ... else if (testCase == 1) ...", and each
    // branch writes both outputs.
    std::string body = "\nlayout(location = 1) out vec4 evalRaw;\n" + declarations
                       + "\nvoid main()\n{\n    int testCase = int(gl_FragCoord.x);\n";
    for (size_t k = 0; k < expressions.size(); ++k)
        body += "    " + std::string(k ? "else if" : "if") + " (testCase == " + std::to_string(k)
                + ") fragColor = evalRaw = vec4(" + expressions[k] + ");\n";
    return body + "}\n";
}

// Compiled programs stay for the whole test process: texts repeat across tests.
GLuint cachedProgram(const std::string& fragmentText)
{
    // Keyed by the whole fragment text. A failed link is stored as 0, so that text is not linked
    // again and its log is printed once.
    static std::map<std::string, GLuint> programs;
    auto found = programs.find(fragmentText);
    if (found != programs.end())
        return found->second;
    std::string log;
    GLuint program = linkProgram(glsl::effect_vs, fragmentText, &log);
    if (!program)
        std::fprintf(stderr, "evaluation program failed:\n%s\n", log.c_str());
    programs.emplace(fragmentText, program);
    return program;
}

// Uniform calls apply to the program in use, so this must follow glUseProgram. Names the program
// lacks get location -1, which GL ignores.
void setInputs(GLuint program, const EvalInputs& inputs)
{
    std::vector<std::pair<std::string, std::array<float, 2>>> vec2s = {
        {"maxUV", {1.f, 1.f}}, {"resolution", {64.f, 64.f}}, {"fieldTexel", {1.f / 16.f, 1.f / 16.f}}};
    // The input's vec2s are set after the defaults, so one with the same name as a default wins.
    vec2s.insert(vec2s.end(), inputs.vec2s.begin(), inputs.vec2s.end());
    for (const auto& [name, v] : vec2s)
        glUniform2f(glGetUniformLocation(program, name.c_str()), v[0], v[1]);
    for (const auto& [name, v] : inputs.floats)
        glUniform1f(glGetUniformLocation(program, name.c_str()), v);
    for (const SamplerInput& s : inputs.samplers) {
        glActiveTexture(GL_TEXTURE0 + s.unit);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glUniform1i(glGetUniformLocation(program, s.name.c_str()), s.unit);
    }
    // Leaves unit 0 active, as the other texture binders here expect.
    glActiveTexture(GL_TEXTURE0);
}

void unbindSamplers(const EvalInputs& inputs)
{
    for (const SamplerInput& s : inputs.samplers) {
        glActiveTexture(GL_TEXTURE0 + s.unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

// Returns the first sampler with that name, or 0 when there is none.
GLuint samplerTexture(const EvalInputs& inputs, const std::string& name)
{
    for (const SamplerInput& s : inputs.samplers)
        if (s.name == name)
            return s.texture;
    return 0;
}

// The slope texture the wrapper's Studio 3D reads, made by the framework's own stage from the mask
// field the inputs bind.
class SurfaceFields {
public:
    // Without a maskField sampler, made_ stays false and bind does nothing. Otherwise the targets
    // take the mask's level-0 size, and the stage runs once here.
    explicit SurfaceFields(const EvalInputs& inputs)
    {
        const GLuint mask = samplerTexture(inputs, "maskField");
        if (!mask)
            return;
        GLint w = 0, h = 0;
        glBindTexture(GL_TEXTURE_2D, mask);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        glBindTexture(GL_TEXTURE_2D, 0);
        // The && chain skips the later steps once one fails.
        made_ = quad_.initialise() && stage_.buildProgram() && stage_.createTargets({w, h});
        if (made_)
            stage_.run(mask, quad_);
    }

    void bind(GLuint program) const
    {
        if (!made_)
            return;
        glActiveTexture(GL_TEXTURE0 + kUnit);
        glBindTexture(GL_TEXTURE_2D, stage_.slopeField());
        glUniform1i(glGetUniformLocation(program, "fxSlopeField"), kUnit);
        glActiveTexture(GL_TEXTURE0);
    }

    void release()
    {
        glActiveTexture(GL_TEXTURE0 + kUnit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0);
        stage_.release();
        quad_.release();
    }

private:
    // bind runs after setInputs, so a sampler input on this unit has its texture replaced by the
    // slope field.
    static constexpr int kUnit = 2;  // the main pass's
    fields::SurfaceStage stage_;
    ffglex::ScreenQuad quad_;
    bool made_ = false;
};

// Output 0 holds what the wrapper hands on, output 1 what the body computed (evaluation bodies
// write it; other programs leave it alone).
std::vector<Vec4> drawIntoFloatTarget(GLuint program, const EvalInputs& inputs, int width, int height, bool afterWrapper)
{
    // Unwritten texels read back as -1 in every channel, which shows pixels the draw missed.
    const size_t count = static_cast<size_t>(width) * height;
    const std::vector<float> unset(count * 4, -1.f);
    // Built and run before this draw's framebuffer and program are set up.
    SurfaceFields surface(inputs);
    GLuint targets[2] = {makeFloatTexture(width, height, unset), makeFloatTexture(width, height, unset)};
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targets[0], 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, targets[1], 0);
    const GLenum outputs[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // Both attachments take output: location 0 and location 1.
    glDrawBuffers(2, outputs);
    // One pixel per case: evaluate passes width N and height 1.
    glViewport(0, 0, width, height);
    glUseProgram(program);
    setInputs(program, inputs);
    surface.bind(program);
    glBindVertexArray(quadVertexArray());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glUseProgram(0);
    unbindSamplers(inputs);
    surface.release();
    // Output 0 carries the value after the wrapper, and output 1 the body's own value.
    glReadBuffer(afterWrapper ? GL_COLOR_ATTACHMENT0 : GL_COLOR_ATTACHMENT1);
    std::vector<float> pixels = readPixelsFloat(fbo, 0, 0, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(2, targets);
    // Unpacks four floats per pixel. Index j * width + i holds pixel (i, j), counting from the
    // bottom row.
    std::vector<Vec4> out(count);
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = {pixels[4 * k], pixels[4 * k + 1], pixels[4 * k + 2], pixels[4 * k + 3]};
    return out;
}

}  // namespace

const std::vector<std::string>& zedoDovoParameterNames()
{
    // effectFragmentText declares one float uniform for each of these names.
    static const std::vector<std::string> names = {
        "Amount",  "Block",   "Rate",  "Smear",       "Hue_Shift", "Volume_3D", "Mix",   "Motion_Mode",
        "Motion",  "Motion_Sens", "Motion_Decay", "Studio_3D", "Debris", "Collide", "Ground", "Material",
        "Edge_Smooth", "Inertia", "Scope", "Mask_Source", "Luma_Key", "Render_Scale"};
    return names;
}

std::string effectFragmentText(const std::string& composedText)
{
    std::string text = glsl::fragment_header;
    for (const std::string& name : zedoDovoParameterNames())
        text += "uniform float " + name + ";\n";
    return text + composedText;
}

GLuint linkProgram(const std::string& vertexText, const std::string& fragmentText, std::string* log)
{
    return host::linkProgram(vertexText, fragmentText, log);
}

// Returns false with a log message when the configure-time validator path is empty or unresolved.
bool glslangAccepts(const std::string& text, const std::string& stage, std::string* log)
{
    const std::string validator = ZD_GLSLANG_VALIDATOR;
    if (validator.empty() || validator.find("NOTFOUND") != std::string::npos) {
        if (log)
            *log = "glslangValidator not found at configure time";
        return false;
    }
    // The process id and counter give each call its own temporary file, so repeated calls and
    // parallel test processes do not clash.
    static int counter = 0;
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("zd_glsl_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "." + stage);
    // The temporary stream is flushed and closed at the end of this statement, before the
    // validator reads the file.
    std::ofstream(file) << text;
    // The stage is both the file extension and the -S argument, and 2>&1 puts error messages in
    // the output too.
    const std::string command = "\"" + validator + "\" -S " + stage + " \"" + file.string() + "\" 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        const int status = pclose(pipe);
        std::filesystem::remove(file);
        if (log)
            *log = output;
        // Acceptance needs a normal exit with status 0. A signal or a nonzero code counts as
        // rejection.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::filesystem::remove(file);
    if (log)
        *log = "could not run " + command;
    return false;
}

// rgba must hold w * h * 4 floats. Clamp-to-edge keeps lookups past the border at the edge texel.
GLuint makeFloatTexture(int w, int h, const std::vector<float>& rgba, bool linear)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, rgba.data());
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

GLuint makeCoordinateTexture(int w, int h)
{
    // Texel centres hold (i + 0.5) / w. With linear filtering, values between centres interpolate
    // to the coordinate itself. For w = 4 the centres hold 0.125, 0.375, 0.625 and 0.875, and
    // outside the outer centres the value stays clamped.
    std::vector<float> texels;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            texels.insert(texels.end(), {(i + 0.5f) / w, (j + 0.5f) / h, 0.f, 1.f});
    return makeFloatTexture(w, h, texels, true);
}

GLuint makeDomeField(int side)
{
    std::vector<float> texels;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            // x and y run over (-0.5, 0.5) from texel centres.
            const float x = (i + 0.5f) / side - 0.5f, y = (j + 0.5f) / side - 0.5f;
            // Falls linearly from 1 at the centre to 0 at radius 1 / 2.2 (about 0.45), which is
            // inside the half-width 0.5, so the corners are 0.
            const float body = std::fmax(0.f, 1.f - std::sqrt(x * x + y * y) * 2.2f);
            // The mask channel is 1 inside the body and 0 outside. The next two channels are the
            // body value and its square. Luma is 0.3 + 0.4x, so it rises from about 0.1 on the
            // left to about 0.5 on the right.
            texels.insert(texels.end(), {body > 0.f ? 1.f : 0.f, body, body * body, 0.3f + 0.4f * x});
        }
    return makeFloatTexture(side, side, texels, true);
}

GLuint makeUniformTexture(const Vec4& colour, int w, int h)
{
    std::vector<float> texels;
    for (int k = 0; k < w * h; ++k)
        texels.insert(texels.end(), colour.begin(), colour.end());
    return makeFloatTexture(w, h, texels);
}

void TestTextures::release()
{
    // Names are cleared whether or not a context was found, so a second call does nothing.
    if (!names_.empty() && ensureGLContext())
        glDeleteTextures(static_cast<GLsizei>(names_.size()), names_.data());
    names_.clear();
}

std::vector<Vec4> evaluate(const std::vector<std::string>& expressions, const EvalInputs& inputs,
                           const EvalProgram& program)
{
    const std::string composed = fx::composeMainText(evaluationBody(expressions, program.declarations), program.switches);
    GLuint id = cachedProgram(effectFragmentText(composed));
    // A program that failed to link gives NaN for every case, and near4 rejects each one.
    if (!id)
        return std::vector<Vec4>(expressions.size(), Vec4{NAN, NAN, NAN, NAN});
    return drawIntoFloatTarget(id, inputs, static_cast<int>(expressions.size()), 1, program.afterWrapper);
}

std::vector<Vec4> renderComposed(const std::string& composedText, int width, int height, const EvalInputs& inputs)
{
    // Always reads output 0, the value as the wrapper hands it on.
    GLuint id = cachedProgram(effectFragmentText(composedText));
    if (!id)
        return std::vector<Vec4>(static_cast<size_t>(width) * height, Vec4{NAN, NAN, NAN, NAN});
    return drawIntoFloatTarget(id, inputs, width, height, true);
}

Vec4 evaluate1(const std::string& expression, const EvalInputs& inputs, const EvalProgram& program)
{
    return evaluate({expression}, inputs, program)[0];
}

::testing::AssertionResult near4(const Vec4& actual, const Vec4& expected, float tolerance)
{
    for (size_t c = 0; c < 4; ++c) {
        // Written as a negated <=, so a NaN channel counts as outside the tolerance.
        if (!(std::fabs(actual[c] - expected[c]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3] << "), want ("
                   << expected[0] << ", " << expected[1] << ", " << expected[2] << ", " << expected[3] << ") within "
                   << tolerance;
    }
    return ::testing::AssertionSuccess();
}

void expectCases(const std::vector<EvalCase>& cases, const EvalInputs& inputs, const EvalProgram& program)
{
    std::vector<std::string> expressions;
    for (const EvalCase& c : cases)
        expressions.push_back(c.expression);
    // All cases share one draw. Each failure is reported with its own expression.
    const std::vector<Vec4> results = evaluate(expressions, inputs, program);
    for (size_t k = 0; k < cases.size(); ++k)
        EXPECT_TRUE(near4(results[k], cases[k].expected, cases[k].tolerance)) << cases[k].expression;
}

}  // namespace zdtest
