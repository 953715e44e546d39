#include "gpu/ContextIdentity.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "gpu/TaggedVertexArray.h"
#include "platform/Platform.h"

namespace ffglex {
namespace {

// ---- markers: which contexts share objects ----

// What a share group's marker buffer holds: no other buffer, in this process or another plugin
// library of it, holds the same bytes.
struct MarkerText {
    char magic[8] = {'F', 'X', 'S', 'H', 'A', 'R', 'E', 'D'};
    std::uint64_t library = 0;  // an address of this library's
    std::uint64_t serial = 0;   // the group's, never used twice here
};

constexpr int kMarkerDrawBuffers = 8;  // GL 4.1 has at least 8

// A share group's markers, as copied out of the lock to be looked at. The buffer tells which
// contexts share textures, buffers and programs with the group; the framebuffer, made in the
// context that founded the group, whether they share framebuffers too (some drivers do). Its
// draw buffers are a permutation that follows from the serial.
struct Markers {
    GLuint buffer = 0;
    MarkerText text;
    GLuint framebuffer = 0;
    GLenum drawBuffers[kMarkerDrawBuffers] = {};
};

enum class Known { Unknown, Yes, No };

struct Group {
    Markers markers;
    ContextId founder;  // whose context the marker framebuffer was made in
    Known framebuffersShared = Known::Unknown;
    int members = 0;     // live records
    int gone = 0;        // records of destroyed contexts that still have holders
    bool removed = false;
    std::vector<GLObjectName> waiting;  // shared objects given up; any member context deletes them
};

struct Record {
    ContextId id;
    GLuint sentinel = 0;  // a vertex array of the context, tagged; never shared
    GLuint tag = 0;
    int holders = 0;
    bool gone = false;  // its context was found destroyed; kept until its last holder lets go
    std::shared_ptr<Group> group;         // null where no marker could be made; kept while gone
    std::vector<GLObjectName> abandoned;  // unshared objects, deleted when the context proves current
};

// What a caller needs to prove a record outside the lock.
struct Claim {
    ContextId id;
    GLuint sentinel = 0;
    GLuint tag = 0;
};

using Records = std::vector<std::unique_ptr<Record>>;

struct Registry {
    std::mutex mutex;
    Records records;
    std::vector<std::shared_ptr<Group>> groups;
    uint64_t lastSerial = 0;
    std::atomic<uint64_t> lastGroupSerial{0};
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::atomic<ContextRegistry::HandleSource> g_handleSource{nullptr};

bool sharedKind(GLObjectKind kind, const Group& group)
{
    switch (kind) {
    case GLObjectKind::Texture:
    case GLObjectKind::Buffer:
    case GLObjectKind::Program:
    case GLObjectKind::Shader:
    case GLObjectKind::Sync: return true;
    case GLObjectKind::Framebuffer: return group.framebuffersShared == Known::Yes;
    case GLObjectKind::VertexArray:
    case GLObjectKind::Query: return false;
    }
    return false;
}

// ---- GL, never under the lock ----

void permutationOf(std::uint64_t serial, GLenum (&out)[kMarkerDrawBuffers])
{
    for (int i = 0; i < kMarkerDrawBuffers; ++i)
        out[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    std::uint64_t state = serial * 6364136223846793005ull + 1442695040888963407ull;
    for (int i = kMarkerDrawBuffers - 1; i > 0; --i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        std::swap(out[i], out[(state >> 33) % static_cast<std::uint64_t>(i + 1)]);
    }
}

GLuint makeSentinel(GLuint tag)
{
    const GLuint name = genVertexArray();
    if (!name)
        return 0;
    GLint host = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &host);
    glBindVertexArray(name);
    tagBoundVertexArray(tag);
    glBindVertexArray(static_cast<GLuint>(host));
    return name;
}

std::optional<Markers> makeMarkers(std::uint64_t serial)
{
    Markers m;
    m.text.library = reinterpret_cast<std::uintptr_t>(&g_handleSource);
    m.text.serial = serial;
    permutationOf(serial, m.drawBuffers);
    m.buffer = genBuffer();
    m.framebuffer = genFramebuffer();
    if (!m.buffer || !m.framebuffer) {
        deleteObject({GLObjectKind::Buffer, m.buffer});
        deleteObject({GLObjectKind::Framebuffer, m.framebuffer});
        return std::nullopt;
    }
    GLint hostBuffer = 0, hostFramebuffer = 0;
    glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &hostBuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &hostFramebuffer);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m.buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, sizeof m.text, &m.text, GL_STATIC_DRAW);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.framebuffer);
    glDrawBuffers(kMarkerDrawBuffers, m.drawBuffers);
    glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<GLuint>(hostBuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(hostFramebuffer));
    return m;
}

