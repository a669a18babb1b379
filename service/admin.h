#pragma once
// "cvn-service admin --data DIR <verb> [options]": changes a service's store, also
// while the service runs (the store is shared through SQLite's WAL mode).
//
//   add-account --email E --name N [--unverified]   password: first line of standard input
//   verify-account --email E
//   ban --email E [--reason R] [--until DATE] [--game ID]    no --game: the whole account
//   unban --email E [--game ID]
//   invite --email E --game ID / uninvite --email E --game ID
//   add-notice [--email E] [--kind K] [--message M]          no --email: every account
//   add-notification [--email E] [--kind K] --title T
//   set-availability --game ID --availability live|maintenance|coming-soon
//   offer-launcher --version V [--url U] [--mandatory] [--notes N]
//                  [--installer-url U --sha256 H --size BYTES]
//   withdraw-launcher
//   capacity GAME N|unlimited      players the game's servers take at once
//   server-secret GAME             makes the game's server secret, replacing the old
//                                  one, and prints it (the store keeps only its hash)
//   publish --game ID --build ROOT/ID/V / demo-update GAME   (see admin_builds.h)
//
// DATE is ISO 8601 ("2030-01-01T00:00:00Z" or "2030-01-01"); no --until: permanent.

#include <iosfwd>
#include <string>
#include <vector>

#include "service/common/clock.h"

namespace cvn::service {

// arguments: everything after "admin". Answers the process exit code: 0 done,
// 1 refused (no such account or game, bad value), 2 wrong usage.
int runAdmin(std::vector<std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err,
             const Clock& clock);

} // namespace cvn::service
