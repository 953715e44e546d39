#pragma once
// The process-wide cache behind Shader: linked programs keyed by GL context and the exact bytes of
// their texts, reference counted by the shader objects that use them. One mutex guards the list;
// no GL call is made while it is held (not even glIsProgram, which may wait for a driver's queue).
#include <string>
#include <vector>

#include "gpu/ContextIdentity.h"
#include "gpu/GL.h"
#include "gpu/Shader.h"

namespace ffglex {

struct ProgramCacheEntry {
    enum class Status { Building, Linked, Failed };

    ContextId context;
    std::string key;
    GLuint program = 0;
    int refCount = 0;
    // A program whose compile and link were started but not yet looked at keeps its stage
    // shaders here; whichever user sees the driver finish settles the entry for all of them.
    Status status = Status::Linked;
    GLuint stages[3] = {0, 0, 0};  // vertex, geometry, fragment (0 where there is none)
    BuildFailure failure;          // what went wrong, once settled as Failed
};

namespace ProgramCache {

// Vertex, 0x01, geometry, 0x01, fragment, 0x01, then each varying followed by 0x02.
std::string makeKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                    const std::vector<std::string>& varyings);

// First entry of the current context and this key whose program GL still knows, with one more
// reference; nullptr when there is none.
ProgramCacheEntry* acquire(const std::string& key);

// Adds a program made in the current context, with one reference: linked, or still building with
// its stage shaders (which the entry then owns until it is settled).
ProgramCacheEntry* insert(std::string key, GLuint program);
ProgramCacheEntry* insertBuilding(std::string key, GLuint program, const GLuint (&stages)[3]);

// Gives up one reference. The last one removes the entry and deletes its program when the entry's
// own context is current; in any other context (or none) the program is left to its context.
void release(ProgramCacheEntry* entry);

// Drops every entry (the library is being deinitialised): no GL call, whatever is current.
void clear();

}  // namespace ProgramCache
}  // namespace ffglex
