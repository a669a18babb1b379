/*
 * Maps location paths to screens and applies the sign-in redirect. resolveLocation repeats
 * redirectStep until it has nothing to change, and matchRoute reads a location without looking at
 * the sign-in state.
 */
#include "ui/rules/route_rules.h"

namespace cvn {
namespace {

constexpr std::string_view kGamePrefix = "/game/";

} // namespace

RouteMatch matchRoute(const std::string& location)
{
    if (location == kSignInLocation)
        return {RouteScreen::signIn, {}, false};
    if (location == kLibraryLocation)
        return {RouteScreen::library, {}, true};
    if (location == "/settings")
        return {RouteScreen::settings, {}, true};
    if (location.starts_with(kGamePrefix)) {
        const std::string id = location.substr(kGamePrefix.size());
        // "/game/" and "/game/a/b" fail here and fall through to notFound.
        if (!id.empty() && id.find('/') == std::string::npos)
            return {RouteScreen::game, id, true};
    }
    return {};
}

std::optional<std::string> redirectStep(const std::string& location, bool signedIn)
{
    if (!signedIn && location != kSignInLocation)
        return std::string(kSignInLocation);
    if (signedIn && location == kSignInLocation)
        return std::string(kLibraryLocation);
    return std::nullopt;
}

std::string resolveLocation(std::string location, bool signedIn)
{
    // Signed out, "/library" becomes "/sign-in" and the second step stops; the limit bounds the
    // loop should the rules ever form a cycle.
    for (int step = 0; step < kMaxRedirects; ++step) {
        std::optional<std::string> next = redirectStep(location, signedIn);
        if (!next)
            break;
        location = std::move(*next);
    }
    return location;
}

std::string gameIdOfLocation(const std::string& location)
{
    if (!location.starts_with(kGamePrefix))
        return {};
    // Takes the last segment even of a deeper path: "/game/a/b" gives "b", though matchRoute finds
    // no game there.
    const std::size_t lastSlash = location.rfind('/');
    return location.substr(lastSlash + 1);
}

} // namespace cvn
