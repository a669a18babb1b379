#pragma once
// The store's schema as a list of versions, oldest first; each is applied once, in a
// transaction, by migrateSchema (migrations.h). A new version is added at the end and
// never changes once released.

#include <string_view>
#include <vector>

namespace cvn::service {

struct SchemaVersion {
    int number = 0;
    std::string_view purpose;
    // The tables it makes: a store that records this version has every one of them.
    std::vector<std::string_view> tables;
    // Written in SQLite's type names (Database::runSchemaScript).
    std::string_view ddl;
};

const std::vector<SchemaVersion>& schemaVersions();

} // namespace cvn::service
