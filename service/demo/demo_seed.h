#pragma once
// The demo data set ("cvn-service --demo"): a catalogue that shows every side of the
// launcher (a live game with news, missions and a leaderboard; an invite-only closed
// test; a game that is coming soon; one under maintenance), notices, notifications,
// and four accounts:
//   player@example.com      "Demo Player", invited to the closed test, missions under way
//   tester@example.com      "Demo Tester", not invited
//   banned@example.com      banned: "Cheating / third-party tools" until 2030-01-01
//   unverified@example.com  e-mail not verified
// all with the demo password, which exists only here.

#include "service/common/clock.h"
#include "service/storage/database.h"

namespace cvn::service {

// Seeds an empty store once: answers false, changing nothing, when the demo data is
// already there, also when another instance seeded it while this one started. All or
// nothing: a failure leaves the store as it was.
bool seedDemo(Database& db, const Clock& clock);

} // namespace cvn::service
