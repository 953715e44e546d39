#pragma once
// Questions about what the current GL context allows, asked where targets are made (never in a
// steady-state frame).
namespace ffglex {

// Whether a fragment may read, once and before writing it, the very texel of a texture it is
// drawing into: GL 4.5 and the texture-barrier extensions define that; without them any read of a
// texture being drawn into is a feedback loop with undefined results.
bool fragmentsMayReadTheTexelTheyWrite();

// For tests of what a context without the feature gets: while set, the answer above is no.
void denyReadingTheTexelWrittenForTests(bool deny);

}  // namespace ffglex
