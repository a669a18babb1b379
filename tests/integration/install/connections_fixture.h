#pragma once
// A download run's request layer on this thread against a fault-injecting server,
// with the manual clock for its time limits, and fetches collected as tasks.

#include "core/manual_clock.h"
#include "install/download_connections.h"
#include "support/faulty_file_server.h"
#include "support/task_runner.h"

#include <algorithm>
#include <coroutine>
#include <functional>
#include <vector>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace cvn::test {

// Holds a writer until the test opens it: `co_await gate.passage();`
class Gate {
public:
    // QCoro's tasks take what they await by value: the awaiter only points here.
    class Passage {
    public:
        explicit Passage(Gate& gate) : m_gate(gate) {}
        bool await_ready() const noexcept { return m_gate.m_open; }
        void await_suspend(std::coroutine_handle<> waiting) { m_gate.m_waiting = waiting; }
        void await_resume() const noexcept {}

    private:
        Gate& m_gate;
    };

    Passage passage() { return Passage(*this); }
    void open()
    {
        m_open = true;
        if (std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }
    bool holding() const { return static_cast<bool>(m_waiting); }

private:
    bool m_open = false;
    std::coroutine_handle<> m_waiting;
};

// What one fetch received.
struct Received {
    std::string body;
    std::size_t pieces = 0;
};

class ConnectionsTest : public ::testing::Test {
protected:
    explicit ConnectionsTest(ConnectionTunables tunables = {}, std::shared_ptr<const DownloadRateLimit> limit = {})
        : m_connections(std::make_unique<DownloadConnections>(trust(), m_stop, tunables, std::move(limit)))
    {
    }

    HttpClientOptions trust() const
    {
        HttpClientOptions options;
        options.caFile = m_server.caFile().string();
        return options;
    }

    // Starts a fetch of path that accepts the statuses 200 and 206 and appends
    // what arrives to received; a gate, when given, holds every piece.
    std::shared_ptr<TaskOutcome<int>> fetch(const std::string& path, std::optional<std::string> range,
                                            std::shared_ptr<Received> received, Gate* gate = nullptr)
    {
        auto onResponse = [](const HttpHead& head) { return head.status == 200 || head.status == 206; };
        auto onData = [received, gate](std::string_view piece) -> QCoro::Task<> {
            ++received->pieces;
            received->body += piece;
            if (gate)
                co_await gate->passage();
        };
        auto outcome = startTask(m_connections->fetch(m_server.url(path), std::move(range), onResponse, onData));
        m_fetches.push_back(outcome);
        return outcome;
    }

    // No fetch may outlive the layer: stop the run and let held answers go.
    void TearDown() override
    {
        m_stop.abort();
        m_server.release();
        pumpUntil([this] {
            return std::all_of(m_fetches.begin(), m_fetches.end(), [](const auto& fetch) { return fetch->done; });
        });
    }

    // Waits (real time) for what the server and the client do on their own.
    static void waitFor(const std::function<bool()>& condition)
    {
        ASSERT_TRUE(pumpUntil(condition)) << "timed out";
    }

    ManualClock m_clock;
    ScopedClock m_scoped{m_clock};
    FaultyFileServer m_server;
    AbortSignal m_stop;
    std::unique_ptr<DownloadConnections> m_connections;
    std::vector<std::shared_ptr<TaskOutcome<int>>> m_fetches;
};

} // namespace cvn::test
