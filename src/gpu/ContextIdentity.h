#pragma once
// Which GL context is current, proven rather than read off its handle: once a host destroys a
// context, the same handle value can come back for a new one, and a program or target made in the
// old one must never be handed to it. Every context the plugin keeps objects in gets a sentinel
// fence made in it; only a context whose namespace still knows that fence is the same context.
#include <cstddef>
#include <cstdint>

namespace ffglex {

struct ContextId {
    void* handle = nullptr;
    uint64_t serial = 0;  // 0: no context, or one the plugin keeps nothing in

    bool known() const { return serial != 0; }
};

inline bool operator==(const ContextId& a, const ContextId& b) { return a.handle == b.handle && a.serial == b.serial; }
inline bool operator!=(const ContextId& a, const ContextId& b) { return !(a == b); }

namespace ContextRegistry {

// The current context as the plugin knows it: its identity when the plugin keeps objects in it and
// it proves to be the same context; otherwise an unknown id (serial 0) with the current handle.
ContextId current();

// Whether `id` is the context current on this thread. No GL call unless the handles match, then
// one sync-object query: cheap enough for every frame, and it never waits for the GPU.
bool isCurrent(const ContextId& id);

// One more holder of objects in the current context (an instance, a cached program, a pooled
// target): makes its sentinel the first time, and again when an old context's handle came back.
// Unknown id when no context is current.
ContextId retainCurrent();

// A holder is gone. The last one deletes the sentinel when its context is current; otherwise the
// sentinel is left to its context, which the host destroys.
void release(const ContextId& id);

size_t size();  // contexts the plugin keeps objects in (tests, diagnostics)

// The current context's handle: the platform's, unless a test stands in for a host whose new
// context comes back with a dead one's handle value. nullptr restores the platform's.
using HandleSource = void* (*)();
void setHandleSource(HandleSource source);
void* currentHandle();

}  // namespace ContextRegistry
}  // namespace ffglex
