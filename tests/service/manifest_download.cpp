/*
 * Checks a build from the client's side, first its signed manifest and then the files it lists.
 * The manifest is parsed only after its signature verifies, and the result then tells the second
 * function what to download and which size and hash to expect. Failures come back as null or as a
 * list of problems, so the calling test decides what to assert.
 */
#include "manifest_download.h"

#include <algorithm>

namespace cvn::test {

Json signedManifestOf(const HttpResult& answer, const std::string& publicKey)
{
    const Json body = answer.json();
    if (answer.status != 200 || !body.is_object() || !body.contains("manifest") || !body.contains("sig"))
        return nullptr;
    const std::string bytes = crypto::unbase64(body["manifest"]).value_or("");
    if (!crypto::verifyEd25519(publicKey, bytes, body["sig"]))
        return nullptr;
    // Signed bytes that are not JSON give a discarded value instead of an exception, and
    // is_object() is false for it.
    return Json::parse(bytes, nullptr, false);
}

std::vector<std::string> filesNotMatching(const TestClient& downloads, const std::string& downloadPath, const Json& manifest)
{
    constexpr std::int64_t kPart = 1024 * 1024;
    std::vector<std::string> problems;
    const std::string game = manifest["slug"];
    for (const Json& file : manifest["files"]) {
        const std::string folder = file.value("src", manifest["version"].get<std::string>());
        const std::string path = downloadPath + game + "/" + folder + "/files/" + file["path"].get<std::string>();
        const std::int64_t size = file["size"];
        std::string assembled;
        bool refused = false;
        for (std::int64_t start = 0; start < size && !refused; start += kPart) {
            // Range ends are inclusive, hence the minus one: 1500000 bytes are fetched as
            // 0-1048575 and 1048576-1499999. An empty file makes no request and is judged by its
            // hash alone.
            const std::int64_t end = std::min(size, start + kPart) - 1;
            const HttpResult part =
                downloads.get(path, {{"Range", "bytes=" + std::to_string(start) + "-" + std::to_string(end)}});
            refused = part.status != 206;
            if (refused)
                problems.push_back(path + ": answered " + std::to_string(part.status));
            assembled += part.body;
        }
        if (!refused && (std::int64_t(assembled.size()) != size || crypto::sha256Hex(assembled) != file["sha256"]))
            problems.push_back(path + ": bytes differ from the manifest");
    }
    return problems;
}

} // namespace cvn::test
