/*
 * Generates demo game content, has it written as signed builds and publishes them in the database.
 * A first build is made from seeded random files in a scratch folder; a later one is put together
 * from the files of the current build, with a changed pack, one asset less and one new file. Both
 * paths describe the build through requestFor, pass it to writeBuild and end in publishFolder,
 * which checks the folder before publishing it. The content root and size can be stored in the
 * database, so that a later process can read them back and continue with the same builds.
 */
#include "service/demo/demo_builds.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "service/content/build_check.h"
#include "service/content/build_writer.h"
#include "service/content/builds.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr const char* kExecutable = "cvn-demo-game";
constexpr const char* kSettingsFile = "settings.ini";

// The first three fields shape a game's first build; the last two are the bytes an update inserts
// into the pack and puts into its new file.
struct DemoShape {
    std::int64_t packBytes;
    int assetFiles;
    std::int64_t assetMaxBytes;
    std::int64_t insertedBytes;
    std::int64_t addedBytes;
};

DemoShape shapeOf(const std::string& size, const std::string& gameId)
{
    if (size == "large") {
        const std::int64_t pack = gameId == "emberfall" ? 384 * kMiB : gameId == "skyreach" ? 192 * kMiB : 128 * kMiB;
        return {pack, 400, 64 * 1024, 3 * kMiB, 2 * kMiB};
    }
    // Any size other than "large" ends here, so an unknown text gives the small shape and not an
    // error.
    return {gameId == "emberfall" ? 6 * kMiB : 5 * kMiB, 24, 16 * 1024, 256 * 1024, 64 * 1024};
}

// splitmix64: a fixed pseudo-random stream per seed.
class ByteStream {
public:
    explicit ByteStream(const std::string& seed)
    {
        // m_state already holds its initial value here, so an empty seed is valid too. Changing
        // this mixing or any seed text changes the generated content.
        for (const char c : seed)
            m_state = (m_state ^ std::uint8_t(c)) * 0x100000001B3ull;
    }
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    void write(std::ostream& out, std::int64_t bytes)
    {
        // The buffer size is capped at 1 MiB, a multiple of 8, so only the last piece can use part
        // of a word. A cap that is no multiple of 8 would drop bytes in mid-stream and change the
        // content. With zero bytes the buffer is empty and the loop does not run.
        std::vector<char> buffer(std::size_t(std::min<std::int64_t>(bytes, kMiB)));
        while (bytes > 0) {
            const std::size_t piece = std::size_t(std::min<std::int64_t>(bytes, std::int64_t(buffer.size())));
            for (std::size_t i = 0; i < piece; i += 8) {
                const std::uint64_t word = next();
                std::memcpy(buffer.data() + i, &word, std::min<std::size_t>(8, piece - i));
            }
            out.write(buffer.data(), std::streamsize(piece));
            bytes -= std::int64_t(piece);
        }
    }

private:
    std::uint64_t m_state = 0xCBF29CE484222325ull;
};

std::ofstream createFile(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return out;
}

