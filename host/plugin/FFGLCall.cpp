/*
 * Reads results out of the eight-byte FFMixed that plugMain returns, and copies plugin strings
 * within fixed byte limits. Integer and float results come from the low four bytes. Pointer
 * results are checked against both null and the fail pointer before any byte is read.
 */
#include "plugin/FFGLCall.h"

#include <cstring>

namespace host {

FFUInt32 low32(FFMixed result)
{
    FFUInt32 bits;
    std::memcpy(&bits, &result, sizeof bits);  // little-endian: the low half comes first
    return bits;
}

float asFloat(FFMixed result)
{
    const FFUInt32 bits = low32(result);
    float value;
    // Reinterprets the bits rather than converting the integer's value.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool isFail(FFMixed result) { return low32(result) == ffgl::FF_FAIL; }

bool isFailPointer(const void* pointer) { return pointer == nullptr || pointer == ffgl::failPointer(); }

std::string copyBoundedString(const void* text, size_t maxBytes)
{
    if (isFailPointer(text))
        return "";
    const char* p = static_cast<const char*>(text);
    size_t n = 0;
    // Stops at maxBytes even without a NUL, so a full 16-byte name field yields 16 characters.
    while (n < maxBytes && p[n] != '\0')
        ++n;
    return std::string(p, n);
}

SingleInputFrame::SingleInputFrame(const FFGLTextureStruct& input, FFUInt32 hostFramebuffer) : texture(input)
{
    frame.numInputTextures = 1;
    frame.inputTextures = inputs;
    frame.HostFBO = hostFramebuffer;
}

static bool printable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

std::string copyParameterName(const void* text)
{
    if (isFailPointer(text))
        return "";
    const std::string shortName = copyBoundedString(text, kParameterNameField);
    // Shorter than the field means a NUL was found inside it, so the name is complete.
    if (shortName.size() < kParameterNameField)
        return shortName;
    const unsigned char* p = static_cast<const unsigned char*>(text);
    // Looks beyond the field, up to kLongNameLimit bytes, for a terminator. A non-printable byte
    // first means the bytes after the field are not taken as part of the name.
    for (size_t n = kParameterNameField; n < kLongNameLimit; ++n) {
        if (p[n] == '\0')
            return std::string(reinterpret_cast<const char*>(p), n);
        if (!printable(p[n]))
            break;
    }
    // Reached also when no NUL appears within kLongNameLimit bytes.
    return shortName;
}

}  // namespace host
