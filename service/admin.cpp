#include "service/admin.h"

#include <charconv>
#include <iostream>
#include <ostream>
#include <stdexcept>

#include <termios.h>
#include <unistd.h>

#include "core/utf8.h"
#include "service/accounts/account_feeds.h"
#include "service/accounts/accounts.h"
#include "service/accounts/catalogue.h"
#include "service/accounts/launcher_offer.h"
#include "service/accounts/password_hash.h"
#include "service/admin_builds.h"
#include "service/command_line.h"
#include "service/common/key_files.h"
#include "service/common/utc_time.h"
#include "service/play/game_capacity.h"
#include "service/play/server_secrets.h"
#include "service/storage/database.h"
#include "service/storage/open_store.h"

namespace cvn::service {
namespace fs = std::filesystem;
namespace {

// The refusal text in readPassword spells this number out, so the two change together.
constexpr std::size_t kMinPasswordLength = 8;

// A refusal the operator can fix (exit code 1).
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Callers use this before they read an optional, so account->id and *secret below are reached with
// a value present.
void require(bool done, const std::string& refusal)
{
    if (!done)
        throw Refused(refusal);
}

// Echo is turned off while the password is typed at a terminal.
std::string readPassword(std::istream& in, std::ostream& err)
{
    // Both conditions are needed: a caller may pass another stream, and std::cin may be a pipe or
    // a file. In those cases nothing is prompted and no terminal setting is touched.
    const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        err << "Password: " << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string password;
    std::getline(in, password);
    // Echo comes back before the checks below, because they can throw and would otherwise leave
    // the operator's terminal silent. The line break stands in for the Enter key, which was not
    // echoed.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        err << "\n";
    }
    // Input with Windows line ends leaves a carriage return after getline. It goes before the
    // length check: "abcdefg\r" has 8 bytes but only 7 count, so it is refused. Closed input gives
    // an empty password, refused the same way.
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.size() < kMinPasswordLength)
        throw Refused("the password (first line of standard input) must have at least 8 characters");
    return password;
}

// No --until gives no value, while a text that cannot be read as a date throws. The two must stay
// apart, since a missing date makes a ban permanent.
std::optional<std::int64_t> untilOption(CommandLine& args)
{
    const auto text = args.option("until");
    if (!text)
        return std::nullopt;
    const auto until = parseIsoUtc(*text);
    if (!until)
        throw UsageError("--until must be an ISO 8601 date-time such as 2030-01-01T00:00:00Z");
    return until;
}

// from_chars takes no leading space or plus sign, and the end check rejects trailing text. So "25"
// gives 25, while "", "+5", "25x" and "-1" throw, as does 9223372036854775808, one more than the
// type holds.
std::int64_t wholeNumber(const std::string& text, const std::string& what)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        throw UsageError(what + " must be a whole number");
    return value;
}

// An unknown e-mail has to be a refusal here: answering none for it would turn a notice meant for
// one account into one for every account.
std::optional<std::int64_t> accountIdOption(CommandLine& args, Accounts& accounts, std::int64_t now)
{
    const auto email = args.option("email");
    if (!email)
        return std::nullopt;
    const auto account = accounts.findByEmail(*email, now);
    require(account.has_value(), "no account has the e-mail " + normaliseEmail(*email));
    return account->id;
}

