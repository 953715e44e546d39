#pragma once
// Looking into a drawn program from outside the frame, for benchmarks and tests: a copy of a
// fragment program that counts the texture reads each pixel makes, and the uniform values of one
// program handed to another. Neither runs in a plugin frame.
#include <string>

#include "gpu/GL.h"

namespace fx {

// The same fragment program (SDK header included, `#version` on its first line, one `void main()`
// that writes `fragColor`), except that it writes the number of texture reads the pixel made on
// its path through the program into the red channel: every texture, textureLod, texelFetch,
// textureGather (and their offset, projective and gradient forms) that runs counts 1; a read
// inside a branch the pixel does not take counts nothing, as on a GPU that skips it.
std::string readCountingText(const std::string& programText);

// Sets on `to` every active uniform of `from` that `to` also has (same name; array elements one by
// one), from the values `from` holds now. Samplers carry their unit over. Needs no binding.
void copyUniforms(GLuint from, GLuint to);

}  // namespace fx
