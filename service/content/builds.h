#pragma once
// Published builds. Each build is kept as its signed manifest exactly as published
// (the bytes and the signature text); the service hands it out unchanged and never
// signs one itself. Publishing makes a build current: the game's catalogue record
// follows it (version, build id and size), so the catalogue, the manifest fetch and
// the session check all read the one current build id from the games table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/content/build_check.h"
#include "service/storage/database.h"

namespace cvn::service {

struct PublishedBuild {
    std::string gameId;
    std::string version;
    std::string buildId;
    std::string manifest;  // the signed bytes
    std::string signature; // base64
};

class Builds {
public:
    explicit Builds(Database& db) : m_db(db) {}

    // Stores a checked build (check.ok()) of gameId and makes it current. False when
    // the game does not exist or the manifest names another game.
    bool publish(std::string_view gameId, const BuildCheck& check, std::int64_t now);

    // The game's current build, none before the first publish.
    std::optional<PublishedBuild> current(std::string_view gameId);

private:
    Database& m_db;
};

// The catalogue's size figure of a build: its bytes in GB, two decimals, at least 0.01.
double catalogueSizeGb(std::int64_t totalBytes);

} // namespace cvn::service
