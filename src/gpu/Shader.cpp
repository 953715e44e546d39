/*
 * Builds GL programs from GLSL texts and shares them through the program cache. start() first
 * looks for a cached entry under the key made from the texts and varyings. On a miss it creates
 * the stage shaders and the program, issues compile and link without checking them, and inserts a
 * Building entry that owns the stages. settle() later resolves that entry once for every user:
 * settleEntry reads the compile and link results, reports any error, drops the stages and marks
 * the entry Linked or Failed. A Ready object borrows the entry's program, a Failed one gives its
 * reference back, and uniform locations are cached per object.
 */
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
// The link log is read into a fixed buffer of this many chars, so a longer log is cut off.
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
    // One spare byte keeps room for the terminating null even when the reported length is 0; the
    // resize then trims at the first null, since the reported length counts it.
    std::string log(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size() - 1), nullptr, &log[0]);
    log.resize(std::char_traits<char>::length(log.c_str()));
    return log;
}

struct Stage {
    GLenum type;
    const char* errorPrefix;
    BuildFailure::Step step;
};
// Indexed in the same order as ProgramCacheEntry::stages and the texts in start(): vertex,
// geometry, fragment.
constexpr Stage kStages[3] = {
    {GL_VERTEX_SHADER, kVertexError, BuildFailure::Step::Vertex},
    {GL_GEOMETRY_SHADER, kGeometryError, BuildFailure::Step::Geometry},
    {GL_FRAGMENT_SHADER, kFragmentError, BuildFailure::Step::Fragment},
};

bool compiled(GLuint shader)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool linked(GLuint program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

// When neither extension is present, poll() passes mayWait and settles on its first call, blocking
// until the driver is done.
bool parallelCompile() { return GLEW_KHR_parallel_shader_compile || GLEW_ARB_parallel_shader_compile; }

// Asking about completion never waits; every other status query may.
bool driverFinished(GLuint program)
{
    GLint done = GL_FALSE;
    glGetProgramiv(program, GL_COMPLETION_STATUS_KHR, &done);
    return done == GL_TRUE;
}

// The first failing stage, as a compiler that stops there would; then the link. Step None when
// the program linked.
BuildFailure findFailure(const ProgramCacheEntry& entry)
{
    // Stages with name 0 were never made (an empty geometry text) and are skipped. With a good
    // vertex and a bad fragment, the result is Fragment with that shader's log, and the link is
    // not examined.
    for (size_t i = 0; i < 3; ++i)
        if (entry.stages[i] != 0 && !compiled(entry.stages[i]))
            return {kStages[i].step, shaderLog(entry.stages[i])};
    if (linked(entry.program))
        return {};
    // Zero-filled so the text ends in a null even if the driver writes nothing.
    char log[kLinkLogCapacity] = {};
    glGetProgramInfoLog(entry.program, kLinkLogCapacity, nullptr, log);
    return {BuildFailure::Step::Link, log};
}

const char* errorPrefix(BuildFailure::Step step)
{
    for (const Stage& stage : kStages)
        if (stage.step == step)
            return stage.errorPrefix;
    // Reached for Link, and for None, which settleEntry never passes here.
    return kFragmentError;  // the link
}

// Decides a finished build for every user of the entry, each of which keeps the failure; the stage
// shaders are no longer needed.
void settleEntry(ProgramCacheEntry& entry)
{
    entry.failure = findFailure(entry);
    const bool failed = entry.failure.step != BuildFailure::Step::None;
    if (failed)
        reportError(errorPrefix(entry.failure.step), entry.failure.log.c_str());
    // A shader still attached to a program is only flagged for deletion, so detaching first lets
    // deleting it free it now.
    for (GLuint& stage : entry.stages) {
        if (stage != 0)
            glDetachShader(entry.program, stage);
        deleteShader(stage);
    }
    entry.status = failed ? ProgramCacheEntry::Status::Failed : ProgramCacheEntry::Status::Linked;
}

void deleteAll(GLuint (&stages)[3], GLuint& program)
{
    for (GLuint& stage : stages)
        deleteShader(stage);
    deleteProgram(program);
}

}  // namespace

Shader::Shader(Shader&& other) noexcept { *this = std::move(other); }

