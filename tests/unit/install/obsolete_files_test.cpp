/*
 * Checks which files removeObsoleteFiles deletes and which it leaves, by running it on real
 * folders and comparing the returned paths, the log lines and what is left on the disk.
 * GameFixture builds an installed game beside an outside folder that its links lead to; its run()
 * turns lists of paths into a manifest and collects the log. The last two tests check the text
 * rules for game folders and for entry paths on strings alone, through gameRootText and
 * safeSegments.
 */
#include "core/paths.h"
#include "install/game_root.h"
#include "install/obsolete_files.h"
#include "install/safe_segments.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cvn {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The parent folders are made first because an ofstream does not create them; without them the
// file would silently be missing.
void touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// A small installed game beside a folder outside it:
//   Game/game.exe, Game/" lead.dll", Game/data/keep.dat, Game/data/old/a.dll,
//   Game/sub/inner.txt, Game/filelink.dll -> outside/victim.dll, Game/linked -> outside
//   outside/victim.dll, x.dll (next to Game)
struct GameFixture {
    // Declared before root and outside, whose initialisers use it: members are initialised in
    // declaration order.
    test::TempDir temp;
    fs::path root = temp / "Game";
    fs::path outside = temp / "outside";

    GameFixture()
    {
        // The files come before the links: touch() also creates Game and outside, and a link can
        // only be made in a folder that exists.
        for (const char* file : {"game.exe", " lead.dll", "data/keep.dat", "data/old/a.dll", "sub/inner.txt"})
            touch(root / file);
        touch(outside / "victim.dll");
        touch(temp / "x.dll");
        fs::create_symlink(outside / "victim.dll", root / "filelink.dll");
        fs::create_directory_symlink(outside, root / "linked");
    }

    // An empty folder argument stands for the fixture's own root. The log is the return value; the
    // deleted paths go to the pointer if there is one.
    Lines run(const std::vector<std::string>& removed, const std::vector<std::string>& listed,
              std::vector<std::string>* deleted = nullptr, const std::string& folder = {}) const
    {
        Manifest manifest;
        // A folder counts as a game only if this executable is in it, so each run needs the name
        // set.
        manifest.executable = "game.exe";
        manifest.removed = removed;
        for (const std::string& path : listed)
            manifest.files.push_back(ManifestFile{.path = path});
        Lines log;
        auto result = removeObsoleteFiles(folder.empty() ? pathToUtf8(root) : folder, manifest,
                                          [&log](const std::string& line) { log.push_back(line); });
        if (deleted)
            *deleted = std::move(result);
        return log;
    }
};

// Looks at the entry itself and does not follow a link. A link counts as present even when its
// target is gone, so a deleted target and a deleted link can be told apart.
bool present(const fs::path& path)
{
    return fs::exists(fs::symlink_status(path));
}

