#pragma once
// How a host treats a plugin.
//   Polite: the call order and GL state careful hosts keep.
//   Rough:  what real hosts get wrong, which a plugin must survive all the same: code 34 before
//           code 0; garbage in the upper 32 bits of every integer argument; no parameter values
//           pushed after instantiation (the plugin's own defaults must do); every call made with
//           the host's own program current and its own texture bound on unit 0, and while a
//           frame is processed, the input texture bound there.
namespace host {

enum class HostManners { Polite, Rough };

}  // namespace host
