#include "fields/TargetPair.h"

namespace fields {

bool TargetPair::create(int width, int height, GLenum format, bool clear)
{
    for (ffglex::RenderTarget& target : targets_) {
        target.release();
        if (!target.create(width, height, format)) {
            release();
            return false;
        }
        if (clear)
            target.clear();
    }
    return true;
}

void TargetPair::clear()
{
    for (ffglex::RenderTarget& target : targets_)
        target.clear();
}

void TargetPair::release()
{
    for (ffglex::RenderTarget& target : targets_)
        target.release();
}

}  // namespace fields
