#pragma once
// Which GL context is current, proven rather than read off its handle: once a host destroys a
// context, the same handle value can come back for a new one, even one of the same share group,
// and a framebuffer or vertex array made in the old one must never be bound or deleted in it.
// Every context the plugin keeps objects in gets a sentinel: a vertex array made there whose
// state holds a value no other vertex array has. Vertex arrays are never shared, not even in a
// share group, so only the context that made the sentinel can show it.
#include <cstddef>
#include <cstdint>

#include "gpu/GLObjectCounts.h"

namespace ffglex {

struct ContextId {
    void* handle = nullptr;
    uint64_t serial = 0;  // 0: no context, or one the plugin keeps nothing in

    bool known() const { return serial != 0; }
};

inline bool operator==(const ContextId& a, const ContextId& b) { return a.handle == b.handle && a.serial == b.serial; }
inline bool operator!=(const ContextId& a, const ContextId& b) { return !(a == b); }

// Safe from several threads at once, each with its own context current. Proving a context takes
// a few GL calls in the current context (never a wait for the GPU) and is made outside the lock.
//
// Objects given up while their context is not current (a host freeing an instance under another
// context, or under none) wait in their context's record and are deleted the next time the plugin
// proves that context current: at the next instantiation, frame or free there. Once a context is
// found gone, its waiting names are forgotten; they died with it.
namespace ContextRegistry {

// The current context as the plugin knows it: its identity when the plugin keeps objects in it and
// it proves to be the same context; otherwise an unknown id (serial 0) with the current handle.
ContextId current();

// Whether `id` is the context current on this thread.
bool isCurrent(const ContextId& id);

// One more holder of objects in the current context (an instance, a cached program, a pooled
// target): makes its sentinel the first time, and again when an old context's handle came back.
// Unknown id when no context is current or no sentinel can be made.
ContextId retainCurrent();

// A holder is gone. The last one deletes the sentinel when its context is current; otherwise the
// record waits for its context with everything given up in it.
void release(const ContextId& id);

// An object of `owner`'s context waits there; given up at once when that context is not known.
void abandon(const ContextId& owner, const GLObjectName& object);

size_t size();            // contexts the plugin keeps objects in (tests, diagnostics)
size_t abandonedCount();  // names waiting for their context

// The current context's handle: the platform's, unless a test stands in for a host whose new
// context comes back with a dead one's handle value. nullptr restores the platform's.
using HandleSource = void* (*)();
void setHandleSource(HandleSource source);
void* currentHandle();

}  // namespace ContextRegistry

// For its lifetime on this thread, deleting a GL object hands the name to `owner`'s record (see
// above): for objects whose own context is not the current one. Without an owner the names are
// given up.
class ScopedForeignContext final : public DeleteDiversion {
public:
    ScopedForeignContext() = default;
    explicit ScopedForeignContext(const ContextId& owner) : owner_(owner) {}
    void take(const GLObjectName& object) override { ContextRegistry::abandon(owner_, object); }

private:
    ContextId owner_;
};

}  // namespace ffglex
