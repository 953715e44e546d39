#pragma once
// The process-wide registration record: what codes 0 and 13 return, and the factory that makes
// an instance.
#include "ffgl/CFFGLPlugin.h"

namespace ffgl {

using PluginFactory = FFResult (*)(CFFGLPlugin** instance);

struct PluginRecord {
    PluginInfoStruct info;
    PluginExtendedInfoStruct extendedInfo;
    PluginFactory factory;
};

// Defined once per plugin library (src/plugin for ZedoDovo, examples/* for the others): the one
// record of this library.
const PluginRecord* registeredPlugin();

// The factory of an effect class: a new instance through the out-pointer; no GL needed.
template <class Effect>
FFResult createInstance(CFFGLPlugin** instance)
{
    if (!instance)
        return FF_FAIL;
    *instance = new Effect();
    return FF_SUCCESS;
}

// Builds a record: ID copied into its 4 bytes, name into 16 (stops after the first NUL).
PluginRecord makePluginRecord(const char* id, const char* name, FFUInt32 type, FFUInt32 majorVersion,
                              FFUInt32 minorVersion, const char* description, const char* about,
                              PluginFactory factory);

}  // namespace ffgl
