/*
 * Turns the launcher's play actions into signed POSTs and their bodies into typed answers. The
 * public methods all go through post(), which wraps the request in a callable and hands it to the
 * session caller; that supplies the token and keys and may run the callable again after a renewal.
 * Since the session caller passes back only an optional text, the error code and build id of a
 * refusal travel beside it in a shared Refusal.
 */
#include "launch/play_requests.h"

#include "core/json.h"
#include "net/api_client.h"
#include "net/api_path.h"

#include <memory>

namespace cvn {
namespace {

// Owned jointly by post() and the coroutine of each attempt. A repeated attempt overwrites both
// fields, so they describe the last one.
struct Refusal {
    std::optional<std::string> errorCode;
    std::optional<std::string> buildId;
};

// One signed POST that notes the refusal's code as soon as its own answer is in, so
// another request on the same client cannot replace it first.
QCoro::Task<std::optional<std::string>> postNoting(ApiClient& api, std::string path, std::string body,
                                                   std::string accessToken, std::string signingKey,
                                                   std::string encryptionKey, std::shared_ptr<Refusal> refusal)
{
    auto calling = api.callSigned("POST", path, accessToken, signingKey, encryptionKey, body);
    std::optional<std::string> answer = co_await calling;
    refusal->errorCode = api.lastErrorCode();
    refusal->buildId = api.lastBuildId();
    co_return answer;
}

} // namespace

PlayRequests::PlayRequests(ApiClient& api, SessionCaller withSession) : m_api(api), m_withSession(std::move(withSession))
{
}

QCoro::Task<PlayRequests::Reply> PlayRequests::post(std::string path, std::string body)
{
    auto refusal = std::make_shared<Refusal>();
    ApiClient& api = m_api;
    // path and body are captured as copies and copied again for each run, because the callable may
    // run twice and postNoting() keeps its parameters across its own await.
    SignedCall call = [&api, path, body, refusal](const std::string& accessToken, const std::string& signingKey,
                                                  const std::string& encryptionKey) {
        return postNoting(api, path, body, accessToken, signingKey, encryptionKey, refusal);
    };
    auto calling = m_withSession(std::move(call));
    std::optional<std::string> answer = co_await calling;
    // Read only after the whole session call has ended, when a repeat has already replaced the
    // first attempt's values. If no request ran, both fields are still empty.
    co_return Reply{std::move(answer), refusal->errorCode, refusal->buildId};
}

QCoro::Task<std::optional<SessionAnswer>> PlayRequests::requestSession(std::string gameId, std::string buildId)
{
    const Json body = {{"buildId", buildId}, {"queue", 1}};
    auto posting = post(gameApiPath(gameId, "/session"), dumpCompact(body));
    const Reply reply = co_await posting;
    if (!reply.body) {
        // Without a body, the error code alone tells a refusal from a plain failure. For example,
        // "update_required" goes back as a SessionAnswer with the wanted build and no token.
        if (!reply.errorCode)
            co_return std::nullopt;
        SessionAnswer refused;
        refused.errorCode = reply.errorCode;
        refused.serverBuildId = reply.buildId;
        co_return refused;
    }
    co_return parseSessionAnswer(*reply.body);
}

QCoro::Task<std::optional<QueuePoll>> PlayRequests::pollQueue(std::string gameId)
{
    auto posting = post(gameApiPath(gameId, "/queue"), {});
    const Reply reply = co_await posting;
    if (!reply.body)
        co_return std::nullopt;
    co_return parseQueuePoll(*reply.body);
}

QCoro::Task<void> PlayRequests::leaveQueue(std::string gameId)
{
    auto posting = post(gameApiPath(gameId, "/queue/leave"), {});
    // The Reply is dropped, but awaiting it still holds the caller until the request has ended.
    co_await posting;
}

QCoro::Task<void> PlayRequests::reportPlayed(std::string gameId)
{
    auto posting = post(gameApiPath(gameId, "/played"), {});
    co_await posting;
}

} // namespace cvn
