/*
 * Compares the highest version recorded in the store with the list from schemaVersions() and runs
 * the scripts in between, in list order. Tables are checked before the first script and again
 * after the last, and a SchemaError on the way leaves the transaction uncommitted. The list must
 * stay ascending, since its last entry counts as the newest.
 */
#include "service/storage/migrations.h"

#include <string>

#include "service/storage/database.h"
#include "service/storage/schema_versions.h"

namespace cvn::service {
namespace {

int recordedVersion(Database& db)
{
    // An empty table gives 0 instead of NULL, so a new store starts before version 1.
    auto row = db.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
    row.step();
    return int(row.integer(0));
}

void requireTablesUpTo(Database& db, int version)
{
    for (const SchemaVersion& step : schemaVersions()) {
        // Relies on ascending numbers; for version 0 it stops at once and checks nothing.
        if (step.number > version)
            break;
        for (const std::string_view table : step.tables)
            if (!db.hasTable(table))
                throw SchemaError("the store records schema version " + std::to_string(version) + " but its table "
                                  + std::string(table) + " of version " + std::to_string(step.number)
                                  + " is missing: it was changed outside cvn-service or half migrated; "
                                    "refusing to serve on it (restore a backup)");
    }
}

} // namespace

int latestSchemaVersion() { return schemaVersions().back().number; }

void migrateSchema(Database& db, std::int64_t now)
{
    Database::Transaction transaction(db);
    // Comes before the version is read, so an instance that waited here sees the other's rows and
    // does not repeat version 2, whose plain CREATE TABLE would fail.
    db.lockSchema();
    db.runSchemaScript("CREATE TABLE IF NOT EXISTS schema_migrations ("
                       "version INTEGER NOT NULL PRIMARY KEY, applied_at INTEGER NOT NULL)");
    const int recorded = recordedVersion(db);
    if (recorded > latestSchemaVersion())
        throw SchemaError("the store's schema is version " + std::to_string(recorded)
                          + ", newer than this cvn-service knows (" + std::to_string(latestSchemaVersion())
                          + "): run the newer cvn-service");
    requireTablesUpTo(db, recorded);
    for (const SchemaVersion& step : schemaVersions()) {
        // With 1 recorded, versions 2 and 3 run and add a row each.
        if (step.number <= recorded)
            continue;
        try {
            db.runSchemaScript(step.ddl);
        } catch (const DatabaseError& e) {
            throw SchemaError("migrating the store to schema version " + std::to_string(step.number) + " ("
                              + std::string(step.purpose) + ") failed, nothing was changed: " + e.what());
        }
        db.run("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, ?2)", std::int64_t(step.number), now);
    }
    requireTablesUpTo(db, latestSchemaVersion());
    transaction.commit();
}

} // namespace cvn::service
