/*
 * Serves one string over GET, whole or by range, with faults that a test can switch between
 * requests. The handler keeps its own copy of the content and shares the state, so it does not
 * depend on the route object's lifetime. Under the lock it records the range, copies the faults
 * and uses up the counted ones; the answer is then built from that copy.
 */
#include "range_route.h"

#include <thread>

namespace cvn::test {

RangeRoute::RangeRoute(TlsTestServer& server, std::string path, std::string content)
    : m_url(server.baseUrl() + path), m_content(std::move(content)), m_state(std::make_shared<State>())
{
    server.route("GET", path, [state = m_state, content = m_content](const RecordedRequest& request) {
        const std::string range = request.header("range").value_or("");
        RangeRouteFaults faults;
        bool corrupt = false;
        {
            std::lock_guard lock(state->mutex);
            state->ranges.push_back(range);
            faults = state->faults;
            // With statusTimes 2, the first two requests get the status and the third is served
            // normally; 0 never runs out.
            if (faults.status != 0 && (faults.statusTimes == 0 || state->statusAnswers < faults.statusTimes)) {
                ++state->statusAnswers;
                return CannedResponse{faults.status, {}, "", "text/plain", true};
            }
            corrupt = state->corruptAnswers < faults.corruptTimes;
            if (corrupt)
                ++state->corruptAnswers;
        }
        std::size_t start = 0;
        std::size_t end = content.size(); // exclusive
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        if (!range.empty() && !faults.ignoreRange) {
            const std::size_t dash = range.find('-');
            // Skips the six characters of "bytes=". "bytes=65536-131071" gives start 65536 and
            // exclusive end 131072; "bytes=100-" runs to the end of the content.
            start = std::stoull(range.substr(6, dash - 6));
            if (dash + 1 < range.size())
                end = std::min<std::size_t>(std::stoull(range.substr(dash + 1)) + 1, content.size());
            if (start >= content.size())
                return CannedResponse{416, {}, "", "text/plain", true};
            status = 206;
            headers.push_back({"content-range", "bytes " + std::to_string(start) + "-" + std::to_string(end - 1) + "/" +
                                                    std::to_string(content.size())});
        }
        // Sleeps after the lock is released, so that ranges() and other requests are not held up.
        if (faults.slowFrom >= 0 && static_cast<std::int64_t>(start) >= faults.slowFrom)
            std::this_thread::sleep_for(faults.delay);
        std::string body = content.substr(start, end - start);
        // Only the body shrinks; the content-range header still names the full range.
        if (faults.cutTo >= 0 && static_cast<std::int64_t>(body.size()) > faults.cutTo)
            body.resize(static_cast<std::size_t>(faults.cutTo));
        if (corrupt && !body.empty())
            body[body.size() / 2] ^= 0x5a;
        return CannedResponse{status, headers, body, "application/octet-stream", true};
    });
}

std::vector<std::string> RangeRoute::ranges() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->ranges;
}

} // namespace cvn::test
