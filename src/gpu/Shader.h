#pragma once
// A GL program built from GLSL texts through the process-wide program cache: byte-identical
// texts on the same context share one linked program, reference counted. Move-only; the
// destructor frees memory only, release() gives the program back (context current).
#include <string>
#include <vector>
#include <unordered_map>

#include "gpu/GL.h"

namespace ffglex {

struct ProgramCacheEntry;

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
    bool compileAndLink(const std::string& vertex, const std::string& geometry, const std::string& fragment);

    GLuint vertexShader_ = 0;
    GLuint geometryShader_ = 0;
    GLuint fragmentShader_ = 0;
    GLuint program_ = 0;
    ProgramCacheEntry* entry_ = nullptr;
    std::unordered_map<std::string, GLint> locations_;
};

// Inspection of the program cache (tests, diagnostics).
namespace ProgramCache {
size_t entryCount();
int referenceCount(GLuint program);  // 0 when no entry holds this program
}  // namespace ProgramCache

}  // namespace ffglex
