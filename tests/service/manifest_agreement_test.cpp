// Publishing against installing. Each row is a manifest made by hand and signed here,
// laid out as build 2.0 of a game beside an older build 1.0; the service's publish
// check (what `cvn-service admin publish` and `cvn-publish verify` run) and the
// launcher's own manifest parser read the same bytes. What a launcher installs,
// publish accepts, reading every member the way the launcher reads it; publish refuses
// what a launcher refuses, and beyond that only what would fail the players of the
// build: a file that is not there or not as listed, a path some launcher platform
// cannot hold, a hash that cannot describe its file.
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "hand_made_build.h"
#include "install/block_hashes.h"
#include "install/manifest_parser.h"
#include "service/common/crypto.h"
#include "service/content/build_check.h"
#include "support/temp_dir.h"

namespace cvn::test {
namespace {
namespace fs = std::filesystem;

// The one file of most rows: a.dat holding "abc".
const std::string kContent = "abc";
// Computed from kContent, so the hash in the manifests follows if the content changes. kContent
// has to stay above it, since globals in one file are initialised in order.
const std::string kSha = service::sha256Hex(kContent);

// Two of the three verdicts mean that the launcher parses the manifest: accepted and
// refusedByPublish. There is no value for a manifest that publish takes and a launcher refuses,
// because that must not happen.
enum class Verdict {
    accepted,         // by both
    refused,          // by both
    refusedByPublish, // a launcher would read it, but the build would fail its players
};

// The defaults keep rows short: a row that gives only name, manifest and verdict has a.dat with
// "abc" on disk. An explicit {} for files means that the build's own files/ stays empty.
struct Row {
    const char* name;
    std::string manifest;
    Verdict verdict;
    std::string problem = {}; // part of the line publish prints, for refusals
    std::map<std::string, std::string> files = {{"a.dat", kContent}}; // the build's own files/
    // Runs only for accepted rows, after the two readings have been compared. It pins the value
    // itself, which a comparison alone would miss if both sides were wrong in the same way.
    std::function<void(const service::BuildManifest&)> reads = {};    // what publish read, for some rows
};

// Build 2.0 of "game" with the given file entries; members go after "files".
std::string manifestOf(const std::string& files, const std::string& members = "")
{
    // members is pasted in right after the closing bracket of the list, so it has to begin with a
    // comma. totalBytes is fixed at 3, the length of "abc"; rows that need another total write out
    // the whole manifest.
    return R"({"slug":"game","version":"2.0","totalBytes":3,"files":[)" + files + "]" + members + "}";
}

// a.dat's entry with more members after its size and hash.
std::string fileA(const std::string& members = "")
{
    // Here too members must begin with a comma: ,"src":"1.0" gives
    // {"path":"a.dat","size":3,"sha256":"...","src":"1.0"}.
    return R"({"path":"a.dat","size":3,"sha256":")" + kSha + "\"" + members + "}";
}

// These two differ in depth: withFileMembers adds inside the entry of a.dat, withMembers at the
// top level of the manifest.
std::string withFileMembers(const std::string& members) { return manifestOf(fileA(members)); }
std::string withMembers(const std::string& members) { return manifestOf(fileA(), members); }

std::string entry(const std::string& path, const std::string& sha = kSha)
{
    return R"({"path":")" + path + R"(","size":3,"sha256":")" + sha + "\"}";
}

// kContent's block list in blocks of two bytes, made by the launcher's own hashing.
std::string blocksOfTwo()
{
    // The hashing works on unsigned bytes, while the string holds char, hence the cast.
    const auto* bytes = reinterpret_cast<const unsigned char*>(kContent.data());
    // "abc" in blocks of two is "ab" and then the one byte left, "c". Each block adds a record of
    // 24 characters, so the list is 48 long; the rows about block lists cut or replace text by
    // these lengths.
    return blockRecordOf(bytes, 2) + blockRecordOf(bytes + 2, 1);
}

// blocks is raw JSON, not a quoted string, so a row can pass null or [1] as well as an object.
std::string withBlocks(const std::string& blocks) { return withFileMembers(R"(,"blocks":)" + blocks); }

// Takes its argument by value because it changes the text in place, which leaves the launcher's
// own manifest as it was.
std::string slashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Turns the launcher's refusal into an empty optional, to be compared with the verdict. Only
// ManifestFormatError counts as a refusal; any other exception passes through and fails the test,
// so a crash in the parser cannot look like a proper refusal.
std::optional<Manifest> launcherReading(const std::string& bytes)
{
    try {
        return parseManifest(bytes);
    } catch (const ManifestFormatError&) {
        return std::nullopt;
    }
}

