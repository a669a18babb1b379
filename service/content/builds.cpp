/*
 * Stores checked builds in the database and reads back the current one, linking the games and
 * builds tables through the build id.
 */
#include "service/content/builds.h"

#include <algorithm>
#include <cmath>

namespace cvn::service {

double catalogueSizeGb(std::int64_t totalBytes)
{
    // Dividing by 1e7 gives hundredths of a GB (1e9 bytes): 1234567890 becomes 123.46, rounds to
    // 123 and yields 1.23. A build of 3000000 bytes would round to 0 and is raised to 0.01.
    return std::max(0.01, std::round(double(totalBytes) / 1e7) / 100.0);
}

bool Builds::publish(std::string_view gameId, const BuildCheck& check, std::int64_t now)
{
    // ok() comes first because the manifest is dereferenced right after it.
    if (!check.ok() || check.manifest->slug != gameId)
        return false;
    const BuildManifest& manifest = *check.manifest;
    Database::Transaction transaction(m_db);
    auto game = m_db.query("SELECT 1 FROM games WHERE id = ?1", gameId);
    if (!game.step())
        return false;
    // Publishing a version again replaces its row. The insert and the update below share one
    // transaction, so both take effect together.
    m_db.run("INSERT INTO builds (game_id, version, build_id, manifest, signature, total_bytes, published_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
             "ON CONFLICT (game_id, version) DO UPDATE SET build_id = ?3, manifest = ?4, signature = ?5, "
             "total_bytes = ?6, published_at = ?7",
             gameId, manifest.version, check.buildId, check.bytes, check.signature, manifest.totalBytes, now);
    m_db.run("UPDATE games SET version = ?2, build_id = ?3, size_gb = ?4 WHERE id = ?1", gameId, manifest.version,
             check.buildId, catalogueSizeGb(manifest.totalBytes));
    transaction.commit();
    return true;
}

std::optional<PublishedBuild> Builds::current(std::string_view gameId)
{
    auto guard = m_db.readLock();
    auto row = m_db.query("SELECT b.version, b.build_id, b.manifest, b.signature FROM games g "
                          "JOIN builds b ON b.game_id = g.id AND b.build_id = g.build_id WHERE g.id = ?1",
                          gameId);
    if (!row.step())
        return std::nullopt;
    return PublishedBuild{std::string(gameId), row.text(0), row.text(1), row.text(2), row.text(3)};
}

} // namespace cvn::service
