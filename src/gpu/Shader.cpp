#include "gpu/Shader.h"

#include <cstdio>
#include <utility>

#include "gpu/GLObjectCounts.h"
#include "gpu/ProgramCache.h"
#include "platform/Platform.h"

namespace ffglex {
namespace {

constexpr const char* kVertexError = "Vertex Shader error: ";
constexpr const char* kGeometryError = "Geometry Shader error: ";
constexpr const char* kFragmentError = "Fragment Shader error: ";  // also for link failures
constexpr GLsizei kLinkLogCapacity = 1024;

// Compiler and linker messages go to the debugger and to standard output, never to the host.
void reportError(const char* prefix, const char* log)
{
    const std::string message = std::string(prefix) + log;
    platform::debugOutput(message.c_str());
    platform::debugOutput("\n");
    std::fputs(message.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size() - 1), nullptr, &log[0]);
    log.resize(std::char_traits<char>::length(log.c_str()));
    return log;
}

// Leaves the stage's name in `shader` even on failure, so release() can delete it.
bool compileStage(GLenum type, const std::string& text, const char* errorPrefix, GLuint& shader)
{
    shader = createShader(type);
    if (shader == 0)
        return false;
    const char* source = text.c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    reportError(errorPrefix, shaderLog(shader).c_str());
    return false;
}

void attachIfMade(GLuint program, GLuint shader)
{
    if (shader != 0)
        glAttachShader(program, shader);
}

void detachAndDelete(GLuint program, GLuint& shader)
{
    if (shader != 0)
        glDetachShader(program, shader);
    deleteShader(shader);
}

}  // namespace

Shader::Shader(Shader&& other) noexcept { *this = std::move(other); }

// Assigning over an object that still holds a program would lose it: owners release first.
Shader& Shader::operator=(Shader&& other) noexcept
{
    if (this != &other) {
        vertexShader_ = std::exchange(other.vertexShader_, 0);
        geometryShader_ = std::exchange(other.geometryShader_, 0);
        fragmentShader_ = std::exchange(other.fragmentShader_, 0);
        program_ = std::exchange(other.program_, 0);
        entry_ = std::exchange(other.entry_, nullptr);
        locations_ = std::move(other.locations_);
        other.locations_.clear();
        transformFeedbackVaryings = std::move(other.transformFeedbackVaryings);
        other.transformFeedbackVaryings.clear();
    }
    return *this;
}

bool Shader::build(const std::string& vertex, const std::string& geometry, const std::string& fragment)
{
    if (vertex.empty() || (fragment.empty() && transformFeedbackVaryings.empty()))
        return false;
    release();

    std::string key = ProgramCache::makeKey(vertex, geometry, fragment, transformFeedbackVaryings);
    if (ProgramCacheEntry* shared = ProgramCache::acquire(key)) {
        entry_ = shared;
        program_ = shared->program;
        locations_.clear();
        return true;
    }
    if (!compileAndLink(vertex, geometry, fragment))
        return false;
    detachAndDelete(program_, vertexShader_);
    detachAndDelete(program_, geometryShader_);
    detachAndDelete(program_, fragmentShader_);
    entry_ = ProgramCache::insert(std::move(key), program_);
    return true;
}

bool Shader::compileAndLink(const std::string& vertex, const std::string& geometry, const std::string& fragment)
{
    const bool compiled = compileStage(GL_VERTEX_SHADER, vertex, kVertexError, vertexShader_) &&
                          (geometry.empty() ||
                           compileStage(GL_GEOMETRY_SHADER, geometry, kGeometryError, geometryShader_)) &&
                          (fragment.empty() ||
                           compileStage(GL_FRAGMENT_SHADER, fragment, kFragmentError, fragmentShader_));
    if (!compiled) {
        release();
        return false;
    }

    locations_.clear();
    program_ = createProgram();
    if (program_ == 0) {
        release();
        return false;
    }
    attachIfMade(program_, vertexShader_);
    attachIfMade(program_, geometryShader_);
    attachIfMade(program_, fragmentShader_);
    if (!transformFeedbackVaryings.empty()) {
        std::vector<const char*> names;
        for (const std::string& name : transformFeedbackVaryings)
            names.push_back(name.c_str());
        glTransformFeedbackVaryings(program_, static_cast<GLsizei>(names.size()), names.data(),
                                    GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program_);
    GLint status = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;

    char log[kLinkLogCapacity] = {};
    glGetProgramInfoLog(program_, kLinkLogCapacity, nullptr, log);
    reportError(kFragmentError, log);
    release();
    return false;
}

void Shader::release()
{
    if (entry_) {
        // The cache owns the program: the object never deletes it itself.
        ProgramCache::release(std::exchange(entry_, nullptr));
        program_ = 0;
    }
    deleteShader(vertexShader_);
    deleteShader(geometryShader_);
    deleteShader(fragmentShader_);
    deleteProgram(program_);  // only a program whose build failed before it reached the cache
    locations_.clear();
}

GLint Shader::location(const char* name)
{
    if (program_ == 0 || !name)
        return -1;
    const auto found = locations_.find(name);
    if (found != locations_.end())
        return found->second;
    const GLint loc = glGetUniformLocation(program_, name);
    locations_.emplace(name, loc);
    return loc;
}

// A name the program does not use has location -1, which GL would ignore anyway; skipping the call
// also spares an error when no program is current.
void Shader::setFloat(const char* name, float v)
{
    if (const GLint loc = location(name); loc >= 0)
        glUniform1f(loc, v);
}

void Shader::setVec2(const char* name, float x, float y)
{
    if (const GLint loc = location(name); loc >= 0)
        glUniform2f(loc, x, y);
}

void Shader::setVec3(const char* name, float x, float y, float z)
{
    if (const GLint loc = location(name); loc >= 0)
        glUniform3f(loc, x, y, z);
}

void Shader::setVec4(const char* name, float x, float y, float z, float w)
{
    if (const GLint loc = location(name); loc >= 0)
        glUniform4f(loc, x, y, z, w);
}

void Shader::setInt(const char* name, int v)
{
    if (const GLint loc = location(name); loc >= 0)
        glUniform1i(loc, v);
}

}  // namespace ffglex
