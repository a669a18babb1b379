#include "core/build_settings.h"

#include "core/build_config.h"
#include "core/files.h"
#include "core/text.h"
#include "platform/process.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace cvn {
namespace {

// Scrambling keeps the addresses out of a plain `strings` listing of the library;
// it is not a secret. The literals only exist at compile time.
constexpr std::array<unsigned char, 12> kScrambleKey = {0x5a, 0xc3, 0x17, 0x8e, 0x21, 0x64,
                                                       0xb9, 0x0d, 0xe2, 0x4f, 0x93, 0x36};

// N counts the literal's closing zero, which is not stored.
template <std::size_t N>
struct Scrambled {
    std::array<unsigned char, N - 1> bytes{};
};

// Being consteval, it can run only during compilation, so the program holds just the result. The
// key repeats: byte 12 is combined with key byte 0 again.
template <std::size_t N>
consteval Scrambled<N> scramble(const char (&text)[N])
{
    Scrambled<N> out;
    for (std::size_t i = 0; i + 1 < N; ++i)
        out.bytes[i] = static_cast<unsigned char>(text[i]) ^ kScrambleKey[i % kScrambleKey.size()];
    return out;
}

// XOR with the same key byte restores the original, so the indexing here must match scramble
// exactly.
template <std::size_t N>
std::string unscramble(const Scrambled<N>& scrambled)
{
    std::string out(scrambled.bytes.size(), '\0');
    for (std::size_t i = 0; i < scrambled.bytes.size(); ++i)
        out[i] = static_cast<char>(scrambled.bytes[i] ^ kScrambleKey[i % kScrambleKey.size()]);
    return out;
}

constexpr auto kServiceBase = scramble(CVN_BUILD_SERVICE_BASE);
constexpr auto kDownloadBase = scramble(CVN_BUILD_DOWNLOAD_BASE);

// Removes every slash at the end, not just one; an address of slashes alone becomes empty.
std::string withoutTrailingSlash(std::string address)
{
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

// An empty variable counts as unset, so an override can replace a value but not clear it.
void applyOverride(std::string& value, const char* name)
{
    std::string overridden = developmentOverride(name);
    if (!overridden.empty())
        value = std::move(overridden);
}

BuildSettings compute()
{
    BuildSettings s;
    s.serviceBase = unscramble(kServiceBase);
    s.downloadBase = unscramble(kDownloadBase);
    s.publicKey = CVN_BUILD_PUBLIC_KEY;
    s.probeHost = CVN_BUILD_PROBE_HOST;
    s.registrationUrl = CVN_BUILD_REGISTRATION_URL;
    s.communityUrl = CVN_BUILD_COMMUNITY_URL;
    s.websiteUrl = CVN_BUILD_WEBSITE_URL;
    s.installerPage = CVN_BUILD_INSTALLER_PAGE;
    // Overrides must come before the trimming below, so that an address from the environment loses
    // its trailing slashes too. caFile and vaultDir have no built-in value and stay empty unless
    // overridden here.
    applyOverride(s.serviceBase, "CVN_SERVICE_BASE");
    applyOverride(s.downloadBase, "CVN_DOWNLOAD_BASE");
    applyOverride(s.publicKey, "CVN_PUBLIC_KEY");
    applyOverride(s.probeHost, "CVN_PROBE_HOST");
    applyOverride(s.caFile, "CVN_CA_FILE");
    applyOverride(s.vaultDir, "CVN_VAULT_DIR");
    s.serviceBase = withoutTrailingSlash(s.serviceBase);
    s.downloadBase = withoutTrailingSlash(s.downloadBase);
    return s;
}

// A stamp counts only as a plain dotted version: digits and dots, starting and ending
// with a digit, at most 32 characters.
bool isDottedVersion(std::string_view text)
{
    if (text.empty() || text.size() > 32 || text.front() == '.' || text.back() == '.')
        return false;
    for (const char c : text) {
        if (!(c >= '0' && c <= '9') && c != '.')
            return false;
    }
    return text.find("..") == std::string_view::npos;
}

std::string computeLauncherVersion()
{
#ifdef CVN_DEV_OVERRIDES
    const auto stamp = readWholeFile(platform::currentExecutablePath().parent_path() / kVersionStampName);
    if (stamp) {
        const std::string_view version = trimmedText(*stamp);
        if (isDottedVersion(version))
            return std::string(version);
    }
#endif
    return kLauncherVersion;
}

} // namespace

const std::string& launcherVersion()
{
    static const std::string version = computeLauncherVersion();
    return version;
}

const BuildSettings& buildSettings()
{
    // Concurrent first calls wait for a single initialisation. Environment changes made afterwards
    // have no effect on these settings.
    static const BuildSettings settings = compute();
    return settings;
}

std::string developmentOverride(const char* name)
{
#ifdef CVN_DEV_OVERRIDES
    const char* value = std::getenv(name);
    // The value is copied because later changes to the environment may invalidate the pointer from
    // getenv.
    return value ? std::string(value) : std::string();
#else
    (void)name;
    return {};
#endif
}

} // namespace cvn
