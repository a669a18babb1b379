// Reading a game folder's stored manifest pair: whatever the two files hold, the
// reader answers (a copy that fails is deleted and reported broken) and never crashes.
// The input is split at its first NUL byte: manifest bytes, then signature text.
#include "install/stored_manifest.h"

#include "core/files.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A game folder of this run, removed when the fuzzer exits.
struct ScratchFolder {
    ScratchFolder() { std::filesystem::create_directories(path / ".corvane"); }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvn-fuzz-stored-" + std::to_string(::getpid()));
};

const std::string& folder()
{
    static const ScratchFolder scratch;
    static const std::string path = scratch.path.string();
    return path;
}

// A valid key (any 32 bytes decode; verification fails for random signatures).
constexpr const char* kKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string manifest = input.substr(0, split);
    const std::string signature = split == std::string::npos ? std::string() : input.substr(split + 1);
    const std::filesystem::path corvane = std::filesystem::path(folder()) / ".corvane";
    cvn::writeFileInPlace(corvane / "manifest.json", manifest);
    cvn::writeFileInPlace(corvane / "manifest.sig", signature);
    const cvn::StoredManifestReading reading = cvn::readStoredManifest(folder(), "", kKey);
    if (reading.manifest)
        std::abort(); // no random pair carries a valid signature
    if (reading.broken && std::filesystem::exists(corvane / "manifest.json"))
        std::abort();
    return 0;
}