// Assigning over an object that still holds a program would lose it: owners release first.
Shader& Shader::operator=(Shader&& other) noexcept
{
    if (this != &other) {
        // Moved-from strings, maps and vectors are valid but unspecified, hence the explicit
        // clears that leave the source empty.
        state_ = std::exchange(other.state_, BuildState::Empty);
        failure_ = std::exchange(other.failure_, {});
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
    // A failed request() returns before settle(), so a build with rejected texts changes nothing.
    return request(vertex, geometry, fragment) && settle(/*mayWait*/ true) == BuildState::Ready;
}

bool Shader::request(const std::string& vertex, const std::string& geometry, const std::string& fragment)
{
    // Checked before release() so that bad arguments keep the program already held. An empty
    // fragment text is allowed only when varyings are set.
    if (vertex.empty() || (fragment.empty() && transformFeedbackVaryings.empty()))
        return false;
    release();
    if (!start(vertex, geometry, fragment))
        return false;
    state_ = BuildState::Building;
    return true;
}

BuildState Shader::poll() { return settle(/*mayWait*/ !parallelCompile()); }

bool Shader::start(const std::string& vertex, const std::string& geometry, const std::string& fragment)
{
    std::string key = ProgramCache::makeKey(vertex, geometry, fragment, transformFeedbackVaryings);
    // A hit may still be Building under another object; settle() handles that case the same way as
    // its own build.
    if ((entry_ = ProgramCache::acquire(key)))
        return true;

    const std::string* const texts[3] = {&vertex, &geometry, &fragment};
    GLuint stages[3] = {0, 0, 0};
    GLuint program = createProgram();
    bool made = program != 0;
    for (size_t i = 0; i < 3 && made; ++i) {
        // The compile is issued but not checked here; findFailure reads the results later, when
        // the entry is settled.
        if (texts[i]->empty())
            continue;
        stages[i] = createShader(kStages[i].type);
        made = stages[i] != 0;
        if (!made)
            break;
        const char* source = texts[i]->c_str();
        glShaderSource(stages[i], 1, &source, nullptr);
        glCompileShader(stages[i]);
        glAttachShader(program, stages[i]);
    }
    if (!made) {
        // entry_ is already null from the failed acquire(), so after this the object holds
        // nothing.
        deleteAll(stages, program);
        return false;
    }
    if (!transformFeedbackVaryings.empty()) {
        std::vector<const char*> names;
        for (const std::string& name : transformFeedbackVaryings)
            names.push_back(name.c_str());
        // Varyings only take effect at link time, so they must be set before glLinkProgram.
        glTransformFeedbackVaryings(program, static_cast<GLsizei>(names.size()), names.data(), GL_INTERLEAVED_ATTRIBS);
    }
    glLinkProgram(program);
    // From here the cache owns the stages and the program.
    entry_ = ProgramCache::insertBuilding(std::move(key), program, stages);
    return true;
}

BuildState Shader::settle(bool mayWait)
{
    if (state_ != BuildState::Building)
        return state_;
    // The entry is shared, so another object may already have settled it; then its result is
    // simply read.
    if (entry_->status == ProgramCacheEntry::Status::Building) {
        if (!mayWait && !driverFinished(entry_->program))
            return state_;
        settleEntry(*entry_);
    }
    if (entry_->status == ProgramCacheEntry::Status::Linked) {
        program_ = entry_->program;
        locations_.clear();
        state_ = BuildState::Ready;
    } else {
        // The failure is copied before the reference goes, because the last release removes the
        // entry.
        failure_ = entry_->failure;
        ProgramCache::release(std::exchange(entry_, nullptr));
        state_ = BuildState::Failed;
    }
    return state_;
}

void Shader::release()
{
    // The cache owns the program and, while it builds, its stages: the object never deletes them.
    ProgramCache::release(std::exchange(entry_, nullptr));
    program_ = 0;
    state_ = BuildState::Empty;
    failure_ = {};
    locations_.clear();
}

GLint Shader::location(const char* name)
{
    // program_ is non-zero only while Ready, so any other state gives -1.
    if (program_ == 0 || !name)
        return -1;
    const auto found = locations_.find(name);
    if (found != locations_.end())
        return found->second;
    const GLint loc = glGetUniformLocation(program_, name);
    // -1 is cached too, so a name the program lacks never queries GL a second time.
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
