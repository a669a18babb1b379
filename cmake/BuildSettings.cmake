# Build settings that are not user-visible. The two base addresses are compiled in
# scrambled (see launcher/core/build_settings.cpp); release builds read no overrides.
set(CVN_SERVICE_BASE "https://api.halvora.games" CACHE STRING "Launcher service base address (no trailing slash)")
set(CVN_DOWNLOAD_BASE "https://cdn.halvora.games" CACHE STRING "Download server base address (no trailing slash)")
set(CVN_PUBLIC_KEY "" CACHE STRING "Base64 Ed25519 public key that verifies manifests and launcher offers")
set(CVN_PROBE_HOST "dns.google" CACHE STRING "Host name resolved by the connectivity probe")
set(CVN_REGISTRATION_URL "https://halvora.games/register" CACHE STRING "Account registration page")
set(CVN_COMMUNITY_URL "https://halvora.games/community" CACHE STRING "Community chat invite")
set(CVN_WEBSITE_URL "https://halvora.games" CACHE STRING "Flagship game web site")
set(CVN_INSTALLER_PAGE "halvora.games/download" CACHE STRING "Installer download page, without scheme")
