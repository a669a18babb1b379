/*
 * Makes the desktop's autostart entry match the setting: switched off, the entry is deleted;
 * switched on, it is written anew with the given executable. Each outcome is a text, empty on
 * success.
 */
#include "platform/autostart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace cvn::platform {

std::string syncAutostart(bool enabled, const std::filesystem::path& executable)
{
    const auto file = xdgAutostartFile();
    if (!file)
        return "no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)";
    std::error_code ec;
    if (!enabled) {
        // Removing an entry that does not exist sets no error, so switching off twice succeeds.
        std::filesystem::remove(*file, ec);
        return ec ? ec.message() : std::string();
    }
    std::filesystem::create_directories(file->parent_path(), ec);
    if (ec)
        return ec.message();
    // Written beside the entry and renamed over it, so a desktop session never
    // reads half an entry.
    std::filesystem::path temporary = *file;
    temporary += ".tmp";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        return std::strerror(errno);
    const std::string entry = xdgAutostartEntry(executable);
    const bool written = std::fwrite(entry.data(), 1, entry.size(), out) == entry.size();
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write and
    // the temporary file is removed.
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ec);
        return "cannot write the autostart entry";
    }
    std::filesystem::rename(temporary, *file, ec);
    return ec ? ec.message() : std::string();
}

} // namespace cvn::platform
