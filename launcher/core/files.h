#pragma once
// File helpers for the launcher's own state files.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cvn {

struct FileResult {
    bool ok = true;
    std::string error; // set when !ok
    explicit operator bool() const { return ok; }
};

// Reads a whole file. On failure answers none and describes the error.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::string* error = nullptr);

// Writes bytes to path + ".tmp", flushes it to the disk and renames it over path, so
// a crash leaves either the old or the new content. Creates missing parent folders.
FileResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Writes bytes to path, flushed to the disk, without renaming (the caller renames
// several such files in an order of its own). Creates missing parent folders.
FileResult writeFileDurably(const std::filesystem::path& path, std::string_view bytes);

// Overwrites path in place (files the launcher rewrites whole after every change).
// Creates missing parent folders.
FileResult writeFileInPlace(const std::filesystem::path& path, std::string_view bytes);

// Appends bytes; creates the file and its parent folders when missing.
FileResult appendToFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace cvn
