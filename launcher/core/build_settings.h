#pragma once
// Build settings that the player never sees. The two base addresses are compiled in
// scrambled and unscrambled once on first use. Development builds (CVN_DEV_OVERRIDES)
// also take CVN_* environment variables, which the tests, scripts and demo use.

#include <string>

namespace cvn {

inline constexpr const char* kLauncherVersion = "1.0.15";

// The name of the version stamp file beside the running program.
inline constexpr const char* kVersionStampName = "version-stamp";

// The version this launcher calls itself: kLauncherVersion. A development build
// whose program folder holds a "version-stamp" file (a dotted version, e.g.
// "1.0.16") takes that instead, so the tests can package the one build they made
// as two versions of the launcher and update one to the other. Release builds never
// read the stamp and their packages never carry one. Computed once.
const std::string& launcherVersion();

struct BuildSettings {
    std::string serviceBase;      // no trailing slash
    std::string downloadBase;     // no trailing slash
    std::string publicKey;        // base64 Ed25519 key for manifests and launcher offers
    std::string probeHost;        // connectivity probe
    std::string caFile;           // extra trusted CA certificates (PEM); empty: system store only
    std::string vaultDir;         // file-backed credential vault (tests, demo); empty: system vault
    std::string registrationUrl;
    std::string communityUrl;
    std::string websiteUrl;
    std::string installerPage;    // without scheme
};

// The settings in force, computed once.
const BuildSettings& buildSettings();

// The value of a CVN_* environment variable in development builds; empty otherwise.
std::string developmentOverride(const char* name);

} // namespace cvn
