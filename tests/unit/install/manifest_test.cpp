// Manifests: the parse rules, paths that would leave the game folder, signature
// verification against a key made here with OpenSSL, and the stored copy in a folder.
#include "core/files.h"
#include "core/json.h"
#include "core/paths.h"
#include "install/manifest_parser.h"
#include "install/manifest_verification.h"
#include "install/stored_manifest.h"
#include "support/sealing_peer.h"
#include "support/temp_dir.h"
#include "unit/selfupdate/offer_signer.h"

#include <gtest/gtest.h>

#include <functional>

namespace cvn {
namespace {

namespace fs = std::filesystem;

// A manifest text with one file; extra members of the file and of the document are
// spliced in as JSON fragments.
std::string manifestText(const std::string& fileMembers = "", const std::string& documentMembers = "")
{
    // The fragments go in unchecked, so the commas are the caller's part: documentMembers stands
    // before "files" and must end in one, as in "stateRules":1, while fileMembers follows the hash
    // and must begin with one.
    return R"({"slug":"nh","version":"1.2.0","totalBytes":10,)" + documentMembers +
           R"("files":[{"path":"bin/game.exe","size":10,"sha256":"ab")" + fileMembers + "}]}";
}

TEST(ManifestParse, RulesTable)
{
    using Check = std::function<void(const Manifest&)>;
    // The check runs for accepted rows only. Its default does nothing, so refused rows can leave
    // it out.
    struct Row {
        const char* name;
        std::string text;
        bool accepted;
        Check check = [](const Manifest&) {};
    };
    // The file of 10 bytes has three blocks at a block size of 4 (4, 4 and 2 bytes), and 24
    // characters give each of them 8. With one character cut off, the 23 left no longer fit.
    const std::string hashes24 = "0000abcd0123456789abcdef";
    // Three outcomes are told apart. Required members that are missing or of the wrong type refuse
    // the manifest. Block lists of the right types but with unusable values are dropped and the
    // file stays. The flags, stateRules and the entries of "removed" are lenient: a wrong type
    // counts as false, 0 or not there.
    const Row rows[] = {
        {"minimal", manifestText(), true,
         [](const Manifest& m) {
             EXPECT_EQ(m.version, "1.2.0");
             EXPECT_EQ(m.totalBytes, 10);
             EXPECT_EQ(m.executable, "");
             ASSERT_EQ(m.files.size(), 1u);
             EXPECT_EQ(m.files[0].path, "bin/game.exe");
             EXPECT_FALSE(m.files[0].blocks);
             EXPECT_TRUE(m.removed.empty());
             EXPECT_EQ(m.stateRules, 0);
         }},
        {"blocks kept", manifestText(R"(,"blocks":{"size":4,"hashes":")" + hashes24 + R"("})"), true,
         [&](const Manifest& m) { EXPECT_EQ(m.files[0].blocks, (ManifestBlocks{4, hashes24})); }},
        {"blocks of size 0 dropped", manifestText(R"(,"blocks":{"size":0,"hashes":")" + hashes24 + R"("})"), true,
         [](const Manifest& m) { EXPECT_FALSE(m.files[0].blocks); }},
        {"blocks of 23 characters dropped", manifestText(R"(,"blocks":{"size":4,"hashes":")" + hashes24.substr(1) + R"("})"),
         true, [](const Manifest& m) { EXPECT_FALSE(m.files[0].blocks); }},
        {"blocks null", manifestText(R"(,"blocks":null)"), true, [](const Manifest& m) { EXPECT_FALSE(m.files[0].blocks); }},
        {"blocks size of the wrong type", manifestText(R"(,"blocks":{"size":"4","hashes":""})"), false},
        {"blocks hashes of the wrong type", manifestText(R"(,"blocks":{"size":4,"hashes":7})"), false},
        {"empty src is absent", manifestText(R"(,"src":"")"), true, [](const Manifest& m) { EXPECT_FALSE(m.files[0].src); }},
        {"src kept", manifestText(R"(,"src":"1.1.0")"), true,
         [](const Manifest& m) { EXPECT_EQ(m.files[0].src, std::optional<std::string>("1.1.0")); }},
        {"force as text is false", manifestText(R"(,"force":"true","state":1)"), true,
         [](const Manifest& m) {
             // Only the JSON value true sets a flag; neither the text "true" nor the number 1
             // does.
             EXPECT_FALSE(m.files[0].force);
             EXPECT_FALSE(m.files[0].state);
         }},
        {"force and state true", manifestText(R"(,"force":true,"state":true)"), true,
         [](const Manifest& m) {
             EXPECT_TRUE(m.files[0].force);
             EXPECT_TRUE(m.files[0].state);
         }},
        {"removed keeps texts only", manifestText("", R"("removed":[3,"old.dll",null],)"), true,
         [](const Manifest& m) { EXPECT_EQ(m.removed, std::vector<std::string>{"old.dll"}); }},
        {"stateRules as text is 0", manifestText("", R"("stateRules":"1",)"), true,
         [](const Manifest& m) { EXPECT_EQ(m.stateRules, 0); }},
        {"stateRules 2", manifestText("", R"("stateRules":2,"executable":"bin/game.exe",)"), true,
         [](const Manifest& m) {
             EXPECT_EQ(m.stateRules, 2);
             EXPECT_EQ(m.executable, "bin/game.exe");
         }},
        {"missing slug", R"({"version":"1","totalBytes":0,"files":[]})", false},
        {"version a number", R"({"slug":"s","version":1,"totalBytes":0,"files":[]})", false},
        {"totalBytes a real", R"({"slug":"s","version":"1","totalBytes":1.0,"files":[]})", false},
        {"files not an array", R"({"slug":"s","version":"1","totalBytes":0,"files":{}})", false},
        {"a file not an object", R"({"slug":"s","version":"1","totalBytes":0,"files":["a"]})", false},
        {"file size missing", R"({"slug":"s","version":"1","totalBytes":0,"files":[{"path":"a","sha256":"x"}]})", false},
        {"negative file size", R"({"slug":"s","version":"1","totalBytes":0,"files":[{"path":"a","size":-1,"sha256":"x"}]})",
         false},
        {"not an object", "[]", false},
        {"not JSON", "{", false},
        {"not UTF-8", "{\"slug\":\"\xff\",\"version\":\"1\",\"totalBytes\":0,\"files\":[]}", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.accepted) {
            // The same error type is expected for broken JSON and bad UTF-8 as for a broken rule,
            // so a caller needs one handler for all of them.
            EXPECT_THROW(parseManifest(row.text), ManifestFormatError);
            continue;
        }
        try {
            // An ASSERT inside a check leaves only that lambda, so the rows after it still run.
            row.check(parseManifest(row.text));
        } catch (const std::exception& error) {
            // Turns an unexpected refusal into a failure that carries the row's name, instead of
            // ending the whole table.
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(ManifestParse, PathsThatLeaveTheGameFolderRefuseTheWholeManifest)
{
    struct Row {
        std::string path;
        bool contained;
    };
    // Both slashes part a path on every platform, since one manifest may be written with either.
    // Dots inside a name are fine, as in "a..b", but a part made only of dots and blanks is not:
    // Windows drops dots and blanks at the end of a name, so ".. " could become "..". "c:x.dll"
    // has no slash but still names a drive. The length given for "a\0b" keeps the zero byte, where
    // a C string would stop.
    const Row rows[] = {
        {"bin/game.exe", true},        {"bin\\data\\pack.npk", true}, {"a..b/c", true},
        {".hidden/config.ini", true},  {"../outside.dll", false},     {"bin/../../x", false},
        {"bin\\..\\..\\x", false},     {"/etc/passwd", false},         {"\\\\server\\share\\x", false},
        {"C:\\Windows\\x.dll", false}, {"c:x.dll", false},             {"bin//game.exe", false},
        {"bin/", false},               {"", false},                    {std::string("a\0b", 3), false},
        {".. /x", false},              {"bin/.../x", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(isContainedRelativePath(row.path), row.contained);
        // The same path is tried in the three places where a manifest can name a file: the file
        // list, the removed list and the executable. In each of them one bad path is enough to
        // refuse everything.
        const Json file = {{"path", row.path}, {"size", 1}, {"sha256", "ab"}};
        const Json asFile = {{"slug", "s"}, {"version", "1"}, {"totalBytes", 1}, {"files", Json::array({file})}};
        const Json asRemoved = {{"slug", "s"}, {"version", "1"}, {"totalBytes", 0}, {"files", Json::array()},
                                {"removed", Json::array({row.path})}};
        const Json asExecutable = {{"slug", "s"}, {"version", "1"}, {"totalBytes", 0}, {"files", Json::array()},
                                   {"executable", row.path}};
        // The executable is left out of this loop because it alone may be empty.
        for (const Json& document : {asFile, asRemoved}) {
            if (row.contained)
                EXPECT_NO_THROW(parseManifest(dumpCompact(document)));
            else
                EXPECT_THROW(parseManifest(dumpCompact(document)), ManifestFormatError);
        }
        // An empty executable means the build names none.
        if (row.contained || row.path.empty())
            EXPECT_NO_THROW(parseManifest(dumpCompact(asExecutable)));
        else
            EXPECT_THROW(parseManifest(dumpCompact(asExecutable)), ManifestFormatError);
    }
}

class SignedManifestTest : public ::testing::Test {
protected:
    test::OfferSigner signer;
    // Has a key of its own, for signatures that are well formed but come from the wrong side.
    test::OfferSigner otherSigner;
    // Signatures are made over this exact text, not over the parsed values, so even a changed
    // blank would break them.
    const std::string bytes = manifestText();
};

TEST_F(SignedManifestTest, VerificationTellsATamperedBuildFromAMalformedSignature)
{
    const std::string signature = signer.signBase64(bytes);
    EXPECT_EQ(verifyAndParse(bytes, signature, signer.publicKeyBase64()).version, "1.2.0");
    // A line break after the base64 text is accepted.
    EXPECT_EQ(verifyAndParse(bytes, signature + "\n", signer.publicKeyBase64()).version, "1.2.0");

    std::string changed = bytes;
    // The new version is as long as the old and the text stays a valid manifest, so the signature
    // is the only thing that can refuse it.
    changed.replace(changed.find("1.2.0"), 5, "1.2.1");
    EXPECT_THROW(verifyAndParse(changed, signature, signer.publicKeyBase64()), ManifestVerificationError);
    EXPECT_THROW(verifyAndParse(bytes, signature, otherSigner.publicKeyBase64()), ManifestVerificationError);

    // Not base64, or 63 bytes: refused before any verification, as ordinary errors.
    const std::string shortSignature = test::base64(std::string(63, 'x'));
    for (const std::string& bad : {std::string("not base64!"), shortSignature}) {
        // The handler for ManifestVerificationError has to come first. Behind the one for
        // std::runtime_error it would never be reached if the error derives from that class, and
        // the test would pass for the wrong reason.
        try {
            verifyAndParse(bytes, bad, signer.publicKeyBase64());
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ManifestVerificationError&) {
            ADD_FAILURE() << "a malformed signature counted as a tampered build";
        } catch (const std::runtime_error&) {
        }
    }
    // A properly signed text that is not a manifest is an ordinary error too.
    const std::string notJson = "{\"slug\":";
    // The signature fits, so verification passes and the error comes from the parser that runs
    // after it.
    EXPECT_THROW(verifyAndParse(notJson, signer.signBase64(notJson), signer.publicKeyBase64()), ManifestFormatError);
    // The build id is the SHA-256 of the text in small hex digits; this is the well-known digest
    // of "abc".
    EXPECT_EQ(buildIdOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Adds a folder that plays the game's folder to the two signers. The stored copy is a pair of
// files below .corvane, manifest.json and manifest.sig, and the tests change them directly to
// imitate damage.
class StoredManifestTest : public SignedManifestTest {
protected:
    std::string folder() const { return pathToUtf8(m_folder.path()); }
    fs::path file(const char* name) const { return m_folder.path() / ".corvane" / name; }
    FetchedManifest fetched(const std::string& text) const
    {
        // Id, parsed form and signature are all made from the same text, so the result is
        // consistent as long as the text is a valid manifest; otherwise parseManifest throws here.
        return FetchedManifest{text, buildIdOf(text), parseManifest(text), signer.signBase64(text)};
    }
    StoredManifestReading read(const std::string& buildId) const
    {
        // Always checks with the first signer's key, so a copy signed by otherSigner reads as
        // broken.
        return readStoredManifest(folder(), buildId, signer.publicKeyBase64());
    }

    test::TempDir m_folder;
};

TEST_F(StoredManifestTest, ACopyReadsBackOnlyForItsOwnBuild)
{
    EXPECT_FALSE(read(buildIdOf(bytes)).manifest); // nothing stored yet
    // Absent and broken are separate answers: an empty manifest alone does not mean that a copy
    // was damaged.
    EXPECT_FALSE(read(buildIdOf(bytes)).broken);

    const FetchedManifest original = fetched(bytes);
    ASSERT_TRUE(storeManifestCopy(folder(), original));
    // The text is stored byte for byte. Both the build id and the signature depend on the exact
    // bytes, so writing the parsed manifest out again could make the copy unusable.
    EXPECT_EQ(readWholeFile(file("manifest.json")), bytes);
    // No temporary file may stay behind once the copy is in place.
    EXPECT_FALSE(fs::exists(file("manifest.json.tmp")));
    const StoredManifestReading same = read(original.buildId);
    ASSERT_TRUE(same.manifest);
    EXPECT_EQ(same.manifest->manifest, original.manifest);
    EXPECT_EQ(same.manifest->signature, original.signature);

    // Another build: absent, and left on disk.
    const StoredManifestReading other = read(buildIdOf("something else"));
    EXPECT_FALSE(other.manifest);
    EXPECT_FALSE(other.broken);
    EXPECT_TRUE(fs::exists(file("manifest.json")));

    // A newer build replaces the pair.
    const FetchedManifest newer = fetched(manifestText("", R"("stateRules":1,)"));
    ASSERT_TRUE(storeManifestCopy(folder(), newer));
    // This needs the new signature as well: a new manifest beside the old signature would read as
    // broken.
    EXPECT_TRUE(read(newer.buildId).manifest);
    EXPECT_FALSE(read(original.buildId).manifest);
}

TEST_F(StoredManifestTest, ADamagedCopyIsDeletedAndReportedBroken)
{
    struct Row {
        const char* name;
        // Runs after a good copy was stored and spoils one of its two files.
        std::function<void()> damage;
    };
    // The edited manifest also has another build id than the one asked for, yet it must not pass
    // for another build. What tells the two apart is the signature: it still fits a copy of
    // another build, but not an edited text.
    const Row rows[] = {
        {"signature not UTF-8", [this] { writeFileInPlace(file("manifest.sig"), "\xff\xfe"); }},
        {"manifest edited",
         [this] { writeFileInPlace(file("manifest.json"), manifestText(R"(,"force":true)")); }},
        {"signature of another key",
         [this] { writeFileInPlace(file("manifest.sig"), otherSigner.signBase64(bytes)); }},
        {"half-written signature", [this] { writeFileInPlace(file("manifest.sig"), "AAAA"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stored again in every round, because the reading in the round before deleted the pair.
        ASSERT_TRUE(storeManifestCopy(folder(), fetched(bytes)));
        row.damage();
        const StoredManifestReading reading = read(buildIdOf(bytes));
        EXPECT_FALSE(reading.manifest);
        EXPECT_TRUE(reading.broken);
        // Both files go, whichever of them was damaged, so the next read finds no copy at all
        // instead of one half.
        EXPECT_FALSE(fs::exists(file("manifest.json")));
        EXPECT_FALSE(fs::exists(file("manifest.sig")));
    }
    // Only one of the pair: no stored copy, nothing deleted.
    ASSERT_TRUE(storeManifestCopy(folder(), fetched(bytes)));
    fs::remove(file("manifest.json"));
    // A missing half counts as no copy and not as damage, so the signature left over is not
    // deleted.
    EXPECT_FALSE(read(buildIdOf(bytes)).broken);
    EXPECT_TRUE(fs::exists(file("manifest.sig")));
}

} // namespace
} // namespace cvn
