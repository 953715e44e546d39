#pragma once
// A GL program built from GLSL texts through the process-wide program cache: byte-identical
// texts on the same context share one linked program, reference counted. Move-only; the
// destructor frees memory only, release() gives the program back (context current).
//
// build() compiles and links before it returns. request() only starts the work: where the driver
// compiles in parallel (GL_KHR_parallel_shader_compile) the render thread goes on while it runs,
// and poll() settles the object once the driver is done, so a program can be prepared while
// another keeps drawing.
#include <string>
#include <vector>
#include <unordered_map>

#include "gpu/GL.h"

namespace ffglex {

struct ProgramCacheEntry;

enum class BuildState {
    Empty,     // nothing requested, or released
    Building,  // requested; poll() until it settles
    Ready,     // linked: program() draws
    Failed,    // a stage or the link failed (reported); nothing is held
};

// Why a build failed: the first stage that did not compile, or the link, with the driver's log.
struct BuildFailure {
    enum class Step { None, Vertex, Geometry, Fragment, Link };
    Step step = Step::None;  // None: GL made no objects, or the texts were rejected
    std::string log;
};

class Shader {
public:
    Shader() = default;
    Shader(Shader&& other) noexcept;
    Shader& operator=(Shader&& other) noexcept;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ~Shader() = default;

    // Vertex text required; fragment text required unless varyings are given. Empty geometry
    // text means none. Releases what the object held first (unless the arguments are rejected).
    bool build(const std::string& vertex, const std::string& geometry, const std::string& fragment);
    bool build(const std::string& vertex, const std::string& fragment) { return build(vertex, {}, fragment); }

    // Starts a build (or joins the one this context already has of the same texts) and returns
    // without waiting where the driver compiles in parallel. false, with nothing held, when the
    // texts are rejected or GL makes no objects.
    bool request(const std::string& vertex, const std::string& geometry, const std::string& fragment);
    bool request(const std::string& vertex, const std::string& fragment) { return request(vertex, {}, fragment); }
    // Settles a building program once the driver has finished it, without waiting where it compiles
    // in parallel (elsewhere the first poll waits for it). The current context must be the one the
    // build was requested in.
    BuildState poll();
    BuildState state() const { return state_; }
    // The failure of the last build while the state is Failed (empty otherwise).
    const BuildFailure& failure() const { return failure_; }

    void release();

    bool isCompiled() const { return program_ != 0; }
    GLuint program() const { return program_; }

    // Setters act on the current program (they do not bind it); unknown names are ignored.
    void setFloat(const char* name, float v);
    void setVec2(const char* name, float x, float y);
    void setVec3(const char* name, float x, float y, float z);
    void setVec4(const char* name, float x, float y, float z, float w);
    void setInt(const char* name, int v);
    GLint location(const char* name);

    std::vector<std::string> transformFeedbackVaryings;

private:
    bool start(const std::string& vertex, const std::string& geometry, const std::string& fragment);
    BuildState settle(bool mayWait);

    BuildState state_ = BuildState::Empty;
    BuildFailure failure_;
    GLuint program_ = 0;  // non-zero only while Ready
    ProgramCacheEntry* entry_ = nullptr;
    std::unordered_map<std::string, GLint> locations_;
};

// Inspection of the program cache (tests, diagnostics).
namespace ProgramCache {
size_t entryCount();
int referenceCount(GLuint program);  // 0 when no entry holds this program
}  // namespace ProgramCache

}  // namespace ffglex