int run(CommandLine& args, std::istream& in, std::ostream& out, std::ostream& err, const Clock& clock)
{
    const fs::path dataDir = createPrivateFolder(args.requiredOption("data"));
    // Taken before the verb, which is the first word that is no option's value.
    const auto databaseUrl = args.option("database");
    const auto verb = args.takeWord();
    if (!verb)
        throw UsageError("a verb is required");
    const std::unique_ptr<Database> store = openStore(dataDir, databaseUrl, unixSeconds(clock.now()));
    Database& db = *store;
    Accounts accounts(db);
    AccountFeeds feeds(db, clock);
    const std::int64_t now = unixSeconds(clock.now());

    if (*verb == "add-account") {
        const std::string email = args.requiredOption("email");
        const std::string name = args.requiredOption("name");
        const bool unverified = args.flag("unverified");
        args.expectNothingElse();
        const std::string password = readPassword(in, err);
        try {
            accounts.add(email, name, hashPassword(password), !unverified, now);
        } catch (const std::invalid_argument& e) {
            throw Refused(e.what());
        }
        out << "added " << normaliseEmail(email) << "\n";
    } else if (*verb == "verify-account") {
        const std::string email = args.requiredOption("email");
        args.expectNothingElse();
        require(accounts.setEmailVerified(email, true), "no account has the e-mail " + normaliseEmail(email));
        out << "verified " << normaliseEmail(email) << "\n";
    } else if (*verb == "ban") {
        const std::string email = args.requiredOption("email");
        const Ban ban{args.option("reason"), untilOption(args)};
        const auto game = args.option("game");
        args.expectNothingElse();
        require(game ? accounts.banFromGame(email, *game, ban) : accounts.ban(email, ban),
                "no such account" + std::string(game ? " or game" : ""));
        out << "banned " << normaliseEmail(email) << (game ? " from " + *game : "") << "\n";
    } else if (*verb == "unban") {
        const std::string email = args.requiredOption("email");
        const auto game = args.option("game");
        args.expectNothingElse();
        require(game ? accounts.unbanFromGame(email, *game) : accounts.unban(email),
                game ? "no such game ban" : "no such account");
        out << "unbanned " << normaliseEmail(email) << (game ? " from " + *game : "") << "\n";
    } else if (*verb == "invite" || *verb == "uninvite") {
        const std::string email = args.requiredOption("email");
        const std::string game = args.requiredOption("game");
        args.expectNothingElse();
        const bool done = *verb == "invite" ? accounts.invite(email, game) : accounts.uninvite(email, game);
        require(done, *verb == "invite" ? "no such account or game" : "no such invitation");
        out << *verb << "d " << normaliseEmail(email) << " to " << game << "\n";
    } else if (*verb == "add-notice") {
        const auto accountId = accountIdOption(args, accounts, now);
        const std::string kind = args.option("kind").value_or("info");
        const auto message = args.option("message");
        args.expectNothingElse();
        out << "notice " << feeds.addNotice(accountId, kind, message) << "\n";
    } else if (*verb == "add-notification") {
        const auto accountId = accountIdOption(args, accounts, now);
        const std::string kind = args.option("kind").value_or("info");
        const std::string title = args.requiredOption("title");
        args.expectNothingElse();
        out << "notification " << feeds.addNotification(accountId, kind, title, now) << "\n";
    } else if (*verb == "set-availability") {
        const std::string game = args.requiredOption("game");
        const std::string availability = args.requiredOption("availability");
        args.expectNothingElse();
        require(isKnownAvailability(availability), "availability must be live, maintenance or coming-soon");
        require(Catalogue(db, clock).setAvailability(game, availability), "no game " + game);
        out << game << " is " << availability << "\n";
    } else if (*verb == "offer-launcher") {
        LauncherOffer offer;
        offer.version = args.requiredOption("version");
        offer.url = args.option("url");
        offer.mandatory = args.flag("mandatory");
        offer.notes = args.option("notes");
        const auto installerUrl = args.option("installer-url");
        const auto sha256 = args.option("sha256");
        const auto size = args.option("size");
        args.expectNothingElse();
        if (installerUrl || sha256 || size) {
            if (!installerUrl || !sha256 || !size)
                throw UsageError("--installer-url, --sha256 and --size go together");
            offer.installer = InstallerOffer{*installerUrl, *sha256, wholeNumber(*size, "--size")};
        }
        const PKey signingKey = loadOrCreatePrivateKey(dataDir / "signing.key", EVP_PKEY_ED25519);
        try {
            LauncherOffers(db).offer(offer, signingKey.get(), now);
        } catch (const std::invalid_argument& e) {
            throw Refused(e.what());
        }
        out << "offering launcher " << offer.version << (offer.mandatory ? " (mandatory)" : "") << "\n";
    } else if (*verb == "withdraw-launcher") {
        args.expectNothingElse();
        LauncherOffers(db).withdraw();
        out << "no launcher offer\n";
    } else if (*verb == "capacity") {
        const auto game = args.takeWord();
        const auto places = args.takeWord();
        args.expectNothingElse();
        if (!game || !places)
            throw UsageError("capacity takes a game and a number of places (or \"unlimited\")");
        const bool unlimited = *places == "unlimited";
        const std::optional<std::int64_t> limit = unlimited ? std::nullopt : std::optional(wholeNumber(*places, "places"));
        require(GameCapacity(db).set(*game, limit), "no game " + *game);
        out << *game << " takes " << (unlimited ? "any number of" : *places) << " players\n";
    } else if (*verb == "server-secret") {
        const auto game = args.takeWord();
        args.expectNothingElse();
        if (!game)
            throw UsageError("server-secret takes a game");
        const auto secret = ServerSecrets(db).renew(*game, now);
        require(secret.has_value(), "no game " + *game);
        out << *secret << "\n";
    } else if (!runBuildAdminVerb(*verb, args, db, dataDir, out, now)) {
        throw UsageError("unknown verb: " + *verb);
    }
    return 0;
}

} // namespace

int runAdmin(std::vector<std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err,
             const Clock& clock)
{
    // Texts given here reach JSON answers, which carry UTF-8 only.
    for (const std::string& argument : arguments)
        if (!isValidUtf8(argument)) {
            err << "cvn-service admin: arguments must be UTF-8 text\n";
            return 2;
        }
    CommandLine args(std::move(arguments));
    // Exceptions of run end here and become exit codes. Handlers are tried in order, so the one
    // for UsageError stands before the general one.
    try {
        return run(args, in, out, err, clock);
    } catch (const UsageError& e) {
        err << "cvn-service admin: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        err << "cvn-service admin: " << e.what() << "\n";
        return 1;
    }
}

} // namespace cvn::service
