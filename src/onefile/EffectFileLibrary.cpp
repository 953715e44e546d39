/*
 * Reads the effect file lazily, when the host queries the library's record. The first query after
 * loading, or after forgetEffectFile, reads the file named by the environment variable and loads
 * it into the library's plugin. Both paths share one mutex and one flag. A failed read or load is
 * logged to the host.
 */
#include "onefile/EffectFileLibrary.h"

#include <mutex>
#include <string>

#include "ffgl/Dispatch.h"
#include "onefile/DeclaredPlugin.h"
#include "platform/Platform.h"

namespace onefile {
namespace {

std::mutex g_mutex;
bool g_read = false;

void readEffectFile()
{
    const std::string path = platform::envValue(kEffectFileVariable);
    std::string text;
    if (path.empty() || !platform::readRegularFile(path, text)) {
        ffgl::logToHost(("cannot read the effect file " + (path.empty() ? std::string(kEffectFileVariable) + " names" : path)).c_str());
        return;
    }
    if (!libraryPlugin().load(text, path))
        ffgl::logToHost(libraryPlugin().lastParse().errorText().c_str());
}

}  // namespace

void forgetEffectFile()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_read = false;
}

}  // namespace onefile

namespace ffgl {

const PluginRecord* registeredPlugin()
{
    std::lock_guard<std::mutex> lock(onefile::g_mutex);
    if (!onefile::g_read) {
        // The flag is set before reading, so a bad file is read and logged once, not on every
        // query, until forgetEffectFile clears it.
        onefile::g_read = true;
        onefile::readEffectFile();
    }
    return onefile::libraryPlugin().record();
}

}  // namespace ffgl
