#include "gpu/TargetPool.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "gpu/GLObjectCounts.h"

namespace ffglex {
namespace {

using Pool = std::vector<std::unique_ptr<PooledTarget>>;

Pool& pool()
{
    static Pool list;
    return list;
}

bool fits(const PooledTarget& pooled, const ContextId& context, unsigned width, unsigned height)
{
    return pooled.context == context && pooled.width == width && pooled.height == height &&
           pooled.internalFormat == GL_RGBA8 && pooled.target.exists();
}

PooledTarget* findShared(const ContextId& context, unsigned width, unsigned height)
{
    for (const auto& pooled : pool())
        if (fits(*pooled, context, width, height))
            return pooled.get();
    return nullptr;
}

// Deletes the target's GL objects in their own context; anywhere else it only forgets them.
void discard(PooledTarget& pooled)
{
    if (ContextRegistry::isCurrent(pooled.context)) {
        pooled.target.release();
    } else {
        ScopedForeignContext foreign;
        pooled.target.release();
    }
    ContextRegistry::release(pooled.context);
}

std::unique_ptr<PooledTarget> makePooled(unsigned width, unsigned height)
{
    auto pooled = std::make_unique<PooledTarget>();
    pooled->context = ContextRegistry::retainCurrent();
    if (!pooled->context.known())
        return nullptr;
    pooled->width = width;
    pooled->height = height;
    pooled->internalFormat = GL_RGBA8;
    pooled->refCount = 1;
    if (!pooled->target.create(static_cast<int>(width), static_cast<int>(height), GL_RGBA8)) {
        discard(*pooled);
        return nullptr;
    }
    return pooled;
}

}  // namespace

namespace TargetPool {

bool acquire(PoolSlot& slot, unsigned width, unsigned height)
{
    const ContextId context = ContextRegistry::current();
    if (slot && context.known() && fits(*slot, context, width, height))
        return true;
    release(slot);
    if (!context.handle)
        return false;

    if (PooledTarget* shared = context.known() ? findShared(context, width, height) : nullptr) {
        ++shared->refCount;
        slot = shared;
        return true;
    }
    std::unique_ptr<PooledTarget> made = makePooled(width, height);
    if (!made)
        return false;
    slot = made.get();
    pool().push_back(std::move(made));
    return true;
}

void release(PoolSlot& slot)
{
    PooledTarget* const pooled = std::exchange(slot, nullptr);
    if (!pooled || --pooled->refCount > 0)
        return;
    Pool& list = pool();
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == pooled; });
    if (it == list.end())
        return;
    discard(*pooled);
    list.erase(it);
}

void clear()
{
    ScopedForeignContext foreign;
    for (auto& pooled : pool())
        discard(*pooled);
    pool().clear();
}

size_t size() { return pool().size(); }

}  // namespace TargetPool
}  // namespace ffglex