// Whether the current context shares objects with the group: it has the marker buffer under its
// name, with its bytes. Reads 24 bytes of a buffer no draw uses, at most once a context and group.
bool seesBuffer(const Markers& m)
{
    if (!m.buffer || glIsBuffer(m.buffer) != GL_TRUE)
        return false;
    GLint host = 0;
    glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &host);
    glBindBuffer(GL_COPY_READ_BUFFER, m.buffer);
    GLint64 size = 0;
    glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    bool same = false;
    if (size == static_cast<GLint64>(sizeof(MarkerText))) {
        MarkerText seen;
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, sizeof seen, &seen);
        same = std::memcmp(&seen, &m.text, sizeof seen) == 0;
    }
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(host));
    return same;
}

bool seesFramebuffer(const Markers& m)
{
    if (!m.framebuffer || glIsFramebuffer(m.framebuffer) != GL_TRUE)
        return false;
    GLint host = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &host);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.framebuffer);
    bool same = true;
    for (int i = 0; i < kMarkerDrawBuffers; ++i) {
        GLint drawBuffer = 0;
        glGetIntegerv(GL_DRAW_BUFFER0 + i, &drawBuffer);
        same = same && static_cast<GLenum>(drawBuffer) == m.drawBuffers[i];
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(host));
    return same;
}

void deleteAll(const std::vector<GLObjectName>& names)
{
    for (const GLObjectName& name : names)
        deleteObject(name);
}

void forgetAll(const std::vector<GLObjectName>& names)
{
    for (const GLObjectName& name : names)
        forgetObject(name);
}

// ---- under the lock ----

Records::iterator findLive(Registry& r, void* handle)
{
    return std::find_if(r.records.begin(), r.records.end(),
                        [&](const auto& rec) { return !rec->gone && rec->id.handle == handle; });
}

Records::iterator findId(Registry& r, const ContextId& id)
{
    return std::find_if(r.records.begin(), r.records.end(), [&](const auto& rec) { return rec->id == id; });
}

void take(std::vector<GLObjectName>& from, std::vector<GLObjectName>& into)
{
    into.insert(into.end(), from.begin(), from.end());
    from.clear();
}

// With neither members nor destroyed contexts' records left, the group goes: its markers and what
// waits in it, to be deleted where the current context shares them and forgotten elsewhere.
void finishIfEmpty(Registry& r, const std::shared_ptr<Group>& group, std::vector<GLObjectName>& names)
{
    if (group->members > 0 || group->gone > 0 || group->removed)
        return;
    take(group->waiting, names);
    names.push_back({GLObjectKind::Buffer, group->markers.buffer});
    if (group->markers.framebuffer)
        names.push_back({GLObjectKind::Framebuffer, group->markers.framebuffer});
    group->removed = true;
    r.groups.erase(std::remove(r.groups.begin(), r.groups.end(), group), r.groups.end());
}

// The record's context leaves the group. The marker framebuffer lives in its founder's context:
// where the group shares framebuffers it stays with the group; where it does not, it goes with the
// founder (into `own`, deleted or forgotten with the founder's names); while nobody knows, a live
// founder deletes it and a destroyed one leaves it for the group's end to find out.
void leave(Registry& r, Record& record, bool destroyed, std::vector<GLObjectName>& own,
           std::vector<GLObjectName>& shared)
{
    const std::shared_ptr<Group> group = record.group;
    if (!group)
        return;
    --group->members;
    if (destroyed && record.holders > 0)
        ++group->gone;
    else
        record.group.reset();
    Markers& m = group->markers;
    const Known sharing = group->framebuffersShared;
    const bool founders = sharing == Known::No || (sharing == Known::Unknown && !destroyed);
    if (group->founder == record.id && m.framebuffer && founders) {
        own.push_back({GLObjectKind::Framebuffer, m.framebuffer});
        m.framebuffer = 0;
    }
    finishIfEmpty(r, group, shared);
}

