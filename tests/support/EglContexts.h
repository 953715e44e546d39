#pragma once
// Headless EGL contexts as hosts make them for several outputs: each its own, or in the share
// group of another (textures, buffers, programs and syncs shared; framebuffers and vertex arrays
// not). Made current on the creating thread.
#include <memory>
#include <string>

namespace zdtest {

class EglContext {
public:
    // shareWith: the EGLContext handle of a context whose share group the new one joins, or null.
    static std::unique_ptr<EglContext> create(void* shareWith = nullptr, std::string* error = nullptr);
    ~EglContext();  // releases it from this thread if current here, then destroys it
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool makeCurrent();
    static void doneCurrent();  // no context current on this thread
    void* handle() const { return context_; }

private:
    EglContext(void* display, void* context) : display_(display), context_(context) {}
    void* display_;
    void* context_;
};

// Names of live GL objects of each kind in the current context, found by asking GL about every
// name up to `highest`: a count that does not rely on the plugin's own bookkeeping.
struct ContextCensus {
    int textures = 0, framebuffers = 0, vertexArrays = 0, buffers = 0, programs = 0, queries = 0;
    static ContextCensus take(unsigned highest = 2048);
    int total() const { return textures + framebuffers + vertexArrays + buffers + programs + queries; }
    bool operator==(const ContextCensus& o) const
    {
        return textures == o.textures && framebuffers == o.framebuffers && vertexArrays == o.vertexArrays &&
               buffers == o.buffers && programs == o.programs && queries == o.queries;
    }
};

}  // namespace zdtest
