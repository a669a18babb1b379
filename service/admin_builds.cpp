/*
 * Runs two admin verbs that each make a build the current one of a game, then print its version
 * and build id. Both handlers read their arguments and reject leftovers before they touch keys or
 * the database, so a mistyped command changes nothing. publish takes a finished folder through its
 * check and a game id comparison before storing it, while demo-update has the next build made and
 * signed with the demo publisher's key. Refusals leave as exceptions, so the success line is
 * reached last.
 */
#include "service/admin_builds.h"

#include <ostream>
#include <stdexcept>

#include "service/content/build_check.h"
#include "service/content/builds.h"
#include "service/content/manifest_key.h"
#include "service/content/publisher_keys.h"
#include "service/demo/demo_builds.h"

namespace cvn::service {
namespace {

void publish(CommandLine& args, Database& db, const std::filesystem::path& dataDir, std::ostream& out, std::int64_t now)
{
    const std::string gameId = args.requiredOption("game");
    const std::string folder = args.requiredOption("build");
    args.expectNothingElse();
    const auto key = storedManifestKey(dataDir);
    if (!key)
        throw std::runtime_error("this service has no publisher key: start it once with --publisher-key FILE");
    const BuildCheck check = checkBuild(folder, *key);
    if (!check.ok()) {
        std::string refusal = folder + " is not published:";
        for (const std::string& problem : check.problems)
            refusal += "\n  " + problem;
        throw std::runtime_error(refusal);
    }
    // The id is compared before anything is stored, so a valid build of one game cannot become the
    // current build of another.
    if (check.manifest->slug != gameId)
        throw std::runtime_error(folder + " is a build of " + check.manifest->slug + ", not of " + gameId);
    if (!Builds(db).publish(gameId, check, now))
        throw std::runtime_error("no game " + gameId);
    out << "published " << gameId << " " << check.manifest->version << " (build " << check.buildId << ")\n";
}

void demoUpdate(CommandLine& args, Database& db, const std::filesystem::path& dataDir, std::ostream& out,
                std::int64_t now)
{
    auto gameId = args.takeWord();
    if (!gameId)
        throw UsageError("demo-update needs the game id");
    args.expectNothingElse();
    DemoBuildSettings settings = rememberedDemoSettings(db, dataDir);
    // key owns the private key and settings borrows its raw pointer, so key must outlive the
    // publishing call.
    const PKey key = readPublisherPrivateKey(demoPublisherFolder(dataDir));
    settings.signingKey = key.get();
    const std::string version = publishNextDemoBuild(db, settings, *gameId, now);
    out << "published " << *gameId << " " << version << " (build " << Builds(db).current(*gameId)->buildId << ")\n";
}

} // namespace

// An unknown verb returns false with args untouched, so the caller can still try it elsewhere.
bool runBuildAdminVerb(const std::string& verb, CommandLine& args, Database& db, const std::filesystem::path& dataDir,
                       std::ostream& out, std::int64_t now)
{
    if (verb == "publish")
        publish(args, db, dataDir, out, now);
    else if (verb == "demo-update")
        demoUpdate(args, db, dataDir, out, now);
    else
        return false;
    return true;
}

} // namespace cvn::service