TEST(ObsoleteFiles, HandlesEachEntryByTheRules)
{
    struct Case {
        const char* what;
        std::vector<std::string> removed;
        std::vector<std::string> listed;
        // Spelled as in the manifest: "sub\\inner.txt" comes back with its backslash.
        std::vector<std::string> deleted;
        Lines log;
        std::vector<std::string> stay; // relative to the temporary folder
        std::vector<std::string> gone;
    };
    // The length is given because the text holds a NUL: 8 characters, the NUL and "x" make 10.
    // Without it the string would end at "game.exe", the name of a real file.
    const std::string nul("game.exe\0x", 10);
    // A refused entry logs one line, while an entry that is still listed, a link, a folder or
    // missing is passed over without one. In the last case sub goes along with its only file, but
    // data stays because data/old/a.dll is still in it.
    const Case cases[] = {
        {"parent step", {"../x.dll"}, {}, {}, {"obsolete files: refused path \"../x.dll\""}, {"x.dll"}, {}},
        {"drive", {"C:x.dll"}, {}, {}, {"obsolete files: refused path \"C:x.dll\""}, {}, {}},
        {"leading slash", {"/game.exe"}, {}, {}, {"obsolete files: refused path \"/game.exe\""}, {"Game/game.exe"}, {}},
        {"leading backslash", {"\\game.exe"}, {}, {}, {"obsolete files: refused path \"\\game.exe\""}, {"Game/game.exe"}, {}},
        {"empty segment", {"data//old/a.dll"}, {}, {}, {"obsolete files: refused path \"data//old/a.dll\""},
         {"Game/data/old/a.dll"}, {}},
        {"leading space", {" lead.dll"}, {}, {}, {"obsolete files: refused path \" lead.dll\""}, {"Game/ lead.dll"}, {}},
        {"NUL", {nul}, {}, {}, {"obsolete files: refused path \"" + nul + "\""}, {"Game/game.exe"}, {}},
        {"still listed in other case and separators", {"DATA\\Keep.DAT", "data/keep.dat"}, {"data\\KEEP.dat"}, {}, {},
         {"Game/data/keep.dat"}, {}},
        {"link on the way", {"linked/victim.dll"}, {}, {}, {}, {"outside/victim.dll", "Game/linked"}, {}},
        {"entry is a link", {"filelink.dll"}, {}, {}, {}, {"Game/filelink.dll", "outside/victim.dll"}, {}},
        {"entry is a folder", {"sub"}, {}, {}, {}, {"Game/sub/inner.txt"}, {}},
        {"entry is missing", {"nothing.dll", "nowhere/else.dll"}, {}, {}, {}, {}, {}},
        {"prunes the emptied folder only", {"data/old/a.dll"}, {"data/keep.dat"}, {"data/old/a.dll"},
         {"obsolete files: deleted data/old/a.dll"}, {"Game/data/keep.dat"}, {"Game/data/old"}},
        {"goes on after a refusal, in order", {"../x.dll", "sub\\inner.txt", "data/keep.dat"}, {}, {"sub\\inner.txt", "data/keep.dat"},
         {"obsolete files: refused path \"../x.dll\"", "obsolete files: deleted sub\\inner.txt",
          "obsolete files: deleted data/keep.dat"},
         {"x.dll", "Game/data/old/a.dll", "Game/game.exe"}, {"Game/sub", "Game/data/keep.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game for each case, so that deletions of one case cannot change the next.
        GameFixture game;
        std::vector<std::string> deleted;
        EXPECT_EQ(game.run(c.removed, c.listed, &deleted), c.log);
        EXPECT_EQ(deleted, c.deleted);
        for (const std::string& path : c.stay)
            EXPECT_TRUE(present(game.temp / path)) << path;
        for (const std::string& path : c.gone)
            EXPECT_FALSE(present(game.temp / path)) << path;
    }
}

// The only file is the one removed. That empties bin, which is pruned, and then Game is empty as
// well, so pruning has to stop there by rule and not because something is left.
TEST(ObsoleteFiles, PruningNeverRemovesTheRoot)
{
    test::TempDir temp;
    const fs::path root = temp / "Game";
    touch(root / "bin/game.exe");
    Manifest manifest;
    manifest.executable = "bin/game.exe";
    manifest.removed = {"bin/game.exe"};
    // No log function is given here, so the deletion has to work without one.
    EXPECT_EQ(removeObsoleteFiles(pathToUtf8(root), manifest, {}), std::vector<std::string>{"bin/game.exe"});
    EXPECT_FALSE(present(root / "bin"));
    EXPECT_TRUE(fs::is_directory(root));
}

TEST(ObsoleteFiles, DeletesNothingOutsideAGameRoot)
{
    GameFixture game;
    // Leads to a complete game, so it can only be refused for being a link.
    const fs::path linkedRoot = game.temp / "root-link";
    fs::create_directory_symlink(game.root, linkedRoot);
    const std::string rootText = pathToUtf8(game.root);
    // The link, the parent step and the "." step all lead to the real game with its executable;
    // they are refused for their form, not for what is there.
    const std::string folders[] = {
        pathToUtf8(game.temp / "outside"),         // the executable is missing there
        pathToUtf8(linkedRoot),                    // a link
        pathToUtf8(game.temp / "outside/../Game"), // a parent step
        rootText + "/./",                          // a "." step
        "Game",                                    // relative
        "/",
    };
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        std::vector<std::string> deleted;
        // Both names matter: data/keep.dat exists in the game and victim.dll in outside, so a
        // folder wrongly accepted would lose a file. The refusal is one line for the folder, not
        // one for each entry.
        EXPECT_EQ(game.run({"data/keep.dat", "victim.dll"}, {}, &deleted, folder),
                  Lines{"obsolete files: " + folder + " is not a game folder - nothing deleted"});
        EXPECT_TRUE(deleted.empty());
    }
    EXPECT_TRUE(present(game.root / "data/keep.dat"));
    EXPECT_TRUE(present(game.outside / "victim.dll"));
    // An empty list looks at nothing, not even the folder.
    EXPECT_TRUE(game.run({}, {}, nullptr, "/").empty());
}

// The style is an argument, so the rules of both systems are checked on whichever one runs the
// test.
TEST(GameRoot, TextRulesOfBothStyles)
{
    struct Case {
        PathStyle style;
        const char* folder;
        const char* root; // nullptr: refused
    };
    // An accepted folder comes back normalised: "d:/Games/Night//" becomes "d:\\Games\\Night",
    // with separators turned, the ones at the end dropped and the drive letter's case kept. A bare
    // drive or "/" is refused, and so is a "." or ".." step, but "..night" is an ordinary name.
    const Case cases[] = {
        {PathStyle::windows, "D:\\Games\\Night", "D:\\Games\\Night"},
        {PathStyle::windows, "d:/Games/Night//", "d:\\Games\\Night"},
        {PathStyle::windows, "C:\\", nullptr},
        {PathStyle::windows, "C:", nullptr},
        {PathStyle::windows, "C:Games", nullptr},
        {PathStyle::windows, "\\\\server\\share\\Game", nullptr},
        {PathStyle::windows, "1:\\Games", nullptr},
        {PathStyle::windows, "C:\\Games\\..\\Windows", nullptr},
        {PathStyle::windows, "C:\\Games\\.\\Night", nullptr},
        {PathStyle::posix, "/games/night", "/games/night"},
        {PathStyle::posix, "/games/night///", "/games/night"},
        {PathStyle::posix, "/", nullptr},
        {PathStyle::posix, "//", nullptr},
        {PathStyle::posix, "games/night", nullptr},
        {PathStyle::posix, "", nullptr},
        {PathStyle::posix, "/games/../etc", nullptr},
        {PathStyle::posix, "/games/..", nullptr},
        {PathStyle::posix, "/games/./night", nullptr},
        {PathStyle::posix, "/games/..night/.x", "/games/..night/.x"},
    };
    for (const Case& c : cases) {
        const auto root = gameRootText(c.folder, c.style);
        if (c.root)
            EXPECT_EQ(root, std::optional<std::string>(c.root)) << c.folder;
        else
            EXPECT_EQ(root, std::nullopt) << c.folder;
    }
}

TEST(SafeSegments, SplitsPlainPathsAndRefusesTheRest)
{
    using Segments = std::vector<std::string>;
    EXPECT_EQ(safeSegments("game.exe"), Segments{"game.exe"});
    // Both separators split, even mixed in one path, and a space inside a name is fine. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(safeSegments("data\\maps/level 1.pak"), (Segments{"data", "maps", "level 1.pak"}));
    // Dots at the start of a longer name are allowed; only a segment that is exactly "." or ".."
    // is a step.
    EXPECT_EQ(safeSegments("..hidden/.cfg"), (Segments{"..hidden", ".cfg"}));
    // One bad segment refuses the whole path. A colon is refused after a longer name too, not just
    // after a drive letter, and a space only at either end of a segment.
    for (const std::string& refused : std::vector<std::string>{"", "/a", "\\a", "a/", "a//b", "./a", "a/../b", "..", "C:a", "a:stream",
                                      " a", "a ", "a/\tb", "a\x1f", std::string("a\0b", 3)})
        EXPECT_EQ(safeSegments(refused), std::nullopt) << refused;
}

} // namespace
} // namespace cvn
