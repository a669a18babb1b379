// Builds as cvn-publish makes them: the publish/verify round trip and what breaks it,
// block lists against an independent computation, --previous with "src" and
// "removed", the same bytes for the same input, and the manifest writer's round trip.
#include <fstream>

#include <openssl/sha.h>

#include "process_runner.h"
#include "service/content/build_check.h"
#include "service/content/build_manifest.h"
#include "service/content/build_paths.h"
#include "service/content/build_writer.h"
#include "service/content/publisher_keys.h"
#include "support/temp_dir.h"
#include "test_client.h"

namespace cvn::test {
namespace {
namespace fs = std::filesystem;

// Makes the missing parent folders and replaces an existing file. The stream is a temporary, so
// the bytes are written and the file closed before the function returns.
void writeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes repeatable bytes from a linear congruential generator: the same size and seed give the
// same content. The top eight bits are used because the low bits of such a generator repeat after
// a short period, which could make blocks alike.
std::string patterned(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    return bytes;
}

// The block list computed the slow, obvious way: one byte at a time.
std::string expectedBlockHashes(const std::string& bytes, std::size_t blockSize)
{
    // Each block adds 24 characters: 8 hex digits of the weak hash and the first 16 of its
    // SHA-256. A file of 4 MiB and 12345 bytes has five blocks and so a list of 120 characters.
    std::string out;
    for (std::size_t start = 0; start < bytes.size(); start += blockSize) {
        // substr stops at the end of the text, so the last block may be shorter and is hashed as
        // it is, without padding.
        const std::string block = bytes.substr(start, blockSize);
        std::uint64_t h = 0;
        // The sum wraps at 64 bits, which unsigned arithmetic allows, and only its upper 32 bits
        // go into the list.
        for (const unsigned char b : block)
            h = h * 1099511628211ull + b;
        // Eight hex digits and the terminating zero.
        char weak[9];
        std::snprintf(weak, sizeof weak, "%08x", unsigned(h >> 32));
        out += weak + crypto::sha256Hex(block).substr(0, 16);
    }
    return out;
}

class BuildPublishTest : public ::testing::Test {
protected:
    // Members are set up in the order of their declaration, so dir has to stay declared before
    // key: the key pair is written into dir while key is being made. publicKey() later reads the
    // same folder.
    BuildPublishTest() : key(service::readPublisherPrivateKey(service::generatePublisherKeys(dir / "keys").privateKey))
    {
    }

    // Publishes a tree as dir/root/game/<version>. With previous set, the new build is compared
    // with that version in the same root.
    service::BuildResult build(const std::string& version, const fs::path& from,
                               std::optional<std::string> previous = std::nullopt)
    {
        service::BuildRequest request;
        request.gameId = "game";
        request.version = version;
        request.from = from;
        request.root = dir / "root";
        // The request only borrows the key; the fixture keeps ownership.
        request.signingKey = key.get();
        request.stateGlobs = {"**/*.ini"};
        if (previous)
            request.previous = dir / "root" / "game" / *previous;
        return service::writeBuild(request);
    }

    service::BuildManifest manifestOf(const std::string& version)
    {
        // If the reader returned an error instead of a manifest, std::get throws and the test
        // fails here.
        return std::get<service::BuildManifest>(
            service::readBuildManifest(readFile(dir / "root" / "game" / version / "manifest.json")));
    }

    std::string publicKey() const { return service::readPublisherPublicKey(dir / "keys"); }