// Deletes a finished group's names where the current context shares them; forgets them elsewhere.
// The marker framebuffer among them is deleted only where it shows, shared with its founder.
void settle(const std::vector<GLObjectName>& names, const Markers& markers, Known framebuffersShared)
{
    if (names.empty())
        return;
    const bool objects = seesBuffer(markers);
    const bool framebuffers = objects && (framebuffersShared == Known::Yes || seesFramebuffer(markers));
    for (const GLObjectName& name : names) {
        const bool here = name.kind == GLObjectKind::Framebuffer ? framebuffers : objects;
        if (here)
            deleteObject(name);
        else
            forgetObject(name);
    }
}

// ---- lock taken here ----

std::optional<Claim> claimOfHandle(void* handle)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = findLive(r, handle);
    if (it == r.records.end())
        return std::nullopt;
    return Claim{(*it)->id, (*it)->sentinel, (*it)->tag};
}

std::optional<Claim> claimOfId(const ContextId& id)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = findId(r, id);
    if (it == r.records.end() || (*it)->gone)
        return std::nullopt;
    return Claim{(*it)->id, (*it)->sentinel, (*it)->tag};
}

bool shows(const Claim& claim) { return vertexArrayShowsTag(claim.sentinel, claim.tag); }

// The record's context is gone (its handle now names another, current context): its unshared
// objects died with it; its shared ones wait for the group. When it was the group's last member
// the group goes too: deleted here when this context shares it, otherwise forgotten with it.
void dropStale(const ContextId& id)
{
    std::vector<GLObjectName> dead, finished;
    Markers markers;
    Known framebuffersShared = Known::Unknown;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = findId(r, id);
        if (it == r.records.end() || (*it)->gone)
            return;
        Record& record = **it;
        record.gone = true;
        dead.push_back({GLObjectKind::VertexArray, record.sentinel});
        record.sentinel = 0;
        for (const GLObjectName& name : record.abandoned)
            (record.group && sharedKind(name.kind, *record.group) ? record.group->waiting : dead).push_back(name);
        record.abandoned.clear();
        if (record.group) {
            markers = record.group->markers;
            framebuffersShared = record.group->framebuffersShared;
        }
        leave(r, record, true, dead, finished);
        if (record.holders <= 0)
            r.records.erase(it);
    }
    forgetAll(dead);
    settle(finished, markers, framebuffersShared);
}

enum class Collected { Kept, Retired, Missing };

// With the record's context proven current: deletes what waits there and in its group, and the
// whole record when no holder is left. `retain` adds a holder first.
Collected collect(const ContextId& id, bool retain)
{
    std::vector<GLObjectName> names, finished;
    Markers markers;
    Known framebuffersShared = Known::Unknown;
    Collected outcome = Collected::Kept;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = findId(r, id);
        if (it == r.records.end() || (*it)->gone)
            return Collected::Missing;
        Record& record = **it;
        if (retain)
            ++record.holders;
        take(record.abandoned, names);
        if (record.group) {
            take(record.group->waiting, names);
            markers = record.group->markers;
            framebuffersShared = record.group->framebuffersShared;
        }
        if (record.holders <= 0) {
            names.push_back({GLObjectKind::VertexArray, record.sentinel});
            leave(r, record, false, names, finished);
            r.records.erase(it);
            outcome = Collected::Retired;
        }
    }
    deleteAll(names);
    settle(finished, markers, framebuffersShared);
    return outcome;
}

// The record of the current context (handle), proven; stale ones are dropped on the way.
std::optional<ContextId> provenCurrent(void* handle, bool retain)
{
    std::optional<Claim> claim;
    while ((claim = claimOfHandle(handle)) && !shows(*claim))
        dropStale(claim->id);
    if (!claim || collect(claim->id, retain) != Collected::Kept)
        return std::nullopt;
    return claim->id;
}

struct GroupClaim {
    std::shared_ptr<Group> group;
    Markers markers;
    Known framebuffersShared = Known::Unknown;
};

std::vector<GroupClaim> groupClaims()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<GroupClaim> claims;
    for (const auto& group : r.groups)
        claims.push_back({group, group->markers, group->framebuffersShared});
    return claims;
}

std::optional<GroupClaim> groupClaimOf(const ContextId& id)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = findId(r, id);
    if (it == r.records.end() || !(*it)->group)
        return std::nullopt;
    const std::shared_ptr<Group>& group = (*it)->group;
    return GroupClaim{group, group->markers, group->framebuffersShared};
}

