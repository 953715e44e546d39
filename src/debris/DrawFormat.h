#pragma once
// What the current draw framebuffer's first draw buffer is made of. Some drivers finish a program
// only at its first draw, once per kind of colour buffer it writes (llvmpipe, for one), so the
// render keeps its programs drawn-in per format: a host that hands over a framebuffer of another
// kind has them drawn in again at once.
#include "gpu/GL.h"

namespace debris {

struct DrawFormat {
    GLint framebufferKind = 0;  // 0: nothing drawn, 1: the default framebuffer, 2: a framebuffer object
    GLint componentType = 0, red = 0, green = 0, blue = 0, alpha = 0, encoding = 0;

    bool operator==(const DrawFormat& o) const
    {
        return framebufferKind == o.framebufferKind && componentType == o.componentType && red == o.red &&
               green == o.green && blue == o.blue && alpha == o.alpha && encoding == o.encoding;
    }
    bool operator!=(const DrawFormat& o) const { return !(*this == o); }
};

// State queries only: nothing waits for the GPU. The default framebuffer counts as one kind.
DrawFormat currentDrawFormat();

}  // namespace debris