    TempDir dir;
    service::PKey key;
};

// The pointer leads into the manifest passed in, so that manifest has to outlive it. An unknown
// path gives null.
const service::BuildFile* fileNamed(const service::BuildManifest& manifest, const std::string& path)
{
    for (const auto& file : manifest.files)
        if (file.path == path)
            return &file;
    return nullptr;
}

TEST_F(BuildPublishTest, BlockListsMatchAnIndependentComputation)
{
    const std::string pack = patterned(4 * 1024 * 1024 + 12345, 1); // four full blocks and a short one
    writeFile(dir / "src" / "data" / "pack.bin", pack);
    writeFile(dir / "src" / "small.bin", patterned(3 * 1024 * 1024, 2)); // under four blocks: no list
    build("1.0", dir / "src");
    const auto manifest = manifestOf("1.0");
    const auto* packEntry = fileNamed(manifest, "data/pack.bin");
    ASSERT_TRUE(packEntry && packEntry->blocks);
    EXPECT_EQ(packEntry->blocks->size, 1024 * 1024);
    // Both sides hash the same bytes in different code, so a mistake in the writer's block
    // handling cannot hide in the expected value.
    EXPECT_EQ(packEntry->blocks->hashes, expectedBlockHashes(pack, 1024 * 1024));
    EXPECT_EQ(packEntry->sha256, crypto::sha256Hex(pack));
    EXPECT_FALSE(fileNamed(manifest, "small.bin")->blocks);
    // The total is the plain sum of the file sizes: 4206649 + 3145728 = 7352377 bytes.
    EXPECT_EQ(manifest.totalBytes, std::int64_t(pack.size() + 3 * 1024 * 1024));
}

TEST_F(BuildPublishTest, PreviousBuildGivesSrcAndRemovedAndSameInputGivesSameBytes)
{
    // The first tree has one file for each fate: kept, changed, removed, and kept as a state file.
    writeFile(dir / "v1" / "keep.dat", "unchanged");
    writeFile(dir / "v1" / "change.dat", "old");
    writeFile(dir / "v1" / "old" / "gone.dat", "bye");
    writeFile(dir / "v1" / "settings.ini", "a=1");
    build("1.0", dir / "v1");
    fs::copy(dir / "v1", dir / "v2", fs::copy_options::recursive);
    writeFile(dir / "v2" / "change.dat", "new content");
    fs::remove_all(dir / "v2" / "old");
    writeFile(dir / "v2" / "added.dat", "fresh");
    const auto second = build("1.1", dir / "v2", "1.0");
    // Only change.dat and added.dat are copied. The two unchanged files are taken over by
    // reference.
    EXPECT_EQ(second.copied, 2u);

    const auto manifest = manifestOf("1.1");
    // src names the version whose folder holds the bytes. A file without src lies in this build's
    // own files folder.
    EXPECT_EQ(fileNamed(manifest, "keep.dat")->src, "1.0");
    EXPECT_EQ(fileNamed(manifest, "settings.ini")->src, "1.0");
    EXPECT_TRUE(fileNamed(manifest, "settings.ini")->state);
    EXPECT_FALSE(fileNamed(manifest, "change.dat")->src);
    EXPECT_FALSE(fileNamed(manifest, "added.dat")->src);
    EXPECT_EQ(manifest.removed, std::vector<std::string>{"old/gone.dat"});
    EXPECT_FALSE(fs::exists(dir / "root" / "game" / "1.1" / "files" / "keep.dat"));
    // keep.dat is not in this build's folder, so the check can pass only by following src to
    // version 1.0 beside it.
    EXPECT_TRUE(service::checkBuild(dir / "root" / "game" / "1.1", publicKey()).ok());

    // A third build keeps pointing at the folder that really holds a file, and still
    // removes what the second build removed.
    fs::remove(dir / "v2" / "added.dat");
    build("1.2", dir / "v2", "1.1");
    const auto third = manifestOf("1.2");
    // The reference goes straight to 1.0 and not through 1.1, so a reader never has to follow a
    // chain.
    EXPECT_EQ(fileNamed(third, "keep.dat")->src, "1.0");
    EXPECT_EQ(fileNamed(third, "change.dat")->src, "1.1");
    // The removal of old/gone.dat is carried over although 1.1 no longer had the file: an install
    // that goes from 1.0 directly to 1.2 would still hold it. The list is sorted.
    EXPECT_EQ(third.removed, (std::vector<std::string>{"added.dat", "old/gone.dat"}));

    // Same input, same bytes: another tree, another time, same manifest.
    service::BuildRequest again;
    again.gameId = "game";
    again.version = "1.0";
    again.from = dir / "v1";
    // Another root keeps this build apart from the first 1.0, so both manifests exist and can be
    // compared.
    again.root = dir / "other";
    again.signingKey = key.get();
    again.stateGlobs = {"**/*.ini"};
    const auto repeated = service::writeBuild(again);
    EXPECT_EQ(readFile(dir / "other" / "game" / "1.0" / "manifest.json"),
              readFile(dir / "root" / "game" / "1.0" / "manifest.json"));
    EXPECT_THROW(service::writeBuild(again), service::BuildError); // never overwritten
    // The build id is the SHA-256 of the manifest file. It is read after the refused second write,
    // so this also shows that the refusal left the file as it was.
    EXPECT_EQ(repeated.buildId, crypto::sha256Hex(readFile(dir / "other" / "game" / "1.0" / "manifest.json")));
}

TEST_F(BuildPublishTest, BadSourcesAreRefusedAndLeaveNothing)
{
    writeFile(dir / "links" / "a.dat", "a");
    // The link leads out of the source tree, and following it would publish a file that is not
    // part of the build.
    fs::create_symlink("/etc/hostname", dir / "links" / "outside");
    EXPECT_THROW(build("1.0", dir / "links"), service::BuildError);
    writeFile(dir / "cases" / "File.dat", "a");
    // The two names differ only in case and would fall on the same file where the file system
    // ignores case.
    writeFile(dir / "cases" / "file.DAT", "b");
    EXPECT_THROW(build("1.0", dir / "cases"), service::BuildError);
    EXPECT_FALSE(fs::exists(dir / "root" / "game" / "1.0"));
    // The work folder has to go as well as the final one. Both refused builds used version 1.0, so
    // these two paths cover both.
    EXPECT_FALSE(fs::exists(dir / "root" / "game" / ".1.0.partial"));
}

TEST_F(BuildPublishTest, VerifyFindsTamperingAndWrongKeys)
{
    // The command line tool itself runs here, so its arguments, exit codes and printed lines are
    // tested along with the library.
    const std::string publish = CVN_PUBLISH_BINARY;
    writeFile(dir / "src" / "game.exe", "binary");
    writeFile(dir / "src" / "data" / "pack.bin", patterned(5 * 1024 * 1024, 3));
    const auto made = runProcess(publish, {"build", "--game", "game", "--version", "1.0", "--from", (dir / "src").string(),
                                           "--out", (dir / "root").string(), "--key", (dir / "keys").string(),
                                           "--executable", "game.exe"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const fs::path buildDir = dir / "root" / "game" / "1.0";
    // The tool prints the build id, which is the hash of the manifest it has just written.
    EXPECT_NE(made.output.find(crypto::sha256Hex(readFile(buildDir / "manifest.json"))), std::string::npos);
    fs::copy(dir / "root", dir / "pristine", fs::copy_options::recursive);
    service::generatePublisherKeys(dir / "stranger");

    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string keyFolder;
        std::string expected; // a line the verifier prints; empty: the build is good
    };
    // "binarY" is as long as "binary", so only the hash can tell them apart, while "short" is
    // already given away by its size of 5 bytes. The wrong key case damages nothing and changes
    // only the key folder.
    const std::vector<Case> cases{
        {"untouched", [] {}, "keys", ""},
        {"file changed", [&] { writeFile(buildDir / "files" / "game.exe", "binarY"); }, "keys",
         "game.exe: the SHA-256 differs"},
        {"block changed, same whole hash impossible: size differs",
         [&] { writeFile(buildDir / "files" / "data" / "pack.bin", "short"); }, "keys", "data/pack.bin: 5 bytes"},
        {"file missing", [&] { fs::remove(buildDir / "files" / "game.exe"); }, "keys", "game.exe: missing"},
        {"file added", [&] { writeFile(buildDir / "files" / "extra.dll", "x"); }, "keys",
         "extra.dll: in files/ but not in the manifest"},
        {"manifest changed",
         [&] {
             std::string bytes = readFile(buildDir / "manifest.json");
             // The quoted version is five characters before and after, so the manifest keeps its
             // length and only its signature can give the change away.
             bytes.replace(bytes.find("\"1.0\""), 5, "\"1.1\"");
             writeFile(buildDir / "manifest.json", bytes);
         },
         "keys", "manifest.sig: the signature does not verify"},
        {"wrong key", [] {}, "stranger", "manifest.sig: the signature does not verify"},
    };
    for (const Case& c : cases) {
        // Every case starts from the untouched copy; otherwise the damage of one case would carry
        // over into the next.
        fs::remove_all(dir / "root");
        fs::copy(dir / "pristine", dir / "root", fs::copy_options::recursive);
        c.damage();
        const auto verified = runProcess(publish, {"verify", buildDir.string(), "--key", (dir / c.keyFolder).string()});
        // The verifier exits with 0 for a good build and 1 for a bad one.
        EXPECT_EQ(verified.exitCode, c.expected.empty() ? 0 : 1) << c.name << "\n" << verified.output;
        if (!c.expected.empty()) {
            EXPECT_NE(verified.output.find(c.expected), std::string::npos) << c.name << "\n" << verified.output;
        }
    }
}

// Which manifests the reader accepts, against the launcher's parser:
// manifest_agreement_test.cpp.
TEST(BuildManifestReader, RoundTripsWhatItWrites)
{
    const std::string sha(64, 'a');
    service::BuildManifest manifest;
    manifest.slug = "g";
    manifest.version = "2.0";
    manifest.executable = "bin/game";
    // Five bytes in blocks of two make three blocks, and 3 * 24 = 72 characters of hashes. The
    // files, like the removed paths below, are given out of order so that the writer has something
    // to sort.
    manifest.files = {{"bin/game", 5, sha, service::BuildBlocks{2, std::string(72, 'f')}, "1.0", false, true},
                      {"a.ini", 0, sha, std::nullopt, std::nullopt, true, false}};
    manifest.totalBytes = 5;
    manifest.removed = {"z", "old/x"};
    const std::string bytes = service::serialiseBuildManifest(manifest);
    const auto read = service::readBuildManifest(bytes);
    // The message is built only when the assertion fails, and then the variant holds the reader's
    // error text.
    ASSERT_TRUE(std::holds_alternative<service::BuildManifest>(read)) << std::get<std::string>(read);
    // Compares bytes and not members, so a value lost in reading or written in another form shows
    // up.
    EXPECT_EQ(service::serialiseBuildManifest(std::get<service::BuildManifest>(read)), bytes);
    EXPECT_LT(bytes.find(R"({"path":"a.ini")"), bytes.find(R"({"path":"bin/game")")); // sorted
}

TEST(BuildGlobs, MatchSegmentsAndAnyDepth)
{
    const std::vector<std::tuple<const char*, const char*, bool>> cases{
        {"*.ini", "settings.ini", true},         {"*.ini", "cfg/settings.ini", false},
        {"**/*.ini", "settings.ini", true},      {"**/*.ini", "a/b/settings.INI", true},
        {"save/**", "save/a/b.dat", true},       {"save/**", "saves/a.dat", false},
        {"data/?.pak", "data/1.pak", true},      {"data/?.pak", "data/10.pak", false},
        {"cfg/*", "cfg/a/b", false},             {"**", "anything/at/all", true},
    };
    for (const auto& [glob, path, expected] : cases)
        EXPECT_EQ(service::globMatches(glob, path), expected) << glob << " " << path;
}

} // namespace
} // namespace cvn::test
