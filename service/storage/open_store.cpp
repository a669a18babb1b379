/*
 * Picks the database engine and migrates the store before handing it over, so callers do not
 * receive one with an outdated schema.
 */
#include "service/storage/open_store.h"

#include "service/storage/migrations.h"
#include "service/storage/postgres_database.h"
#include "service/storage/sqlite_database.h"

namespace cvn::service {

std::unique_ptr<Database> openStore(const std::filesystem::path& dataDir, const std::optional<std::string>& databaseUrl,
                                    std::int64_t now)
{
    std::unique_ptr<Database> db;
    if (databaseUrl)
        db = std::make_unique<PostgresDatabase>(*databaseUrl);
    else
        db = std::make_unique<SqliteDatabase>(dataDir / "service.db");
    // If this throws, db is destroyed and no store is returned.
    migrateSchema(*db, now);
    return db;
}

} // namespace cvn::service
