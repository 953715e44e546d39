#include "plugin/DynamicLibrary.h"

#include <dlfcn.h>

namespace host {

std::unique_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& path, std::string* error)
{
    // RTLD_LOCAL keeps the plugin's symbols (its own GL loader among them) out of the host's way.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* message = dlerror();
            *error = message ? message : "cannot load " + path;
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary()
{
    if (handle_)
        dlclose(handle_);
}

void* DynamicLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace host
