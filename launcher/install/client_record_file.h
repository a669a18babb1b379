#pragma once
// Reading and writing a game folder's client record on disk. The record lives in
// the hidden folder ".corvane" inside the game folder; it is written to a ".tmp"
// file, flushed and renamed over "install.json", so a crash never leaves half a record.

#include "install/client_record.h"

#include <filesystem>
#include <optional>
#include <string>

namespace cvn {

// folder/.corvane/install.json
std::filesystem::path clientRecordPath(const std::string& folder);

// The folder's record, or none when it is missing or not acceptable.
std::optional<ClientRecord> readClientRecord(const std::string& folder);

// Creates (and hides) ".corvane" when missing, then writes the record atomically.
// False on any failure; nothing is thrown.
bool writeClientRecord(const std::string& folder, const ClientRecord& record);

} // namespace cvn
