#pragma once
// The route table of the window and its sign-in redirect. A location is a path such
// as "/library" or "/game/vxm"; the router re-runs the redirect on every navigation and
// whenever the controller notifies.

#include <optional>
#include <string>

namespace cvn {

enum class RouteScreen { signIn, library, game, settings, notFound };

struct RouteMatch {
    RouteScreen screen = RouteScreen::notFound;
    std::string gameId;        // for RouteScreen::game
    bool insideShell = false;  // library, game page and settings sit in the shell
};

inline constexpr const char* kSignInLocation = "/sign-in";
inline constexpr const char* kLibraryLocation = "/library";
inline constexpr int kMaxRedirects = 5;

RouteMatch matchRoute(const std::string& location);

// Where one redirect step sends a location: signed out away from "/sign-in" goes to
// "/sign-in", signed in at "/sign-in" goes to "/library"; none when it stays.
std::optional<std::string> redirectStep(const std::string& location, bool signedIn);

// The location after chaining redirect steps, at most kMaxRedirects of them.
std::string resolveLocation(std::string location, bool signedIn);

// The last path segment when the location begins with "/game/"; empty otherwise.
std::string gameIdOfLocation(const std::string& location);

} // namespace cvn
