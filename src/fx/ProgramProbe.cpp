/*
 * Builds a read-counting copy of a fragment program by rewriting its text, and copies uniform
 * values between two GL programs. readCountingText strips comments and finds each call to a
 * texture read function with a small scanner (identifierAt, closingParenthesis, readCalls). It
 * wraps each call in fxCountRead, renames the last main, and appends a new main that runs it and
 * writes the count. copyUniforms works on live program objects, walking the source's active
 * uniforms and setting each one the target also declares.
 */
#include "fx/ProgramProbe.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "gpu/ShaderText.h"

namespace fx {
namespace {

// Matching is by whole identifier, so a name that merely starts with one of these, such as
// texture2D, is not counted.
const char* const kReadFunctions[] = {
    "texture",           "textureOffset",     "textureProj",        "textureProjOffset", "textureLod",
    "textureLodOffset",  "textureProjLod",    "textureGrad",        "textureGradOffset", "textureProjGrad",
    "texelFetch",        "texelFetchOffset",  "textureGather",      "textureGatherOffset",
    "textureGatherOffsets",
};

// One overload per result type of the read functions. Each returns its value unchanged, so
// wrapping leaves what the program computes as it was, and only reads the pixel actually executes
// raise the global count.
const char* const kCounter =
    "float fxReadCount = 0.0;\n"
    "vec4 fxCountRead(vec4 v) { fxReadCount += 1.0; return v; }\n"
    "ivec4 fxCountRead(ivec4 v) { fxReadCount += 1.0; return v; }\n"
    "uvec4 fxCountRead(uvec4 v) { fxReadCount += 1.0; return v; }\n";

// Runs the renamed original first, so the count is complete before it overwrites whatever the
// original wrote to fragColor.
const char* const kCountingMain =
    "\nvoid main()\n{\n    fxCountedMain();\n    fragColor = vec4(fxReadCount, 0.0, 0.0, 1.0);\n}\n";

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The identifier starting at `at`, or an empty string.
std::string identifierAt(const std::string& text, size_t at)
{
    // A position inside a longer identifier yields no name, so the tail of an identifier is never
    // matched on its own.
    if (at > 0 && isNameChar(text[at - 1]))
        return {};
    size_t end = at;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    return text.substr(at, end - at);
}

bool isReadFunction(const std::string& name)
{
    return std::find_if(std::begin(kReadFunctions), std::end(kReadFunctions),
                        [&](const char* f) { return name == f; }) != std::end(kReadFunctions);
}

// Index of the ')' that closes the '(' at `open`, or npos.
size_t closingParenthesis(const std::string& text, size_t open)
{
    // The character at open is '(' so depth becomes 1 at once, and parentheses inside the
    // arguments balance out; an unbalanced call returns npos and is not wrapped.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// Every read call as the span [first character of its name, its closing parenthesis].
std::vector<std::pair<size_t, size_t>> readCalls(const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> calls;
    for (size_t at = 0; at < text.size(); ++at) {
        if (!isNameChar(text[at]) || (at > 0 && isNameChar(text[at - 1])))
            continue;
        const std::string name = identifierAt(text, at);
        size_t open = at + name.size();
        // Spaces or tabs may sit between name and '('; a newline there stops the match.
        while (open < text.size() && (text[open] == ' ' || text[open] == '\t'))
            ++open;
        if (isReadFunction(name) && open < text.size() && text[open] == '(') {
            const size_t close = closingParenthesis(text, open);
            if (close != std::string::npos)
                calls.emplace_back(at, close);
        }
        // Jumps to the identifier's last character so the increment lands just after it; scanning
        // continues into the call's arguments, so nested reads are found too.
        at += name.empty() ? 0 : name.size() - 1;
    }
    return calls;
}

// Wraps each call in fxCountRead( ... ); nested calls are wrapped too.
std::string wrapReads(const std::string& text)
{
    std::vector<std::pair<size_t, int>> inserts;  // position, 0 = opening, 1 = closing
    for (const auto& [start, close] : readCalls(text)) {
        // The opening goes at the name and the closing just after its ')'. Example: texture(a,
        // texelFetch(b, p, 0).xy) becomes fxCountRead(texture(a, fxCountRead(texelFetch(b, p,
        // 0)).xy)).
        inserts.emplace_back(start, 0);
        inserts.emplace_back(close + 1, 1);
    }
    // At one position, closings of inner calls come before openings of the next call.
    std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::string out;
    size_t copied = 0;
    for (const auto& [position, kind] : inserts) {
        // Positions refer to the original text, so copying up to each point and then emitting the
        // token keeps earlier inserts from shifting later ones.
        out.append(text, copied, position - copied);
        out += kind == 0 ? "fxCountRead(" : ")";
        copied = position;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

// Comments go first, so that a word in one cannot be taken for a call.
std::string withoutComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A line comment is dropped but its newline is kept; a line comment at the very end
        // without a newline ends the output.
        if (text.compare(i, 2, "//") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
            out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            // A block comment becomes one space so the tokens on either side stay apart; an
            // unclosed one drops the rest of the text.
            out += ' ';
            if (end == std::string::npos)
                break;
            i = end + 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

template <typename T>
struct UniformValues {
    // Zero-initialised room for 16 values, as many as a mat4 holds.
    T values[16] = {};
};

}  // namespace

std::string readCountingText(const std::string& programText)
{
    // Only the last occurrence of the exact spelling "void main()" is renamed.
    std::string text = wrapReads(withoutComments(programText));
    const size_t main = text.rfind("void main()");
    if (main != std::string::npos)
        text.replace(main, 11, "void fxCountedMain()");
    // The counter declarations go in near the top, ahead of the wrapped reads that call them, and
    // the new main goes at the end, after fxCountedMain.
    return ffglex::withLinesAfterVersion(text, kCounter) + kCountingMain;
}

void copyUniforms(GLuint from, GLuint to)
{
    GLint count = 0, longest = 0;
    glGetProgramiv(from, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(from, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // Room for the longest name plus its terminator, and never less than 2, so a program with no
    // uniforms still gets a usable buffer.
    std::vector<GLchar> buffer(static_cast<size_t>(std::max(longest, 1)) + 1);
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = GL_NONE;
        GLsizei length = 0;
        glGetActiveUniform(from, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
                           buffer.data());
        std::string name(buffer.data(), static_cast<size_t>(length));
        // An array is reported once as name[0] with size as its element count, so each element is
        // looked up by its own name. Example: lights[0] with size 3 gives lights[0], lights[1],
        // lights[2].
        const bool array = name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0;
        if (array)
            name.resize(name.size() - 3);
        for (GLint element = 0; element < size; ++element) {
            const std::string elementName = array ? name + "[" + std::to_string(element) + "]" : name;
            const GLint source = glGetUniformLocation(from, elementName.c_str());
            const GLint target = glGetUniformLocation(to, elementName.c_str());
            // A name absent from either program has location -1 and is skipped.
            if (source < 0 || target < 0)
                continue;
            switch (type) {
            case GL_FLOAT:
            case GL_FLOAT_VEC2:
            case GL_FLOAT_VEC3:
            case GL_FLOAT_VEC4: {
                UniformValues<GLfloat> v;
                glGetUniformfv(from, source, v.values);
                // Component count from the type, so each vector is written at its own width.
                const GLsizei n = type == GL_FLOAT ? 1 : type == GL_FLOAT_VEC2 ? 2 : type == GL_FLOAT_VEC3 ? 3 : 4;
                if (n == 1)
                    glProgramUniform1fv(to, target, 1, v.values);
                else if (n == 2)
                    glProgramUniform2fv(to, target, 1, v.values);
                else if (n == 3)
                    glProgramUniform3fv(to, target, 1, v.values);
                else
                    glProgramUniform4fv(to, target, 1, v.values);
                break;
            }
            case GL_INT:
            case GL_BOOL:
            // Samplers are copied as ints, which carries their unit number over.
            case GL_SAMPLER_2D: {
                GLint v = 0;
                glGetUniformiv(from, source, &v);
                glProgramUniform1i(to, target, v);
                break;
            }
            default:
                break;  // no other kind appears in a composed program
            }
        }
    }
}

}  // namespace fx
