#include "gpu/ContextIdentity.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace ffglex {
namespace {

constexpr GLuint kSentinelAttribute = 0;

// A vertex array of the context, whose attribute 0 points into its own buffer at `token`: an
// offset no vertex layout uses, unique in the process because it is the address of the live
// record that owns the sentinel (several plugin libraries in one host make sentinels too).
struct Sentinel {
    GLuint vertexArray = 0;
    GLuint buffer = 0;
    std::uintptr_t token = 0;
};

struct Record {
    ContextId id;
    Sentinel sentinel;
    int holders = 0;
    std::vector<GLObjectName> abandoned;  // deleted when the context proves current again
};

// What a caller needs to prove a record outside the lock.
struct Claim {
    ContextId id;
    Sentinel sentinel;
};

struct Registry {
    std::mutex mutex;
    std::vector<std::unique_ptr<Record>> records;  // each record stays at its address: see Sentinel
    uint64_t lastSerial = 0;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::atomic<ContextRegistry::HandleSource> g_handleSource{nullptr};

Sentinel makeSentinel(std::uintptr_t token)
{
    Sentinel s;
    s.token = token;
    s.vertexArray = genVertexArray();
    s.buffer = genBuffer();
    if (!s.vertexArray || !s.buffer) {
        deleteObject({GLObjectKind::VertexArray, s.vertexArray});
        deleteObject({GLObjectKind::Buffer, s.buffer});
        return {};
    }
    GLint hostArray = 0, hostBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &hostArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &hostBuffer);
    glBindVertexArray(s.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
    glVertexAttribPointer(kSentinelAttribute, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(token));
    glBindVertexArray(static_cast<GLuint>(hostArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(hostBuffer));
    return s;
}

// Whether the current context is the one that made the sentinel. A vertex array of another
// context under the same name is looked at and left bound as it was.
bool shows(const Sentinel& s)
{
    if (!s.vertexArray || glIsVertexArray(s.vertexArray) != GL_TRUE)
        return false;
    GLint hostArray = 0, buffer = 0;
    void* pointer = nullptr;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &hostArray);
    glBindVertexArray(s.vertexArray);
    glGetVertexAttribiv(kSentinelAttribute, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    glGetVertexAttribPointerv(kSentinelAttribute, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    glBindVertexArray(static_cast<GLuint>(hostArray));
    return static_cast<GLuint>(buffer) == s.buffer && reinterpret_cast<std::uintptr_t>(pointer) == s.token;
}

std::vector<GLObjectName> sentinelNames(const Sentinel& s)
{
    return {{GLObjectKind::VertexArray, s.vertexArray}, {GLObjectKind::Buffer, s.buffer}};
}

// ---- under the lock ----

using Records = std::vector<std::unique_ptr<Record>>;

Records::iterator findHandle(Registry& r, void* handle)
{
    return std::find_if(r.records.begin(), r.records.end(), [&](const auto& rec) { return rec->id.handle == handle; });
}

Records::iterator findId(Registry& r, const ContextId& id)
{
    return std::find_if(r.records.begin(), r.records.end(), [&](const auto& rec) { return rec->id == id; });
}

// Everything the record holds in its context, and the record gone.
std::vector<GLObjectName> retire(Registry& r, Records::iterator it)
{
    std::vector<GLObjectName> names = std::move((*it)->abandoned);
    for (const GLObjectName& name : sentinelNames((*it)->sentinel))
        names.push_back(name);
    r.records.erase(it);
    return names;
}

// ---- lock taken here ----

std::optional<Claim> claimOfHandle(void* handle)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = findHandle(r, handle);
    if (it == r.records.end())
        return std::nullopt;
    return Claim{(*it)->id, (*it)->sentinel};
}

std::optional<Claim> claimOfId(const ContextId& id)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = findId(r, id);
    if (it == r.records.end())
        return std::nullopt;
    return Claim{(*it)->id, (*it)->sentinel};
}

// The record's context is gone (its handle now names another context): what it held died with it.
void dropStale(const ContextId& id)
{
    std::vector<GLObjectName> names;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = findId(r, id);
        if (it == r.records.end())
            return;
        names = retire(r, it);
    }
    for (const GLObjectName& name : names)
        forgetObject(name);
}

enum class Collected { Kept, Retired, Missing };

// With the record's context proven current: deletes what waits there, and the whole record when
// no holder is left. `retain` adds a holder first.
Collected collect(const ContextId& id, bool retain)
{
    std::vector<GLObjectName> names;
    Collected outcome = Collected::Kept;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = findId(r, id);
        if (it == r.records.end())
            return Collected::Missing;
        if (retain)
            ++(*it)->holders;
        if ((*it)->holders > 0) {
            names = std::move((*it)->abandoned);
            (*it)->abandoned.clear();
        } else {
            names = retire(r, it);
            outcome = Collected::Retired;
        }
    }
    for (const GLObjectName& name : names)
        deleteObject(name);
    return outcome;
}

// The record of the current context (handle), proven; stale ones are dropped on the way.
std::optional<ContextId> provenCurrent(void* handle, bool retain)
{
    std::optional<Claim> claim;
    while ((claim = claimOfHandle(handle)) && !shows(claim->sentinel))
        dropStale(claim->id);
    if (!claim || collect(claim->id, retain) != Collected::Kept)
        return std::nullopt;
    return claim->id;
}

}  // namespace

namespace ContextRegistry {

ContextId current()
{
    void* const handle = currentHandle();
    if (!handle)
        return {};
    return provenCurrent(handle, false).value_or(ContextId{handle, 0});
}

bool isCurrent(const ContextId& id)
{
    if (!id.known() || currentHandle() != id.handle)
        return false;
    const std::optional<Claim> claim = claimOfId(id);
    if (!claim)
        return false;
    if (!shows(claim->sentinel)) {
        dropStale(id);
        return false;
    }
    return collect(id, false) == Collected::Kept;
}

ContextId retainCurrent()
{
    void* const handle = currentHandle();
    if (!handle)
        return {};
    if (const std::optional<ContextId> proven = provenCurrent(handle, true))
        return *proven;

    auto made = std::make_unique<Record>();
    made->sentinel = makeSentinel(reinterpret_cast<std::uintptr_t>(made.get()));
    if (!made->sentinel.vertexArray)
        return {handle, 0};
    made->holders = 1;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    made->id = {handle, ++r.lastSerial};
    r.records.push_back(std::move(made));
    return r.records.back()->id;
}

void release(const ContextId& id)
{
    if (!id.known())
        return;
    Sentinel sentinel;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = findId(r, id);
        if (it == r.records.end() || --(*it)->holders > 0)
            return;
        sentinel = (*it)->sentinel;
    }
    if (currentHandle() != id.handle)
        return;  // the record waits for its context
    if (!shows(sentinel)) {
        dropStale(id);
        return;
    }
    collect(id, false);
}

void abandon(const ContextId& owner, const GLObjectName& object)
{
    if (!object.name)
        return;
    if (owner.known()) {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = findId(r, owner);
        if (it != r.records.end()) {
            (*it)->abandoned.push_back(object);
            return;
        }
    }
    forgetObject(object);
}

size_t size()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.records.size();
}

size_t abandonedCount()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    size_t count = 0;
    for (const auto& record : r.records)
        count += record->abandoned.size();
    return count;
}

void setHandleSource(HandleSource source) { g_handleSource.store(source); }

void* currentHandle()
{
    const HandleSource source = g_handleSource.load();
    return source ? source() : platform::currentGLContext();
}

}  // namespace ContextRegistry
}  // namespace ffglex
