#include "plugin/DynamicLibrary.h"

#include "os/WideString_win32.h"

namespace host {
namespace {

// LoadLibrary wants backslashes; for a path with a folder, the folder is also where the DLL's
// own dependencies are looked for first, as a host loading from a plugin folder does.
std::wstring loaderPath(const std::string& path)
{
    std::wstring wide = widen(path);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    return wide;
}

}  // namespace

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& path, std::string* error)
{
    const std::wstring wide = loaderPath(path);
    const DWORD flags = wide.find(L'\\') != std::wstring::npos ? LOAD_WITH_ALTERED_SEARCH_PATH : 0;
    HMODULE module = LoadLibraryExW(wide.c_str(), nullptr, flags);
    if (!module) {
        // 193: not an x64 DLL; 126: the DLL or one of its dependencies is missing.
        if (error) *error = "cannot load " + path + ": " + systemMessage(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary()
{
    if (handle_)
        FreeLibrary(static_cast<HMODULE>(handle_));
}

void* DynamicLibrary::symbol(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace host