// Publish reads every member as the launcher does (paths "/"-separated on its side).
void expectSameReading(const service::BuildManifest& published, const Manifest& installed)
{
    EXPECT_EQ(published.version, installed.version);
    EXPECT_EQ(published.totalBytes, installed.totalBytes);
    // Publish keeps an optional where the launcher has plain text that is empty when there is no
    // executable. value_or brings both to one form, so null, 5 and "" can be compared with the
    // launcher's reading.
    EXPECT_EQ(published.executable.value_or(""), installed.executable);
    EXPECT_EQ(published.stateRules, installed.stateRules);
    std::vector<std::string> removed;
    // The order of the entries is kept, so the comparison below also checks that both sides list
    // the removed files in the same sequence.
    std::transform(installed.removed.begin(), installed.removed.end(), std::back_inserter(removed), slashed);
    EXPECT_EQ(published.removed, removed);
    // This has to be an ASSERT: the loop indexes both lists by the length of the first, and with
    // different lengths it would read past the end of the other. It leaves this function only, and
    // the calling test goes on with its next row.
    ASSERT_EQ(published.files.size(), installed.files.size());
    for (std::size_t i = 0; i < published.files.size(); ++i) {
        const service::BuildFile& ours = published.files[i];
        const ManifestFile& theirs = installed.files[i];
        EXPECT_EQ(ours.path, slashed(theirs.path));
        EXPECT_EQ(ours.size, theirs.size);
        EXPECT_EQ(ours.sha256, theirs.sha256);
        // Whether a block list was kept at all is compared first. A list that one side drops and
        // the other keeps would otherwise slip by, as the contents are compared only when both
        // have one.
        EXPECT_EQ(ours.blocks.has_value(), theirs.blocks.has_value()) << ours.path;
        if (ours.blocks && theirs.blocks) {
            EXPECT_EQ(ours.blocks->size, theirs.blocks->size);
            EXPECT_EQ(ours.blocks->hashes, theirs.blocks->hashes);
        }
        EXPECT_EQ(ours.src, theirs.src);
        EXPECT_EQ(ours.state, theirs.state);
        EXPECT_EQ(ours.force, theirs.force);
    }
}

// Puts the problems into one text, so a row's expected piece is found whichever line holds it, and
// a failed check can print the whole list.
std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

