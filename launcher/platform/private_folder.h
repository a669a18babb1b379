#pragma once
// A folder that only the current user can write, for files the launcher later runs
// (the downloaded installer). On Linux the temporary folder is shared by every user,
// so the folder is made with mode 0700 and an existing one is accepted only when it
// is a real folder (not a link) owned by this user; its mode is then set to 0700.
// On Windows the temporary folder is already the account's own.

#include <filesystem>
#include <string>

namespace cvn::platform {

struct FolderResult {
    bool ok = false;
    std::string error; // set when !ok
};

// Creates path (and its missing parents) or checks the existing folder as above.
FolderResult makePrivateFolder(const std::filesystem::path& path);

} // namespace cvn::platform