void writeRandomFile(const fs::path& path, std::int64_t bytes, const std::string& seed)
{
    auto out = createFile(path);
    ByteStream(seed).write(out, bytes);
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

void writeTextFile(const fs::path& path, const std::string& text)
{
    auto out = createFile(path);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

std::string packPath(const std::string& gameId) { return "data/" + gameId + ".pack"; }

void placeExecutable(const fs::path& source, const fs::path& executable)
{
    std::error_code error;
    // With the error code, a path that cannot be examined counts as missing and leads to the
    // placeholder; a failing copy still throws.
    if (!executable.empty() && fs::is_regular_file(executable, error)) {
        fs::copy_file(executable, source / kExecutable, fs::copy_options::overwrite_existing);
        return;
    }
    // The placeholder takes the executable's name, because requestFor names that file in every
    // build.
    writeTextFile(source / kExecutable, "cvn-demo-game placeholder: the demo game was not built.\n");
}

void generateFirstContent(const fs::path& source, const std::string& gameId, const DemoBuildSettings& settings)
{
    const DemoShape shape = shapeOf(settings.size, gameId);
    writeRandomFile(source / packPath(gameId), shape.packBytes, gameId + "/pack");
    // Sizes come from a stream of their own, apart from the file contents, which are seeded by
    // game and file name.
    ByteStream sizes(gameId + "/sizes");
    for (int i = 0; i < shape.assetFiles; ++i) {
        char name[64];
        // Even numbers go to meshes and odd ones to textures: asset_000 is a mesh, asset_001 a
        // texture.
        std::snprintf(name, sizeof name, "assets/%s/asset_%03d.dds", i % 2 ? "textures" : "meshes", i);
        // The size runs from 1024 up to one byte below the maximum: in the small shape the
        // remainder is taken by 15360, which gives 1024 to 16383. assetMaxBytes must stay above
        // 1024, or the divisor is zero or wraps round.
        const auto bytes = std::int64_t(1024 + sizes.next() % std::uint64_t(shape.assetMaxBytes - 1024));
        writeRandomFile(source / name, bytes, gameId + "/" + name);
    }
    writeTextFile(source / kSettingsFile, "[video]\nfullscreen=true\nvsync=true\n[audio]\nvolume=80\n");
    writeTextFile(source / "readme.txt", "A demo build of " + gameId + ", published by cvn-service --demo.\n");
    placeExecutable(source, settings.executable);
}

// A scratch folder for one build's source, removed when done.
class WorkFolder {
public:
    explicit WorkFolder(fs::path path) : m_path(std::move(path))
    {
        // Leftovers of a run that was cut short would otherwise become part of the new build.
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~WorkFolder()
    {
        // The error code form keeps a failed removal from throwing out of the destructor, which
        // would end the program.
        std::error_code error;
        fs::remove_all(m_path, error);
    }
    // A copy would remove the folder while the other object still uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

BuildRequest requestFor(const DemoBuildSettings& settings, const std::string& gameId, const std::string& version,
                        const fs::path& source)
{
    BuildRequest request;
    request.gameId = gameId;
    request.version = version;
    request.from = source;
    request.root = settings.contentRoot;
    request.signingKey = settings.signingKey;
    request.executable = kExecutable;
    request.stateGlobs = {kSettingsFile};
    return request;
}

void publishFolder(Database& db, const DemoBuildSettings& settings, const std::string& gameId, const fs::path& folder,
                   std::int64_t now)
{
    // The folder is checked against the public half of the signing key, whether it was just
    // written or found on disk from an earlier run.
    const BuildCheck check = checkSignedManifest(folder, rawPublicKey(settings.signingKey));
    if (!check.ok() || !Builds(db).publish(gameId, check, now))
        throw std::runtime_error(folder.string() + ": the demo build could not be published"
                                 + (check.problems.empty() ? "" : ": " + check.problems.front()));
}

// The old pack with fresh bytes inserted 40 % of the way in.
void writeShiftedPack(const fs::path& oldPack, const fs::path& newPack, std::int64_t inserted, const std::string& seed)
{
    std::ifstream in(oldPack, std::ios::binary);
    auto out = createFile(newPack);
    const auto size = std::int64_t(fs::file_size(oldPack));
    // For a pack of 5 MiB (5242880 bytes) the cut is 2097152 + 12345 = 2109497. The min matters
    // for small files: at 10000 bytes the sum is 16345, so the cut becomes 10000 and the insertion
    // lands at the end.
    const std::int64_t cut = std::min(size, size * 2 / 5 + 12345);
    std::vector<char> buffer(static_cast<std::size_t>(kMiB));
    auto copy = [&](std::int64_t bytes) {
        // Testing the stream ends the loop when the file runs out early; gcount() would then stay
        // 0 and bytes would never reach zero.
        while (bytes > 0 && in) {
            in.read(buffer.data(), std::streamsize(std::min<std::int64_t>(bytes, kMiB)));
            out.write(buffer.data(), in.gcount());
            bytes -= in.gcount();
        }
    };
    copy(cut);
    ByteStream(seed).write(out, inserted);
    // Continues where the first copy stopped, since both calls read from the same stream.
    copy(size - cut);
    if (!out.flush() || (in.fail() && !in.eof()))
        throw std::runtime_error("cannot write " + newPack.string());
}

void linkOrCopy(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to.parent_path());
    std::error_code error;
    // A link avoids copying the data, but it is the same file as the stored one: nothing may write
    // to it in place, or the published build changes too. Removing the scratch folder only removes
    // the link. Where no link can be made, as between file systems, the file is copied.
    fs::create_hard_link(from, to, error);
    if (error)
        fs::copy_file(from, to);
}

} // namespace

bool isDemoSize(const std::string& size) { return size == "small" || size == "large"; }

const std::vector<std::string>& demoBuildGames()
{
    static const std::vector<std::string> games{"emberfall", "skyreach", "iron-circuit"};
    return games;
}

std::optional<fs::path> demoGameExecutable()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    const fs::path candidate = self.parent_path() / kExecutable;
    // Looks beside the real program file, so neither the working directory nor a symbolic link
    // used for the start matters.
    return fs::is_regular_file(candidate, error) ? std::optional(candidate) : std::nullopt;
}

std::string nextVersion(const std::string& version)
{
    std::size_t digits = version.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(version[digits - 1])))
        --digits;
    // No digits at the end, or more than nine, gets ".1" appended: "beta" becomes "beta.1". The
    // limit keeps stoll and the addition well within range.
    if (digits == version.size() || version.size() - digits > 9)
        return version + ".1";
    // The whole trailing number is raised, not just its last digit: "1.0.9" becomes "1.0.10".
    return version.substr(0, digits) + std::to_string(std::stoll(version.substr(digits)) + 1);
}