// Whether the current context shares framebuffers with the group: known once a second context
// joined it (the group learns it then, under the lock that joins), else found out here.
bool sharesFramebuffers(const GroupClaim& claim)
{
    if (claim.framebuffersShared != Known::Unknown)
        return claim.framebuffersShared == Known::Yes;
    return seesFramebuffer(claim.markers);
}

struct Joining {
    std::shared_ptr<Group> group;
    Known framebuffersShared = Known::Unknown;
};

// The group of the current context among those known, looked at outside the lock; the caller
// joins it under the lock, if it is still listed then.
Joining groupOfCurrent()
{
    for (const GroupClaim& claim : groupClaims())
        if (seesBuffer(claim.markers))
            return {claim.group, sharesFramebuffers(claim) ? Known::Yes : Known::No};
    return {};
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
    if (!shows(*claim)) {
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
    made->tag = newVertexArrayTag();
    made->sentinel = makeSentinel(made->tag);
    if (!made->sentinel)
        return {handle, 0};
    const Joining joining = groupOfCurrent();
    const std::shared_ptr<Group>& joined = joining.group;
    std::shared_ptr<Group> founded;
    std::uint64_t groupSerial = 0;
    if (!joined) {
        groupSerial = ++registry().lastGroupSerial;
        if (std::optional<Markers> markers = makeMarkers(groupSerial)) {
            founded = std::make_shared<Group>();
            founded->markers = *markers;
        }
    }
    made->holders = 1;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    made->id = {handle, ++r.lastSerial};
    if (joined && !joined->removed) {
        made->group = joined;
        // Only while the founder's marker framebuffer is still there does the answer hold.
        if (joined->framebuffersShared == Known::Unknown && joined->markers.framebuffer)
            joined->framebuffersShared = joining.framebuffersShared;
    } else if (founded) {
        founded->founder = made->id;
        r.groups.push_back(founded);
        made->group = founded;
    }
    // A group that went while this context looked at it: the context stays without one, and what
    // it gives up waits for it alone.
    if (made->group)
        ++made->group->members;
    r.records.push_back(std::move(made));
    return r.records.back()->id;
}

void release(const ContextId& id)
{
    if (!id.known())
        return;
    std::optional<Claim> claim;
    std::vector<GLObjectName> finished;
    Markers markers;
    Known framebuffersShared = Known::Unknown;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        const auto it = findId(r, id);
        if (it == r.records.end() || --(*it)->holders > 0)
            return;
        Record& record = **it;
        if (!record.gone) {
            claim = Claim{record.id, record.sentinel, record.tag};
        } else {
            if (record.group) {
                markers = record.group->markers;
                framebuffersShared = record.group->framebuffersShared;
                --record.group->gone;
                finishIfEmpty(r, record.group, finished);
            }
            r.records.erase(it);
        }
    }
    if (!claim) {
        settle(finished, markers, framebuffersShared);
        return;
    }
    if (currentHandle() != id.handle)
        return;  // the record waits for its context
    if (!shows(*claim)) {
        dropStale(id);
        return;
    }
    collect(id, false);
}

Sharing sharingWithCurrent(const ContextId& owner)
{
    if (!owner.known() || !currentHandle())
        return {};
    const std::optional<GroupClaim> claim = groupClaimOf(owner);
    if (!claim || !seesBuffer(claim->markers))
        return {};
    return {true, sharesFramebuffers(*claim)};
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
            Record& record = **it;
            if (record.group && sharedKind(object.kind, *record.group)) {
                record.group->waiting.push_back(object);
                return;
            }
            if (!record.gone) {
                record.abandoned.push_back(object);
                return;
            }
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
    for (const auto& group : r.groups)
        count += group->waiting.size();
    return count;
}

void setHandleSource(HandleSource source) { g_handleSource.store(source); }

void* currentHandle()
{
    const HandleSource source = g_handleSource.load();
    return source ? source() : platform::currentGLContext();
}

}  // namespace ContextRegistry

void ScopedForeignContext::take(const GLObjectName& object)
{
    if (!sharing_)
        sharing_ = ContextRegistry::sharingWithCurrent(owner_);
    const bool sharedHere = object.kind == GLObjectKind::Framebuffer ? sharing_->framebuffers
                            : object.kind == GLObjectKind::VertexArray || object.kind == GLObjectKind::Query
                                ? false
                                : sharing_->objects;
    if (sharedHere)
        deleteObject(object);
    else
        ContextRegistry::abandon(owner_, object);
}

}  // namespace ffglex
