#pragma once
// A RangeFetcher on one HttpClient of the transfer thread: connections are kept for
// later requests, at most a few per host; requests beyond that wait inside the
// client for a free connection, so the open limit leaves room for that wait.

#include "install/range_fetcher.h"
#include "install/stop_request.h"
#include "net/http_client.h"

namespace cvn {

class HttpRangeFetcher final : public RangeFetcher {
public:
    HttpRangeFetcher(HttpClientOptions options, const StopRequest& stop);

    QCoro::Task<int> fetch(std::string url, std::optional<std::string> range, OnResponse onResponse,
                           OnData onData) override;
    void closeConnections() override;

private:
    HttpClient m_client;
    const StopRequest& m_stop;
};

} // namespace cvn
