// cvn-publish: the publisher's tool.
//   cvn-publish keygen --out DIR
//       a new Ed25519 key pair (service/publisher_keys.h)
//   cvn-publish build --game ID --version V --from DIR --out ROOT --key KEYDIR
//       [--previous ROOT/ID/OLDV] [--executable REL] [--state GLOB]... [--force GLOB]...
//       [--block-size BYTES]
//       writes the signed build ROOT/ID/V (service/build_writer.h); prints its build id
//   cvn-publish verify ROOT/ID/V --key KEYDIR|PUBFILE
//       checks the signature and every file; one line per problem, exit 1 when any
#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "service/content/build_check.h"
#include "service/content/build_writer.h"
#include "service/command_line.h"
#include "service/content/publisher_keys.h"

namespace {

using cvn::service::CommandLine;
using cvn::service::UsageError;

// Printed by main after the message of a UsageError; keep it in step with the option names the
// verbs read below.
constexpr const char* kUsage =
    "usage: cvn-publish keygen --out DIR\n"
    "       cvn-publish build --game ID --version V --from DIR --out ROOT --key KEYDIR\n"
    "                         [--previous ROOT/ID/OLDV] [--executable REL] [--state GLOB]...\n"
    "                         [--force GLOB]... [--block-size BYTES]\n"
    "       cvn-publish verify ROOT/ID/V --key KEYDIR|PUBFILE\n";

int keygen(CommandLine& args)
{
    const std::string out = args.requiredOption("out");
    // Leftover arguments are refused before any key file is made.
    args.expectNothingElse();
    const auto files = cvn::service::generatePublisherKeys(out);
    std::printf("private key: %s\npublic key:  %s\n%s\n", files.privateKey.c_str(), files.publicKey.c_str(),
                files.publicKeyBase64.c_str());
    return 0;
}

// Collects a repeatable option by asking for it until none is left. This relies on option()
// removing the occurrence it returns; otherwise the loop would not end. With no occurrence the
// result is an empty list.
std::vector<std::string> everyValue(CommandLine& args, std::string_view name)
{
    std::vector<std::string> values;
    while (auto value = args.option(name))
        values.push_back(std::move(*value));
    return values;
}

std::int64_t blockSizeOption(CommandLine& args)
{
    const auto text = args.option("block-size");
    if (!text)
        return cvn::service::kDefaultBlockSize;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The number must fill the whole text: "4096" passes, while "64k" stops at the k and is
    // refused. Empty text and values too large for 64 bits set the error code instead.
    if (error != std::errc() || end != text->data() + text->size())
        throw UsageError("--block-size takes a whole number of bytes");
    return value;
}

int build(CommandLine& args)
{
    cvn::service::BuildRequest request;
    request.gameId = args.requiredOption("game");
    request.version = args.requiredOption("version");
    request.from = args.requiredOption("from");
    request.root = args.requiredOption("out");
    const std::string keyFolder = args.requiredOption("key");
    if (auto previous = args.option("previous"))
        request.previous = *previous;
    request.executable = args.option("executable");
    request.stateGlobs = everyValue(args, "state");
    request.forceGlobs = everyValue(args, "force");
    request.blockSize = blockSizeOption(args);
    // Has to follow the last option read, since an option not yet taken would count as left over.
    // It also comes before the key is read and the build written, so a mistyped option stops the
    // command early.
    args.expectNothingElse();
    const auto key = cvn::service::readPublisherPrivateKey(keyFolder);
    // The request only borrows the key; the local owner must stay alive until writeBuild returns.
    request.signingKey = key.get();
    const auto result = cvn::service::writeBuild(request);
    // The summary goes to stderr so that stdout carries the build id alone, ready for a script to
    // capture.
    std::fprintf(stderr, "cvn-publish: %s: %zu files, %lld bytes, %zu written here\n", result.folder.c_str(),
                 result.files, static_cast<long long>(result.totalBytes), result.copied);
    std::printf("%s\n", result.buildId.c_str());
    return 0;
}

int verify(CommandLine& args)
{
    // The verb is already gone from args, so the next word is the build folder.
    const auto folder = args.takeWord();
    if (!folder)
        throw UsageError("verify needs the build folder ROOT/ID/V");
    const std::string key = args.requiredOption("key");
    args.expectNothingElse();
    const auto check = cvn::service::checkBuild(*folder, cvn::service::readPublisherPublicKey(key));
    for (const std::string& problem : check.problems)
        std::printf("%s\n", problem.c_str());
    // Problems have been printed by now, and the manifest is read only past this check.
    if (!check.ok())
        return 1;
    std::printf("ok: %zu files, %lld bytes, build %s\n", check.manifest->files.size(),
                static_cast<long long>(check.manifest->totalBytes), check.buildId.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine args(std::vector<std::string>(argv + 1, argv + argc));
    try {
        const auto verb = args.takeWord();
        // A missing verb compares unequal to each name, so it falls through to the throw below,
        // which picks its message by whether a verb was given.
        if (verb == "keygen")
            return keygen(args);
        if (verb == "build")
            return build(args);
        if (verb == "verify")
            return verify(args);
        throw UsageError(verb ? "unknown verb: " + *verb : "a verb is required");
    } catch (const UsageError& e) {
        // Usage mistakes exit with 2, apart from the 1 that other exceptions and a failed verify
        // share. This handler stands before the general one because handlers are tried in order.
        std::fprintf(stderr, "cvn-publish: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cvn-publish: %s\n", e.what());
        return 1;
    }
}
