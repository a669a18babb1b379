// Reading a file piece by piece with its UTF-8 checked on the way: the bytes handed out
// are the whole file exactly when the whole file is valid UTF-8, and otherwise a valid
// start of it followed by the "invalid UTF-8" failure, whatever the piece size.
#include "core/checked_file_text.h"
#include "core/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = 1 + data[0] % 9; // tiny pieces, so sequences are cut often
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = "/tmp/checked_file_text_fuzz." + std::to_string(::getpid());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    cvn::CheckedFileText text(path, piece);
    std::string read;
    while (text.available()) {
        read += text.current();
        text.advance();
    }
    const bool valid = cvn::isValidUtf8(bytes);
    if (valid && (read != bytes || text.failure()))
        std::abort();
    if (!valid && (!text.failure() || std::string_view(text.failure()) != "invalid UTF-8" ||
                   bytes.substr(0, read.size()) != read || !cvn::isValidUtf8(read)))
        std::abort();
    std::remove(path.c_str());
    return 0;
}
