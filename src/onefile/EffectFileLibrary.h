#pragma once
// The live window's plugin library (RudoEffectFile): one library for every effect file. Its effect
// is the file that the environment variable FX_EFFECT_FILE names, read when the library is first
// asked for its record, and read again after the host deinitialises the library (code 2): a host
// that deinitialises and loads it again gets the file's current declaration. A file that does not
// read or declare well leaves the last good declaration in place (none the first time: then every
// call fails).
namespace onefile {

constexpr const char* kEffectFileVariable = "FX_EFFECT_FILE";

// Forgets the file's declaration; the next record query reads the file again.
void forgetEffectFile();

}  // namespace onefile
