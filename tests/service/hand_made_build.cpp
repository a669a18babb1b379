/*
 * Lays out a signed build folder from text and file contents given by the caller. The manifest
 * bytes are written and signed unchanged, even when they are not valid JSON, so tests can sign
 * malformed manifests.
 */
#include "hand_made_build.h"

#include <fstream>
#include <stdexcept>

#include "service/common/base64.h"
#include "service/common/crypto.h"

namespace cvn::test {
namespace fs = std::filesystem;
namespace {

void writeFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing here brings out a failed open or write, which the stream otherwise keeps to itself.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

void writeHandMadeBuild(const fs::path& folder, std::string_view manifest, EVP_PKEY* signingKey,
                        const std::map<std::string, std::string>& files)
{
    writeFile(folder / "manifest.json", manifest);
    writeFile(folder / "manifest.sig", service::encodeBase64(service::signEd25519(signingKey, manifest)) + "\n");
    fs::create_directories(folder / "files");
    for (const auto& [path, content] : files)
        writeFile(folder / "files" / path, content);
}

} // namespace cvn::test