int publishFirstDemoBuilds(Database& db, const DemoBuildSettings& settings, std::int64_t now)
{
    // Demo instances starting together on one database (behind nginx, with one build
    // tree) take turns, as at the seeding: the later one finds the builds published and
    // writes none, instead of writing into the same folders at once.
    Database::Transaction transaction(db);
    db.lockSchema();
    int published = 0;
    for (const std::string& gameId : demoBuildGames()) {
        // A game with a current build is left alone, so a repeated start does not publish it
        // again.
        if (Builds(db).current(gameId))
            continue;
        std::string version;
        {
            auto guard = db.lock();
            auto row = db.query("SELECT version FROM games WHERE id = ?1", gameId);
            // A demo game without a row in the games table is skipped, not treated as an error.
            if (!row.step())
                continue;
            version = row.text(0);
        }
        const fs::path folder = settings.contentRoot / gameId / version;
        // A folder that is already there is published as it stands, for example when an earlier
        // call wrote it but did not reach the commit.
        if (!fs::exists(folder)) {
            WorkFolder source(settings.dataDir / "demo-work" / gameId);
            generateFirstContent(source.path(), gameId, settings);
            writeBuild(requestFor(settings, gameId, version, source.path()));
        }
        publishFolder(db, settings, gameId, folder, now);
        ++published;
    }
    // The commit covers all games of this call: if one throws, none of the new publications stay
    // in the database, though finished folders remain on disk for the next attempt.
    transaction.commit();
    return published;
}

std::string publishNextDemoBuild(Database& db, const DemoBuildSettings& settings, const std::string& gameId,
                                 std::int64_t now)
{
    const auto current = Builds(db).current(gameId);
    if (!current)
        throw std::runtime_error(gameId + " has no published build to update");
    const fs::path gameFolder = settings.contentRoot / gameId;
    // The check also yields the parsed manifest, which is the list of files the update starts
    // from.
    const BuildCheck previous = checkSignedManifest(gameFolder / current->version, rawPublicKey(settings.signingKey));
    if (!previous.ok())
        throw std::runtime_error(gameId + " " + current->version + " is not a demo build in " + gameFolder.string());
    const DemoShape shape = shapeOf(settings.size, gameId);
    const std::string version = nextVersion(current->version);
    WorkFolder source(settings.dataDir / "demo-work" / gameId);

    std::optional<std::string> dropped;
    // Picks the first asset in manifest order, so each update drops one more asset until none is
    // left.
    for (const BuildFile& file : previous.manifest->files)
        if (!dropped && file.path.rfind("assets/", 0) == 0)
            dropped = file.path;
    for (const BuildFile& file : previous.manifest->files) {
        // src names the version folder that holds the file's bytes; without it they lie in the
        // current version's own folder. With current 1.0.2 and src 1.0.0, the file is read from
        // 1.0.0/files.
        const fs::path stored = gameFolder / file.src.value_or(current->version) / "files" / file.path;
        if (file.path == packPath(gameId))
            writeShiftedPack(stored, source.path() / file.path, shape.insertedBytes, gameId + "/" + version);
        else if (file.path != dropped)
            linkOrCopy(stored, source.path() / file.path);
    }
    // The version in the name keeps this file apart from those of earlier updates, which are
    // carried over like any other file.
    writeRandomFile(source.path() / ("data/update-" + version + ".dat"), shape.addedBytes, gameId + "/add/" + version);

    BuildRequest request = requestFor(settings, gameId, version, source.path());
    request.previous = gameFolder / current->version;
    const BuildResult result = writeBuild(request);
    publishFolder(db, settings, gameId, result.folder, now);
    return version;
}

void rememberDemoSettings(Database& db, const DemoBuildSettings& settings)
{
    auto guard = db.lock();
    const auto remember = [&db](std::string_view key, std::string_view value) {
        // Inserts or replaces, so each start with other settings overrides what was remembered.
        db.run("INSERT INTO meta (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value", key,
               value);
    };
    remember("demo_content_root", settings.contentRoot.string());
    remember("demo_size", settings.size);
}

DemoBuildSettings rememberedDemoSettings(Database& db, const fs::path& dataDir)
{
    // Only the content root and size are stored. signingKey stays null and executable empty, so
    // the caller must set the key before it publishes with these settings.
    DemoBuildSettings settings;
    settings.dataDir = dataDir;
    auto guard = db.lock();
    auto root = db.query("SELECT value FROM meta WHERE key = 'demo_content_root'");
    if (!root.step())
        throw std::runtime_error("this service has no demo content (start it with --demo first)");
    settings.contentRoot = root.text(0);
    auto size = db.query("SELECT value FROM meta WHERE key = 'demo_size'");
    // A missing size row falls back to "small", while a missing content root above is an error.
    settings.size = size.step() ? size.text(0) : "small";
    return settings;
}

} // namespace cvn::service
