#include "gpu/TargetPool.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Platform.h"

namespace ffglex {
namespace {

using Pool = std::vector<std::unique_ptr<PooledTarget>>;

// Made on first use and never freed: instances may release their slots during process teardown.
Pool& pool()
{
    static Pool* const list = new Pool();
    return *list;
}

bool fits(const PooledTarget& pooled, void* context, unsigned width, unsigned height)
{
    return pooled.context == context && pooled.width == width && pooled.height == height &&
           pooled.internalFormat == GL_RGBA8 && pooled.target.exists();
}

PooledTarget* findShared(void* context, unsigned width, unsigned height)
{
    for (const auto& pooled : pool())
        if (fits(*pooled, context, width, height))
            return pooled.get();
    return nullptr;
}

std::unique_ptr<PooledTarget> makePooled(void* context, unsigned width, unsigned height)
{
    auto pooled = std::make_unique<PooledTarget>();
    pooled->context = context;
    pooled->width = width;
    pooled->height = height;
    pooled->internalFormat = GL_RGBA8;
    pooled->refCount = 1;
    if (!pooled->target.create(static_cast<int>(width), static_cast<int>(height), GL_RGBA8)) {
        pooled->target.release();
        return nullptr;
    }
    return pooled;
}

}  // namespace

namespace TargetPool {

bool acquire(PoolSlot& slot, unsigned width, unsigned height)
{
    void* const context = platform::currentGLContext();
    if (slot && fits(*slot, context, width, height))
        return true;
    release(slot);

    if (PooledTarget* shared = findShared(context, width, height)) {
        ++shared->refCount;
        slot = shared;
        return true;
    }
    std::unique_ptr<PooledTarget> made = makePooled(context, width, height);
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
    // Deleted in whatever context is current: slots are released in their instance's own context.
    pooled->target.release();
    list.erase(it);
}

size_t size() { return pool().size(); }

}  // namespace TargetPool
}  // namespace ffglex
