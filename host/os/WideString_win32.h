/*
 * Converts between the host's UTF-8 strings and the UTF-16 that Windows wide calls take, and turns
 * system error codes into text. Each conversion first asks for the length it needs, then converts
 * into a string of exactly that size.
 */
#pragma once
// UTF-8 <-> UTF-16 for the host's Windows files: the host keeps UTF-8 strings, Windows' wide
// calls take UTF-16.
#include <windows.h>

#include <string>

namespace host {

inline std::wstring widen(const std::string& utf8)
{
    const int size = static_cast<int>(utf8.size());
    // An empty input skips the call and gives an empty result. A failed size query also gives an
    // empty string rather than a negative length.
    const int needed = size ? MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0) : 0;
    std::wstring out(static_cast<size_t>(needed > 0 ? needed : 0), L'\0');
    if (needed > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), needed);
    return out;
}

inline std::string narrow(const std::wstring& wide)
{
    const int size = static_cast<int>(wide.size());
    const int needed = size ? WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr) : 0;
    std::string out(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
    if (needed > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), needed, nullptr, nullptr);
    return out;
}

// The system's text for an error code, without the trailing line break.
inline std::string systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // n is the number of characters FormatMessageW wrote; without a buffer, n is zero and the text
    // stays empty.
    std::wstring text(buffer ? buffer : L"", n);
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // The result is "error N" followed by the system's text in parentheses, or just "error N" when
    // no text is known.
    return "error " + std::to_string(code) + (text.empty() ? "" : " (" + narrow(text) + ")");
}

}  // namespace host
