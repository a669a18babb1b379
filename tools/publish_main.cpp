// cvn-publish: the publisher's tool.
//   cvn-publish keygen --out DIR    a new Ed25519 key pair (see tools/publisher_keys.h)
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "service/command_line.h"
#include "tools/publisher_keys.h"

namespace {

constexpr const char* kUsage = "usage: cvn-publish keygen --out DIR\n";

int keygen(cvn::service::CommandLine& args)
{
    const std::string out = args.requiredOption("out");
    args.expectNothingElse();
    const auto files = cvn::publish::generatePublisherKeys(out);
    std::printf("private key: %s\npublic key:  %s\n%s\n", files.privateKey.c_str(), files.publicKey.c_str(),
                files.publicKeyBase64.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    cvn::service::CommandLine args(std::vector<std::string>(argv + 1, argv + argc));
    try {
        const auto verb = args.takeWord();
        if (verb == "keygen")
            return keygen(args);
        throw cvn::service::UsageError(verb ? "unknown verb: " + *verb : "a verb is required");
    } catch (const cvn::service::UsageError& e) {
        std::fprintf(stderr, "cvn-publish: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cvn-publish: %s\n", e.what());
        return 1;
    }
}
