#pragma once
// Brings the store's schema to the newest version this service knows, at start. The
// versions applied are recorded in schema_migrations; the ones missing are applied
// together in one transaction, so an interrupted migration leaves the store as it was.
// Instances that start together take turns (Database::lockSchema).
//
// Refuses (SchemaError) a store of a newer version than this service knows, and one
// that records a version without all of that version's tables (changed by hand, or
// half made by something else): the service does not serve on a schema it cannot trust.

#include <cstdint>
#include <stdexcept>

namespace cvn::service {

class Database;

class SchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void migrateSchema(Database& db, std::int64_t now);

// The newest schema version this service knows.
int latestSchemaVersion();

} // namespace cvn::service
