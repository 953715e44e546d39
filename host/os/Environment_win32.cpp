/*
 * Sets variables in the process environment through the wide Windows calls, after converting the
 * UTF-8 names and values.
 */
#include "os/Environment.h"

#include <windows.h>

#include "os/WideString_win32.h"

namespace host {

// The process block, which GetEnvironmentVariableW in the plugin reads.
void setEnvironmentDefault(const char* name, const char* value)
{
    const std::wstring wideName = widen(name);
    // An existing variable, even an empty one, reports a nonzero size. Only a zero with
    // ERROR_ENVVAR_NOT_FOUND counts as absent.
    if (GetEnvironmentVariableW(wideName.c_str(), nullptr, 0) == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        SetEnvironmentVariableW(wideName.c_str(), widen(value).c_str());
}

void setEnvironment(const char* name, const char* value)
{
    SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

}  // namespace host
