#pragma once
// Packing and unpacking of FFMixed, the 8-byte value that crosses plugMain both ways. Integers
// and floats live in the low 32 bits; the other bytes are zeroed on the way in.
#include <cstring>

#include "ffgl/FFGLTypes.h"

namespace ffgl {

inline FFUInt32 floatBits(float value)
{
    FFUInt32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline FFMixed mixedUInt(FFUInt32 value)
{
    FFMixed m;
    m.PointerValue = nullptr;
    m.UIntValue = value;
    return m;
}

inline FFMixed mixedFloat(float value) { return mixedUInt(floatBits(value)); }

inline FFMixed mixedPointer(const void* pointer)
{
    FFMixed m;
    m.PointerValue = const_cast<void*>(pointer);
    return m;
}

inline float floatOf(FFMixed m)
{
    float value;
    std::memcpy(&value, &m.UIntValue, sizeof value);
    return value;
}

}  // namespace ffgl
