#pragma once
// Small rules for talking through plugMain safely: how values go in, how results are read, and
// how plugin-owned strings are copied without trusting their terminators.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ffgl/FFGLTypes.h"
#include "ffgl/Mixed.h"

namespace host {

// Inputs: all eight bytes are zeroed before the 32-bit member is filled.
using ffgl::mixedFloat;
using ffgl::mixedPointer;
using ffgl::mixedUInt;

// Results: integers and floats live in the low 32 bits only.
FFUInt32 low32(FFMixed result);
float asFloat(FFMixed result);
using ffgl::floatBits;
bool isFail(FFMixed result);  // FF_FAIL in the low 32 bits
// Pointer results fail as NULL or as FF_FAIL zero-extended.
bool isFailPointer(const void* pointer);
inline bool isFailPointer(FFMixed result) { return isFailPointer(result.PointerValue); }

// Copies at most maxBytes, stopping at the first NUL.
std::string copyBoundedString(const void* text, size_t maxBytes);

// Parameter names (code 5): 2.1/2.2-style plugins return a 16-byte field with no NUL when the
// name is exactly 16 long; newer ones return longer NUL-terminated names. A name without a NUL in
// its first 16 bytes is taken longer only if a NUL follows within a sane length and every byte up
// to it is printable; otherwise it is cut at 16.
std::string copyParameterName(const void* text);

// The process-frame struct (code 17) for one input texture. Its pointers point into itself, so
// it is neither copied nor moved.
struct SingleInputFrame {
    FFGLTextureStruct texture{};
    FFGLTextureStruct* inputs[1] = {&texture};
    ProcessOpenGLStruct frame{};

    SingleInputFrame(const FFGLTextureStruct& input, FFUInt32 hostFramebuffer);
    SingleInputFrame(const SingleInputFrame&) = delete;
    SingleInputFrame& operator=(const SingleInputFrame&) = delete;
};

constexpr size_t kParameterNameField = 16;
constexpr size_t kLongNameLimit = 128;
constexpr size_t kTextLimit = 4096;

}  // namespace host
