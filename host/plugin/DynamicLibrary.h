#pragma once
// A loaded shared library (.so / .dll). DynamicLibrary_posix.cpp and DynamicLibrary_win32.cpp
// implement it; nothing else in the host calls the loader.
#include <memory>
#include <string>

namespace host {

class DynamicLibrary {
public:
    // Loads the library at a UTF-8 path; nullptr with the loader's message on failure.
    static std::unique_ptr<DynamicLibrary> open(const std::string& path, std::string* error);
    ~DynamicLibrary();  // unloads
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Address of an exported symbol, or nullptr when the library does not export it.
    void* symbol(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace host
