#include "gpu/ContextIdentity.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "gpu/GLObjectCounts.h"
#include "platform/Platform.h"

namespace ffglex {
namespace {

struct Record {
    ContextId id;
    GLsync sentinel = nullptr;
    int holders = 0;
};

// Instances on several threads (each with its own context) may meet here at once.
struct Registry {
    std::mutex mutex;
    std::vector<Record> records;
    uint64_t lastSerial = 0;
};

Registry& registry()
{
    static Registry r;
    return r;
}

std::atomic<ContextRegistry::HandleSource> g_handleSource{nullptr};

// Only called with `handle` current: a sync name is looked up in the current context's namespace.
bool proves(const Record& record) { return record.sentinel && glIsSync(record.sentinel) == GL_TRUE; }

std::vector<Record>::iterator findHandle(Registry& r, void* handle)
{
    return std::find_if(r.records.begin(), r.records.end(), [&](const Record& rec) { return rec.id.handle == handle; });
}

// The record of the current context, with a stale one (its context gone, the handle reused) forgotten.
std::vector<Record>::iterator provenRecord(Registry& r, void* handle)
{
    auto it = findHandle(r, handle);
    if (it != r.records.end() && !proves(*it)) {
        forgetSync(it->sentinel);  // it lived in the dead context, with everything else there
        r.records.erase(it);
        it = r.records.end();
    }
    return it;
}

}  // namespace

namespace ContextRegistry {

ContextId current()
{
    void* const handle = currentHandle();
    if (!handle)
        return {};
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = provenRecord(r, handle);
    return it != r.records.end() ? it->id : ContextId{handle, 0};
}

bool isCurrent(const ContextId& id)
{
    if (!id.known() || currentHandle() != id.handle)
        return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = findHandle(r, id.handle);
    return it != r.records.end() && it->id == id && proves(*it);
}

ContextId retainCurrent()
{
    void* const handle = currentHandle();
    if (!handle)
        return {};
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = provenRecord(r, handle);
    if (it == r.records.end()) {
        Record made;
        made.sentinel = fenceSync();
        if (!made.sentinel)
            return {handle, 0};
        made.id = {handle, ++r.lastSerial};
        r.records.push_back(made);
        it = r.records.end() - 1;
    }
    ++it->holders;
    return it->id;
}

void release(const ContextId& id)
{
    if (!id.known())
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = std::find_if(r.records.begin(), r.records.end(), [&](const Record& rec) { return rec.id == id; });
    if (it == r.records.end() || --it->holders > 0)
        return;
    const bool ownContext = currentHandle() == id.handle && proves(*it);
    if (ownContext)
        deleteSync(it->sentinel);
    else
        forgetSync(it->sentinel);
    r.records.erase(it);
}

void setHandleSource(HandleSource source) { g_handleSource.store(source); }

void* currentHandle()
{
    const HandleSource source = g_handleSource.load();
    return source ? source() : platform::currentGLContext();
}

size_t size()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.records.size();
}

}  // namespace ContextRegistry
}  // namespace ffglex
