/*
 * create replaces any old targets and builds one or two of them, releasing everything if one
 * fails.
 */
#include "fields/TargetPair.h"

namespace fields {

bool TargetPair::create(int width, int height, GLenum format, bool clear, bool inPlace)
{
    release();
    inPlace_ = inPlace;
    // The index is reset so that current, next and at(0) all name the single target.
    if (inPlace_)
        index_ = 0;  // the one target
    for (ffglex::RenderTarget& target : targets_) {
        if (!target.create(width, height, format)) {
            release();
            return false;
        }
        if (clear)
            target.clear();
        // The loop stops after creating the first target.
        if (inPlace_)
            break;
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
