#pragma once
// A file the launcher holds open with an inheritable handle, as a download in flight
// does: a started program must not get it. The child program's "handles" check takes
// the handle's number as text() gives it and says whether it can use it.

#include <filesystem>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace cvn::test {

class HeldFile {
public:
    explicit HeldFile(const std::filesystem::path& path); // the file must exist
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool open() const { return m_handle != INVALID_HANDLE_VALUE; }
    void close();
    // The handle's number in hexadecimal.
    std::string text() const;

private:
    HANDLE m_handle;
};

} // namespace cvn::test
