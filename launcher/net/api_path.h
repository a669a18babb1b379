#pragma once
// Building service paths from names that come from elsewhere (game ids from the
// catalogue).

#include <string>
#include <string_view>

namespace cvn {

// text percent-encoded so that it can only ever name one path segment: every byte
// but the unreserved characters is encoded, and "." and ".." are encoded whole.
std::string apiPathSegment(std::string_view text);

// "/v1/me/games/" + the encoded game id + tail (tail starts with "/").
std::string gameApiPath(std::string_view gameId, std::string_view tail);

} // namespace cvn
