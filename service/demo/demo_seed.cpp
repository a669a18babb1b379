/*
 * Builds four game definitions in code and writes them, with accounts and their feeds, into the
 * store as one transaction. seedDemo drives it: behind a lock it looks for a marker row, adds the
 * games, then the accounts, and last the mission progress, play history, notices and notifications
 * that refer to both. The parts are linked by plain text and numbers: a game id such as "skyreach"
 * or a mission number such as 101 stands in a definition and again in seedDemo, so a change in one
 * place must be made in the other.
 */
#include "service/demo/demo_seed.h"

#include "service/accounts/account_feeds.h"
#include "service/accounts/accounts.h"
#include "service/accounts/catalogue.h"
#include "service/accounts/password_hash.h"
#include "service/common/utc_time.h"

namespace cvn::service {
namespace {

// The demo accounts' password: a seed value of the demo data, never a default.
constexpr const char* kDemoPassword = "play-demo-1";

// The fullest of the four definitions. It leaves availability and access at GameDefinition's
// defaults; the other three each override one of them to show a different state.
GameDefinition emberfall()
{
    GameDefinition game;
    game.id = "emberfall";
    game.title = "Emberfall";
    game.genre = "Action RPG";
    game.version = "2.3.1";
    game.sizeGb = 24.6;
    game.onlineBase = 12840;
    // The raw string's json delimiter lets the text hold quotes and parentheses unescaped; only
    // the sequence )json" would end it early.
    game.details = Json::parse(R"json({
      "players": 184230,
      "accent": "#E0653A",
      "blurb": "Hold the last lit city against the endless night. A co-op action RPG for up to four players.",
      "featured": true,
      "tags": ["Co-op", "Action", "RPG"],
      "art": "games/emberfall/art.jpg",
      "thumb": "games/emberfall/thumb.jpg",
      "icon": "games/emberfall/icon.png",
      "logo": "games/emberfall/logo.png",
      "wordmark": "games/emberfall/wordmark.svg",
      "news": [
        {"kind": "Patch", "title": "2.3.1: the Ashen Gate rebalanced", "date": "Dec 12, 2026"},
        {"kind": "Event", "title": "The Long Night event starts Friday", "date": "Dec 9, 2026"},
        {"kind": "Community", "title": "Winners of the lantern art contest", "date": "Dec 2, 2026"},
        {"kind": "Dev blog", "title": "Building the new weather system", "date": "Nov 25, 2026"}
      ],
      "leaderboard": {
        "season": "Season 4",
        "metric": "Embers",
        "you": null,
        "top": [
          {"rank": 1, "name": "Vexa", "score": 98420},
          {"rank": 2, "name": "Coldharbour", "score": 91377},
          {"rank": 3, "name": "lumen_k", "score": 88012},
          {"rank": 4, "name": "Brasswick", "score": 80450},
          {"rank": 5, "name": "NightOwl77", "score": 79933}
        ]
      },
      "specs": [
        {"label": "Players", "value": "1-4 online"},
        {"label": "Disk space", "value": "25 GB"}
      ],
      "patchNotes": [
        {"version": "2.3.1", "date": "Dec 12, 2026",
         "items": ["Ashen Gate boss health lowered by 8%", "Fixed a crash when leaving a party"]}
      ]
    })json");
    // The first number is the one seedDemo passes to setMissionProgress, and the third is the
    // count the title asks for: 3 for "Win 3 matches".
    game.missions = {{101, "Win 3 matches", 3, "150 Embers"},
                     {102, "Light 5 beacons", 5, "Lantern skin"},
                     {103, "Play with a friend", 1, "50 Embers"}};
    return game;
}

GameDefinition skyreach()
{
    GameDefinition game;
    game.id = "skyreach";
    game.title = "Skyreach Tactics";
    game.genre = "Tactics";
    game.version = "0.9.4";
    game.sizeGb = 6.2;
    // Goes together with the invite for this game id in seedDemo: Demo Player gets one and Demo
    // Tester does not, so the two accounts show both sides.
    game.access = "invite";
    game.onlineBase = 310;
    game.details = Json::parse(R"json({
      "players": null,
      "accent": "#3FA7D6",
      "blurb": "Turn-based airship battles above a broken sky. Closed alpha for invited players.",
      "notice": "Closed alpha: progress will be reset",
      "tags": ["Strategy", "Alpha"],
      "art": "games/skyreach/art.jpg",
      "thumb": "games/skyreach/thumb.jpg",
      "icon": "games/skyreach/icon.png",
      "logo": "games/skyreach/logo.png",
      "news": [
        {"kind": "Alpha", "title": "Second wave of alpha invitations sent", "date": "Dec 10, 2026"}
      ]
    })json");
    game.missions = {{201, "Finish the tutorial campaign", 1, "Alpha badge"}};
    return game;
}

// Sets no missions and no onlineBase, and its details carry no icon, logo or player count, so it
// also exercises a game with sparse data.
GameDefinition hollowTide()
{
    GameDefinition game;
    game.id = "hollow-tide";
    game.title = "Hollow Tide: Chronicles of the Drowned Coast";
    game.genre = "Survival";
    game.availability = "coming-soon";
    game.version = "0.1.0";
    game.sizeGb = 32;
    game.details = Json::parse(R"json({
      "accent": "#2F8F83",
      "blurb": "Survive on a drowned coast where the sea takes back a little more every night. Scavenge the wrecks the tide leaves behind, raise stilted shelters above the flood line, trade with the lantern boats that drift in at dusk, and decide who gets a place on the last dry hill when the water comes for the village. Coming spring 2027.",
      "tags": ["Survival", "Open world"],
      "art": "games/hollow-tide/art.jpg",
      "thumb": "games/hollow-tide/thumb.jpg",
      "news": [
        {"kind": "Reveal", "title": "Hollow Tide revealed", "date": "Nov 30, 2026"}
      ]
    })json");
    return game;
}