// Runs every row through both readers. The launcher judges the manifest text alone, while publish
// also looks at the signature, the folders and the files on disk.
TEST(ManifestAgreement, PublishAcceptsWhatLaunchersInstallAndRefusesWithThem)
{
    // Made once for all rows. Cut to 23 characters it is one short of a single record; cut to 24
    // it is one whole record, where a size of 1 would need three for the three bytes of "abc".
    const std::string blocks = blocksOfTwo();
    const std::vector<Row> rows{
        // Optional members left out, null or of another type mean what they mean to a launcher.
        {"removed and stateRules left out", manifestOf(fileA()), Verdict::accepted, "", {{"a.dat", kContent}},
         [](const service::BuildManifest& m) {
             // Members left out have definite values: an empty list here, and 0 for stateRules.
             EXPECT_TRUE(m.removed.empty());
             EXPECT_EQ(m.stateRules, 0);
         }},
        {"as cvn-publish writes it", withMembers(R"(,"stateRules":1,"removed":[])"), Verdict::accepted},
        {"removed null", withMembers(R"(,"removed":null)"), Verdict::accepted},
        {"removed not a list", withMembers(R"(,"removed":"old.dat")"), Verdict::accepted},
        {"removed holding entries that are not text", withMembers(R"(,"removed":[1,"old/x.dat",null,{}])"),
         Verdict::accepted, "", {{"a.dat", kContent}},
         [](const service::BuildManifest& m) { EXPECT_EQ(m.removed, std::vector<std::string>{"old/x.dat"}); }},
        {"removed with a backslash", withMembers(R"(,"removed":["old\\x.dat"])"), Verdict::accepted},
        {"removed naming a file a launcher skips", withMembers(R"(,"removed":["old/a:b"])"), Verdict::accepted},
        {"stateRules null", withMembers(R"(,"stateRules":null)"), Verdict::accepted},
        {"stateRules as text", withMembers(R"(,"stateRules":"1")"), Verdict::accepted},
        {"stateRules as a real", withMembers(R"(,"stateRules":1.0)"), Verdict::accepted},
        {"stateRules below 0", withMembers(R"(,"stateRules":-1)"), Verdict::accepted},
        {"stateRules 2", withMembers(R"(,"stateRules":2)"), Verdict::accepted},
        {"executable null", withMembers(R"(,"executable":null)"), Verdict::accepted},
        {"executable not text", withMembers(R"(,"executable":5)"), Verdict::accepted},
        {"executable empty", withMembers(R"(,"executable":"")"), Verdict::accepted},
        {"executable in other letter case with a backslash",
         manifestOf(entry("bin/game"), R"(,"executable":"Bin\\Game")"), Verdict::accepted, "",
         {{"bin/game", kContent}}},
        {"src null", withFileMembers(R"(,"src":null)"), Verdict::accepted},
        {"src empty", withFileMembers(R"(,"src":"")"), Verdict::accepted},
        {"src not text", withFileMembers(R"(,"src":10)"), Verdict::accepted},
        {"src naming the older build", withFileMembers(R"(,"src":"1.0")"), Verdict::accepted, "", {}},
        {"state and force false", withFileMembers(R"(,"state":false,"force":false)"), Verdict::accepted},
        {"state and force not booleans", withFileMembers(R"(,"state":"true","force":1)"), Verdict::accepted},
        {"state and force null", withFileMembers(R"(,"state":null,"force":null)"), Verdict::accepted},
        {"state and force true", withFileMembers(R"(,"state":true,"force":true)"), Verdict::accepted},
        {"blocks null", withBlocks("null"), Verdict::accepted},
        {"blocks not an object", withBlocks("[1]"), Verdict::accepted},
        {"blocks of size 0", withBlocks(R"({"size":0,"hashes":""})"), Verdict::accepted},
        {"blocks of 23 characters", withBlocks(R"({"size":2,"hashes":")" + blocks.substr(0, 23) + "\"}"),
         Verdict::accepted},
        {"blocks without hashes", withBlocks(R"({"size":2})"), Verdict::accepted},
        {"blocks with a null size", withBlocks(R"({"size":null,"hashes":")" + blocks + "\"}"), Verdict::accepted},
        {"blocks kept", withBlocks(R"({"size":2,"hashes":")" + blocks + "\"}"), Verdict::accepted, "",
         {{"a.dat", kContent}}, [](const service::BuildManifest& m) { EXPECT_TRUE(m.files.at(0).blocks); }},
        {"members nobody knows", manifestOf(fileA(R"(,"mode":"755","blocks":{"size":2,"hashes":")" + blocks
                                                  + R"(","weak":"fnv"})"),
                                            R"(,"publisher":{"tool":"other","at":[[[[[[[[[[1]]]]]]]]]]})"),
         Verdict::accepted},
        {"a backslash as separator", manifestOf(entry(R"(data\\a.dat)")), Verdict::accepted, "",
         {{"data/a.dat", kContent}},
         [](const service::BuildManifest& m) { EXPECT_EQ(m.files.at(0).path, "data/a.dat"); }},
        {"totalBytes other than the sum", R"({"slug":"game","version":"2.0","totalBytes":4,"files":[)" + fileA() + "]}",
         Verdict::accepted},
        {"files repeated: the last one counts",
         R"({"slug":"game","version":"2.0","totalBytes":3,"files":[],"files":[)" + fileA() + "]}", Verdict::accepted,
         "", {{"a.dat", kContent}}, [](const service::BuildManifest& m) { EXPECT_EQ(m.files.size(), 1u); }},

        // What a launcher refuses.
        {"not JSON", "{", Verdict::refused, "not valid JSON"},
        {"not UTF-8", withMembers(",\"note\":\"\xff\""), Verdict::refused, "invalid UTF-8"},
        {"not an object", "[]", Verdict::refused, "must be a JSON object"},
        {"slug left out", R"({"version":"2.0","totalBytes":3,"files":[)" + fileA() + "]}", Verdict::refused,
         R"("slug" must be text)"},
        {"version a number", R"({"slug":"game","version":2,"totalBytes":3,"files":[)" + fileA() + "]}",
         Verdict::refused, R"("version" must be text)"},
        {"totalBytes as text", R"({"slug":"game","version":"2.0","totalBytes":"3","files":[)" + fileA() + "]}",
         Verdict::refused, R"("totalBytes" must be a whole number)"},
        {"files left out", R"({"slug":"game","version":"2.0","totalBytes":3})", Verdict::refused,
         R"("files" must be a list)"},
        {"files an object", R"({"slug":"game","version":"2.0","totalBytes":3,"files":{"a":)" + fileA() + "}}",
         Verdict::refused, R"("files" must be a list)"},
        {"a file that is not an object", manifestOf("5"), Verdict::refused, "files[0] must be an object"},
        {"a bad file in a repeated files member",
         R"({"slug":"game","version":"2.0","totalBytes":3,"files":[5],"files":[)" + fileA() + "]}", Verdict::refused,
         "files[0] must be an object"},
        {"size as text", manifestOf(R"({"path":"a.dat","size":"3","sha256":")" + kSha + "\"}"), Verdict::refused,
         R"(a.dat: "size" must be a whole number)"},
        {"size below 0", manifestOf(R"({"path":"a.dat","size":-3,"sha256":")" + kSha + "\"}"), Verdict::refused,
         R"(a.dat: "size" must be a whole number)"},
        {"sha256 left out", manifestOf(R"({"path":"a.dat","size":3})"), Verdict::refused, R"("sha256" must be text)"},
        {"path a number", manifestOf(R"({"path":1,"size":3,"sha256":")" + kSha + "\"}"), Verdict::refused,
         R"(files[0]: "path" must be text)"},
        {"path with a parent step", manifestOf(entry("../a.dat")), Verdict::refused, "leaves the game folder"},
        {"path from the root", manifestOf(entry("/a.dat")), Verdict::refused, "leaves the game folder"},
        {"path from the root with a backslash", manifestOf(entry(R"(\\a.dat)")), Verdict::refused,
         "leaves the game folder"},
        {"path with a drive", manifestOf(entry("C:a.dat")), Verdict::refused, "leaves the game folder"},
        {"path with an empty segment", manifestOf(entry("data//a.dat")), Verdict::refused, "leaves the game folder"},
        {"path with a segment Windows trims to ..", manifestOf(entry("data/. ./a.dat")), Verdict::refused,
         "leaves the game folder"},
        {"path with three dots", manifestOf(entry(".../a.dat")), Verdict::refused, "leaves the game folder"},
        {"blocks size as text", withBlocks(R"({"size":"2","hashes":")" + blocks + "\"}"), Verdict::refused,
         R"("blocks" must hold an integer "size" and a text "hashes")"},
        {"blocks hashes a number", withBlocks(R"({"size":2,"hashes":7})"), Verdict::refused,
         R"("blocks" must hold an integer "size" and a text "hashes")"},
        {"removed leaving the game folder", withMembers(R"(,"removed":["old.dat","../../x"])"), Verdict::refused,
         R"("removed" holds a path that leaves the game folder)"},
        {"executable leaving the game folder", withMembers(R"(,"executable":"../a.dat")"), Verdict::refused,
         "the executable leaves the game folder"},

        // What a launcher reads but its players could not install.
        {"sha256 in upper case", manifestOf(entry("a.dat", std::string(64, 'A'))), Verdict::refusedByPublish,
         R"(a.dat: "sha256" must be 64 lower-case hex digits)"},
        {"sha256 too short", manifestOf(entry("a.dat", "abc")), Verdict::refusedByPublish,
         R"(a.dat: "sha256" must be 64 lower-case hex digits)"},
        {"the same file twice", manifestOf(fileA() + "," + fileA()), Verdict::refusedByPublish, "a.dat: listed twice"},
        {"the same file in other letter case", manifestOf(fileA() + "," + entry("A.dat")), Verdict::refusedByPublish,
         "A.dat: listed twice"},
        {"the same file through a backslash", manifestOf(entry("data/a.dat") + "," + entry(R"(data\\a.dat)")),
         Verdict::refusedByPublish, "data/a.dat: listed twice", {{"data/a.dat", kContent}}},
        {"path with a . segment", manifestOf(entry("./a.dat")), Verdict::refusedByPublish, "unsafe path"},
        {"path with a trailing blank", manifestOf(entry("a.dat ")), Verdict::refusedByPublish, "unsafe path"},
        {"path with a colon", manifestOf(entry("ab:c.dat")), Verdict::refusedByPublish, "unsafe path"},
        {"path with a control character", manifestOf(entry(R"(a\u0001.dat)")), Verdict::refusedByPublish,
         "unsafe path"},
        {"version that is no folder name",
         R"({"slug":"game","version":"2.0/x","totalBytes":3,"files":[)" + fileA() + "]}", Verdict::refusedByPublish,
         R"("version" must be a folder name)"},
        {"totalBytes below 0", R"({"slug":"game","version":"2.0","totalBytes":-3,"files":[)" + fileA() + "]}",
         Verdict::refusedByPublish, R"("totalBytes" must be a whole number, 0 or more)"},
        {"src leaving the game", withFileMembers(R"(,"src":"../other")"), Verdict::refusedByPublish,
         R"("src" must name a build folder)"},
        {"src nested", withFileMembers(R"(,"src":"1.0/files")"), Verdict::refusedByPublish,
         R"("src" must name a build folder)"},
        {"src naming a build without the file", withFileMembers(R"(,"src":"0.9")"), Verdict::refusedByPublish,
         "a.dat: missing from 0.9/files", {}},
        {"executable not one of the files", withMembers(R"(,"executable":"game.exe")"), Verdict::refusedByPublish,
         "the executable is not one of the files"},
        {"executable through a . segment", withMembers(R"(,"executable":"./a.dat")"), Verdict::refusedByPublish,
         "the executable is not one of the files"},
        {"block list of the wrong count", withBlocks(R"({"size":1,"hashes":")" + blocks.substr(0, 24) + "\"}"),
         Verdict::refusedByPublish, "a.dat: the block list does not match the file size"},
        {"block hashes in upper case", withBlocks(R"({"size":2,"hashes":")" + std::string(48, 'A') + "\"}"),
         Verdict::refusedByPublish, "a.dat: block hashes must be lower-case hex"},
        {"block list of other bytes", withBlocks(R"({"size":2,"hashes":")" + std::string(48, '0') + "\"}"),
         Verdict::refusedByPublish, "a.dat: the block list differs from the file"},
        {"a file that is not there", manifestOf(fileA()), Verdict::refusedByPublish, "a.dat: missing from 2.0/files",
         {}},
        {"a file of other bytes", manifestOf(fileA()), Verdict::refusedByPublish,
         "a.dat: the SHA-256 differs from the manifest", {{"a.dat", "abd"}}},
        {"a build of another game", R"({"slug":"other","version":"2.0","totalBytes":3,"files":[)" + fileA() + "]}",
         Verdict::refusedByPublish, "game other does not match the folder game"},
    };

    TempDir dir;
    // One key signs every build and its public half is what publish checks against, so the
    // signature fits even for broken manifests and a refusal has to come from the manifest or the
    // files.
    const service::PKey key = service::generateKey(EVP_PKEY_ED25519);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // Each row gets a folder of its own by index, so files of one row cannot satisfy another.
        // The last part has to be "game", because publish compares the slug with that folder's
        // name, as the row with the slug "other" shows.
        const fs::path game = dir / std::to_string(i) / "game";
        // The older build is there for src: a row with "src":"1.0" has no files of its own and
        // finds a.dat here, while "0.9" names a folder that does not exist. Its own manifest can
        // stay an empty object, since only 2.0 is checked.
        writeHandMadeBuild(game / "1.0", "{}", key.get(), {{"a.dat", kContent}});
        writeHandMadeBuild(game / "2.0", row.manifest, key.get(), row.files);

        const service::BuildCheck published = service::checkBuild(game / "2.0", service::rawPublicKey(key.get()));
        // The launcher gets the same string that was written to disk, but no folder. Missing or
        // altered files therefore cannot change its answer, which is why those rows are
        // refusedByPublish.
        const std::optional<Manifest> installed = launcherReading(row.manifest);
        const std::string problems = joined(published.problems);
        switch (row.verdict) {
        case Verdict::accepted:
            EXPECT_TRUE(published.ok()) << problems;
            EXPECT_TRUE(installed.has_value());
            // The expectations above do not stop the row, so both results are tested again before
            // they are dereferenced.
            if (published.ok() && installed) {
                expectSameReading(*published.manifest, *installed);
                // Calling an empty std::function throws, and most rows leave reads unset.
                if (row.reads)
                    row.reads(*published.manifest);
            }
            break;
        case Verdict::refused:
        // Both kinds of refusal ask the same of publish; they part only at the last check, on the
        // launcher's side.
        case Verdict::refusedByPublish:
            EXPECT_FALSE(published.ok());
            // An empty text is found in any string, so a refusal row has to name its problem, or
            // this check would pass for any reason at all.
            EXPECT_NE(problems.find(row.problem), std::string::npos) << problems;
            // The launcher must have read the manifest exactly when publish alone refuses.
            // "./a.dat" is refusedByPublish, so installed needs a value; "../a.dat" is refused by
            // both, so it must be empty.
            EXPECT_EQ(installed.has_value(), row.verdict == Verdict::refusedByPublish);
            break;
        }
    }
}

} // namespace
} // namespace cvn::test
