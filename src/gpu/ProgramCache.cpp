#include "gpu/ProgramCache.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "gpu/GLObjectCounts.h"
#include "platform/Platform.h"

namespace ffglex {
namespace {

constexpr char kTextEnd = '\x01';
constexpr char kVaryingEnd = '\x02';

struct Cache {
    std::mutex mutex;
    std::vector<std::unique_ptr<ProgramCacheEntry>> entries;  // insertion order
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

}  // namespace

namespace ProgramCache {

std::string makeKey(const std::string& vertex, const std::string& geometry, const std::string& fragment,
                    const std::vector<std::string>& varyings)
{
    std::string key;
    key.reserve(vertex.size() + geometry.size() + fragment.size() + 3);
    for (const std::string* text : {&vertex, &geometry, &fragment}) {
        key += *text;
        key += kTextEnd;
    }
    for (const std::string& varying : varyings) {
        key += varying;
        key += kVaryingEnd;
    }
    return key;
}

namespace {

// The first entry of `context` and `key` after those in `passed`, with one more reference (taken
// under the lock, so it stays while GL is asked about it outside the lock).
ProgramCacheEntry* pinNext(const ContextId& context, const std::string& key,
                           const std::vector<const ProgramCacheEntry*>& passed)
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const auto& entry : c.entries) {
        if (entry->context == context && entry->key == key &&
            std::find(passed.begin(), passed.end(), entry.get()) == passed.end()) {
            ++entry->refCount;
            return entry.get();
        }
    }
    return nullptr;
}

}  // namespace

ProgramCacheEntry* acquire(const std::string& key)
{
    const ContextId context = ContextRegistry::current();
    if (!context.known())
        return nullptr;
    // glIsProgram is asked without the lock: on a driver that queues GL work on a thread of its
    // own it waits for that context's queue, and no other thread's build may wait for that.
    std::vector<const ProgramCacheEntry*> passed;
    while (ProgramCacheEntry* entry = pinNext(context, key, passed)) {
        if (glIsProgram(entry->program))
            return entry;
        // Deleted behind the cache's back: skipped; its entry leaves with its last user.
        passed.push_back(entry);
        release(entry);
    }
    return nullptr;
}

namespace {

ProgramCacheEntry* add(std::unique_ptr<ProgramCacheEntry> entry)
{
    entry->context = ContextRegistry::retainCurrent();
    entry->refCount = 1;
    ProgramCacheEntry* const raw = entry.get();
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.push_back(std::move(entry));
    return raw;
}

void deleteStages(ProgramCacheEntry& entry)
{
    for (GLuint& stage : entry.stages)
        deleteShader(stage);
}

}  // namespace

ProgramCacheEntry* insert(std::string key, GLuint program)
{
    auto entry = std::make_unique<ProgramCacheEntry>();
    entry->key = std::move(key);
    entry->program = program;
    return add(std::move(entry));
}

ProgramCacheEntry* insertBuilding(std::string key, GLuint program, const GLuint (&stages)[3])
{
    auto entry = std::make_unique<ProgramCacheEntry>();
    entry->key = std::move(key);
    entry->program = program;
    entry->status = ProgramCacheEntry::Status::Building;
    std::copy(std::begin(stages), std::end(stages), std::begin(entry->stages));
    return add(std::move(entry));
}

void release(ProgramCacheEntry* entry)
{
    if (!entry)
        return;
    std::unique_ptr<ProgramCacheEntry> removed;
    {
        Cache& c = cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        if (--entry->refCount > 0)
            return;
        const auto it = std::find_if(c.entries.begin(), c.entries.end(),
                                     [&](const auto& e) { return e.get() == entry; });
        if (it == c.entries.end())
            return;
        removed = std::move(*it);
        c.entries.erase(it);
    }
    if (ContextRegistry::isCurrent(removed->context)) {
        deleteStages(*removed);
        if (glIsProgram(removed->program))
            deleteProgram(removed->program);
    } else {
        ScopedForeignContext foreign(removed->context);
        deleteStages(*removed);
        deleteProgram(removed->program);
    }
    ContextRegistry::release(removed->context);
}

void clear()
{
    std::vector<std::unique_ptr<ProgramCacheEntry>> all;
    {
        Cache& c = cache();
        std::lock_guard<std::mutex> lock(c.mutex);
        all.swap(c.entries);
    }
    ScopedForeignContext foreign;
    for (auto& entry : all) {
        deleteStages(*entry);
        deleteProgram(entry->program);
        ContextRegistry::release(entry->context);
    }
}

size_t entryCount()
{
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.entries.size();
}

int referenceCount(GLuint program)
{
    // Program names are per context, so only entries of the current context are asked.
    const ContextId context = ContextRegistry::current();
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (const auto& entry : c.entries)
        if (entry->context == context && entry->program == program)
            return entry->refCount;
    return 0;
}

}  // namespace ProgramCache
}  // namespace ffglex
