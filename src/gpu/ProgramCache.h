#pragma once
// The process-wide cache behind Shader: linked programs keyed by GL context and the exact bytes of
// their texts, reference counted by the shader objects that use them. One mutex guards the list;
// nothing is compiled, linked or deleted while it is held.
#include <string>
#include <vector>

#include "gpu/ContextIdentity.h"
#include "gpu/GL.h"
#include "gpu/Shader.h"

namespace ffglex {

struct ProgramCacheEntry {
    ContextId context;
    std::string key;
    GLuint program = 0;
    int refCount = 0;
};

namespace ProgramCache {

// Vertex, 0x01, geometry, 0x01, fragment, 0x01, then each varying followed by 0x02.
std::string makeKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                    const std::vector<std::string>& varyings);

// First entry of the current context and this key whose program GL still knows, with one more
// reference; nullptr when there is none.
ProgramCacheEntry* acquire(const std::string& key);

// Adds a program freshly linked in the current context, with one reference.
ProgramCacheEntry* insert(std::string key, GLuint program);

// Gives up one reference. The last one removes the entry and deletes its program when the entry's
// own context is current; in any other context (or none) the program is left to its context.
void release(ProgramCacheEntry* entry);

// Drops every entry (the library is being deinitialised): no GL call, whatever is current.
void clear();

}  // namespace ProgramCache
}  // namespace ffglex
