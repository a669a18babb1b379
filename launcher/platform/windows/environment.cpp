/*
 * Asks for a variable's size, then fetches it, trying again with a larger buffer whenever the
 * value has outgrown the last one.
 */
#include "platform/windows/environment.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::platform {

std::optional<std::wstring> environmentVariable(const wchar_t* name)
{
    DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    while (size > 0) {
        std::wstring value(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(name, value.data(), size);
        if (length == 0)
            break;
        // A successful length leaves out the closing null, while a refused one is the size needed
        // including it. "C:" gives size 3, then length 2.
        if (length < size) {
            value.resize(length);
            return value;
        }
        size = length; // grew between the two calls
    }
    return std::nullopt;
}

} // namespace cvn::platform
