/*
 * Keeps every scratch render target in one locked list, each record holding the context that made
 * it, its key and a count of the slots that point at it. acquire() keeps a slot's target when it
 * still fits, else raises the count of a matching record, else makes a new one outside the lock
 * and appends it. release() lowers the count; at zero it takes the record off the list under the
 * lock and deletes the GL objects after unlocking. clear() empties the list the same way for all
 * records. The pool is a function-local static made on first use.
 */
#include "gpu/TargetPool.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "gpu/GLObjectCounts.h"

namespace ffglex {
namespace {

struct Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<PooledTarget>> targets;  // insertion order
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

// A match needs the same context, every key field including the lane, and a target that still
// exists, so two lanes of equal size never share a target.
bool fits(const PooledTarget& pooled, const ContextId& context, const PoolKey& key)
{
    return pooled.context == context && pooled.key.width == key.width && pooled.key.height == key.height &&
           pooled.key.internalFormat == key.internalFormat && pooled.key.lane == key.lane && pooled.target.exists();
}

// Under the pool's lock.
PooledTarget* findShared(const Pool& p, const ContextId& context, const PoolKey& key)
{
    for (const auto& pooled : p.targets)
        if (fits(*pooled, context, key))
            return pooled.get();
    return nullptr;
}

// Deletes the target's GL objects in their own context; anywhere else they wait for it.
void discard(PooledTarget& pooled)
{
    if (ContextRegistry::isCurrent(pooled.context)) {
        pooled.target.release();
    } else {
        ScopedForeignContext foreign(pooled.context);
        pooled.target.release();
    }
    // Runs on both paths and gives back the context reference that makePooled took with
    // retainCurrent.
    ContextRegistry::release(pooled.context);
}

std::unique_ptr<PooledTarget> makePooled(const PoolKey& key)
{
    auto pooled = std::make_unique<PooledTarget>();
    pooled->context = ContextRegistry::retainCurrent();
    if (!pooled->context.known())
        return nullptr;
    pooled->key = key;
    pooled->refCount = 1;
    if (!pooled->target.create(static_cast<int>(key.width), static_cast<int>(key.height), key.internalFormat)) {
        // A failed create still gives back the context reference, through discard.
        discard(*pooled);
        return nullptr;
    }
    return pooled;
}

}  // namespace

namespace TargetPool {

bool acquire(PoolSlot& slot, const PoolKey& key)
{
    const ContextId context = ContextRegistry::current();
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // The slot's own target counts only while it still fits; a slot left from another context
        // or size, or whose target is gone, falls through to release().
        if (slot && context.known() && fits(*slot, context, key))
            return true;
    }
    release(slot);
    if (!context.handle)
        return false;
    if (context.known()) {
        std::lock_guard<std::mutex> lock(p.mutex);
        // A context with a handle that is not known() skips sharing and goes straight to
        // makePooled.
        if (PooledTarget* shared = findShared(p, context, key)) {
            ++shared->refCount;
            slot = shared;
            return true;
        }
    }
    // Made without the lock: only this thread can make targets for the context current on it.
    std::unique_ptr<PooledTarget> made = makePooled(key);
    if (!made)
        return false;
    std::lock_guard<std::mutex> lock(p.mutex);
    slot = made.get();
    p.targets.push_back(std::move(made));
    return true;
}

void release(PoolSlot& slot)
{
    PooledTarget* const pooled = std::exchange(slot, nullptr);
    if (!pooled)
        return;
    std::unique_ptr<PooledTarget> last;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (--pooled->refCount > 0)
            return;
        const auto it = std::find_if(p.targets.begin(), p.targets.end(), [&](const auto& t) { return t.get() == pooled; });
        if (it == p.targets.end())
            return;
        last = std::move(*it);
        p.targets.erase(it);
    }
    // The GL deletion runs after the lock is dropped, on the record that is now owned here.
    discard(*last);
}

void clear()
{
    std::vector<std::unique_ptr<PooledTarget>> all;
    {
        Pool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        // Swapping empties the list at once; the targets are discarded only after unlocking.
        all.swap(p.targets);
    }
    for (auto& pooled : all)
        discard(*pooled);
}

size_t size()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.targets.size();
}

}  // namespace TargetPool

// Assigning over a held target would keep its reference forever: owners release first.
ScratchTarget& ScratchTarget::operator=(ScratchTarget&& other) noexcept
{
    if (this != &other)
        slot_ = std::exchange(other.slot_, nullptr);
    return *this;
}

const RenderTarget& ScratchTarget::target() const
{
    static const RenderTarget kNone;
    return slot_ ? slot_->target : kNone;
}

}  // namespace ffglex
