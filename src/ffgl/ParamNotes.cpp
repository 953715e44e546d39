/*
 * Answers the private note query. It copies a parameter's unit or help text into the host's
 * buffer, cut to capacity - 1 bytes and NUL-terminated.
 */
#include "ffgl/ParamNotes.h"

#include <algorithm>
#include <cstring>

namespace ffgl {

FFUInt32 answerParamNote(const CFFGLPlugin* plugin, ParamNoteQuery* query)
{
    if (!plugin || !query || !query->address || query->capacity == 0)
        return FF_FAIL;
    const HostParamRecord* record = plugin->GetParamRecord(query->parameterNumber);
    if (!record || (query->kind != kParamNoteUnit && query->kind != kParamNoteHelp))
        return FF_FAIL;
    const std::string& text = query->kind == kParamNoteUnit ? record->unit : record->help;
    // With capacity 4 and the text "seconds", n is 3 and the buffer gets "sec" plus a NUL.
    const size_t n = std::min<size_t>(text.size(), query->capacity - 1);
    std::memcpy(query->address, text.data(), n);
    query->address[n] = '\0';
    return FF_SUCCESS;
}

}  // namespace ffgl
