#pragma once
// Opens the service's store and brings its schema up to date: the PostgreSQL database
// of a connection string when one is given, otherwise the SQLite file "service.db" of
// the data folder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "service/storage/database.h"

namespace cvn::service {

std::unique_ptr<Database> openStore(const std::filesystem::path& dataDir, const std::optional<std::string>& databaseUrl,
                                    std::int64_t now);

} // namespace cvn::service
