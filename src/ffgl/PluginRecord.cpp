/*
 * Fills a registration record, with the API version fixed at 2.1, and copies the ID and name into
 * their fixed-size fields.
 */
#include "ffgl/PluginRecord.h"

#include <cstring>

namespace ffgl {

PluginRecord makePluginRecord(const char* id, const char* name, FFUInt32 type, FFUInt32 majorVersion,
                              FFUInt32 minorVersion, const char* description, const char* about,
                              PluginFactory factory)
{
    PluginRecord r{};
    r.info.APIMajorVersion = 2;
    r.info.APIMinorVersion = 1;
    // Reads exactly 4 bytes from id whatever its length, and writes no terminator.
    std::memcpy(r.info.PluginUniqueID, id, 4);
    // Stops at the NUL or after 16 bytes; the bytes left over stay zero from r{}, so only a
    // 16-character name ends without a zero.
    for (size_t i = 0; i < sizeof r.info.PluginName && name[i] != '\0'; ++i)
        r.info.PluginName[i] = name[i];
    r.info.PluginType = type;
    r.extendedInfo.PluginMajorVersion = majorVersion;
    r.extendedInfo.PluginMinorVersion = minorVersion;
    r.extendedInfo.Description = description;
    r.extendedInfo.About = about;
    r.extendedInfo.FreeFrameExtendedDataSize = 0;
    r.extendedInfo.FreeFrameExtendedDataBlock = nullptr;
    r.factory = factory;
    return r;
}

}  // namespace ffgl
