#pragma once
// State files are the files the game itself changes (settings, saves, caches): the
// launcher keeps them as the player's machine left them and never hashes them.
// Content files are checked against the manifest.

#include "install/client_record.h"
#include "install/manifest.h"

#include <string_view>

namespace cvn {

// By extension: a content file has one of ".npk", ".exe", ".dll", ".pyd", ".fsb",
// ".fev", ".mp4", ".ttf", ".ttc", ".dds", ".png", ".ico", ".bmp" (any letter case)
// after the last "." of its name; every other file, and a name without an extension,
// is a state file.
bool isStateByExtension(std::string_view path);

// By the manifest: with stateRules below 1 by extension, else the file's own flag.
bool isStateFile(const Manifest& manifest, const ManifestFile& file);

// A record entry's flag when it has one, else by extension.
bool entryIsState(const ClientFileEntry& entry, std::string_view path);

} // namespace cvn
