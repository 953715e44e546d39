#pragma once
// Which GL context is current, proven rather than read off its handle: once a host destroys a
// context, the same handle value can come back for a new one, even one of the same share group,
// and a framebuffer or vertex array made in the old one must never be bound or deleted in it.
// Every context the plugin keeps objects in gets a sentinel: a vertex array made there whose
// state holds a value no other vertex array has. Vertex arrays are never shared, not even in a
// share group, so only the context that made the sentinel can show it.
//
// Which contexts share objects is found out the same way, never assumed from handles: each share
// group gets a marker buffer whose name and bytes no other group can show, and a context belongs
// to the group when it shows the marker. A marker framebuffer, made in the group's first context,
// tells whether the driver shares framebuffers between them too (Mesa does, others do not).
#include <cstddef>
#include <cstdint>
#include <optional>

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
// context, or under none): textures, buffers, programs, shaders and syncs are deleted at once when
// the current context shares them, and otherwise wait for any context of their share group that
// the plugin proves current; vertex arrays, queries and (where the driver does not share them)
// framebuffers wait for their own context: the next instantiation, frame or free there. Once a
// context is found gone, what only it had is forgotten (it died with it); what its group shares
// still waits for the group, so a context that dies leaves nothing of the plugin's in its group.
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

// What the current context shares with `owner`'s (nothing when it is not known or not shared).
struct Sharing {
    bool objects = false;       // textures, buffers, programs, shaders, syncs
    bool framebuffers = false;  // only where the driver shares them
};
Sharing sharingWithCurrent(const ContextId& owner);

// An object of `owner`'s context waits for it, or for its share group when the group shares its
// kind; given up at once when that context is not known.
void abandon(const ContextId& owner, const GLObjectName& object);

size_t size();            // contexts the plugin keeps objects in (tests, diagnostics)
size_t abandonedCount();  // names waiting for their context or share group

// The current context's handle: the platform's, unless a test stands in for a host whose new
// context comes back with a dead one's handle value. nullptr restores the platform's.
using HandleSource = void* (*)();
void setHandleSource(HandleSource source);
void* currentHandle();

}  // namespace ContextRegistry

// For its lifetime on this thread, deleting a GL object of `owner`'s context, which is not the
// current one, deletes it here when the current context shares it, and otherwise hands the name to
// the registry (see above). Without an owner the names are given up.
class ScopedForeignContext final : public DeleteDiversion {
public:
    ScopedForeignContext() = default;
    explicit ScopedForeignContext(const ContextId& owner) : owner_(owner) {}
    void take(const GLObjectName& object) override;

private:
    ContextId owner_;
    std::optional<ContextRegistry::Sharing> sharing_;  // found out at the first name
};

}  // namespace ffglex