GameDefinition ironCircuit()
{
    GameDefinition game;
    game.id = "iron-circuit";
    game.title = "Iron Circuit";
    game.genre = "Racing";
    // The state is told in three places that should agree: here, in the "notice" of the details,
    // and in the notification seedDemo sends to Demo Player.
    game.availability = "maintenance";
    game.version = "1.8.0";
    game.sizeGb = 11.4;
    game.onlineBase = 2200;
    game.details = Json::parse(R"json({
      "players": 40210,
      "accent": "#C9A227",
      "blurb": "Street racing on tracks that rebuild themselves between laps.",
      "notice": "Servers under maintenance",
      "art": "games/iron-circuit/art.jpg",
      "thumb": "games/iron-circuit/thumb.jpg",
      "icon": "games/iron-circuit/icon.png",
      "news": [
        {"kind": "Maintenance", "title": "Server upgrade under way", "date": "Dec 15, 2026"}
      ],
      "leaderboard": {
        "season": "Winter Cup",
        "metric": "Points",
        "you": null,
        "top": [
          {"rank": 1, "name": "Apexa", "score": 4410},
          {"rank": 2, "name": "tarmac_tom", "score": 4102}
        ]
      }
    })json");
    game.missions = {{401, "Finish 10 races", 10, "Chrome rims"}};
    return game;
}

} // namespace

// Returns true only after the commit. The early return for a store that is already seeded, and an
// exception from a step in between, both leave the function before commit() is reached, so a
// half-filled data set is not kept.
bool seedDemo(Database& db, const Clock& clock)
{
    // Read once, so that the ages of the entries below share one base and keep their order among
    // themselves.
    const std::int64_t now = unixSeconds(clock.now());
    Database::Transaction transaction(db);
    // Demo instances starting together on one database take turns, as at the
    // migrations: the later one finds the data set there and leaves it.
    db.lockSchema();
    // Must come after the lock: two instances checking before it could both miss the marker and
    // both go on to insert.
    if (db.query("SELECT 1 FROM meta WHERE key = 'demo-seeded'").step())
        return false;

    Catalogue catalogue(db, clock);
    // The braced list keeps the four temporaries alive for the whole loop, so binding them by
    // reference is valid.
    for (const GameDefinition& game : {emberfall(), skyreach(), hollowTide(), ironCircuit()})
        catalogue.addGame(game);

    Accounts accounts(db);
    // Returns the new account's id. The password is hashed anew for each account, and the creation
    // time is the shared now.
    const auto add = [&](const char* email, const char* name, bool verified) {
        return accounts.add(email, name, hashPassword(kDemoPassword), verified, now);
    };
    // These two ids are kept because the feed entries below are stored by account id; the ban and
    // the invitation go by e-mail address instead.
    const std::int64_t player = add("player@example.com", "Demo Player", true);
    const std::int64_t tester = add("tester@example.com", "Demo Tester", true);
    add("banned@example.com", "Banned Player", true);
    add("unverified@example.com", "New Player", false);
    // A fixed date rather than an offset from now, so the end of the ban is the same whenever the
    // store is seeded.
    accounts.ban("banned@example.com", Ban{"Cheating / third-party tools", parseIsoUtc("2030-01-01T00:00:00Z")});
    accounts.invite("player@example.com", "skyreach");

    AccountFeeds feeds(db, clock);
    // Measured against the goals in emberfall(), Demo Player has 3 of 3, 2 of 5 and 1 of 1.
    // Missions 101 and 103 have both reached their goal and differ in the last flag, so both forms
    // of a completed mission are on show.
    feeds.setMissionProgress(player, 101, 3, false);
    feeds.setMissionProgress(player, 102, 2, false);
    feeds.setMissionProgress(player, 103, 1, true);
    feeds.setMissionProgress(tester, 101, 1, false);
    // Offsets are in seconds: 30 * 3600 is 108000, or 30 hours ago, and 5 * 86400 is five days
    // ago.
    feeds.notePlayed(player, "emberfall", now - 30 * 3600);
    feeds.notePlayed(player, "iron-circuit", now - 5 * 86400);

    // std::nullopt stands where an account id would go: the entry belongs to no single account,
    // while the next one is Demo Player's own.
    feeds.addNotice(std::nullopt, "info", "Welcome to the Corvane Games demo service.");
    feeds.addNotice(player, "reward", "Season 4 rewards are waiting in Emberfall.");

    // Inserted out of time order on purpose of the offsets: 48 hours, 3 hours, 26 hours and 20
    // minutes ago. A list sorted by time therefore differs from one in insertion order.
    feeds.addNotification(std::nullopt, "coming-soon", "Hollow Tide opens its doors in spring 2027", now - 2 * 86400);
    feeds.addNotification(std::nullopt, "download", "Emberfall 2.3.1 is ready to download", now - 3 * 3600);
    // The id is needed just for the next call, which leaves Demo Player with both a read and an
    // unread notification of their own.
    const std::int64_t rank = feeds.addNotification(player, "reward", "You reached Ember rank III", now - 26 * 3600);
    feeds.markNotificationRead(player, rank);
    feeds.addNotification(player, "info", "Iron Circuit servers are under maintenance", now - 20 * 60);

    // Written inside the same transaction as the data, so the marker and the data set appear
    // together or not at all.
    db.run("INSERT INTO meta (key, value) VALUES ('demo-seeded', ?1)", isoUtc(now));
    transaction.commit();
    return true;
}

} // namespace cvn::service
