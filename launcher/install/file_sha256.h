#pragma once
// The SHA-256 of a whole file on disk, read in large pieces. Blocking: callers on the
// interface thread go through runOnWorker.

#include <stdexcept>
#include <string>

namespace cvn {

// The file could not be opened or read.
class FileHashError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 64 lower-case hexadecimal digits. Throws FileHashError.
std::string sha256OfFile(const std::string& fullPath);

} // namespace cvn
