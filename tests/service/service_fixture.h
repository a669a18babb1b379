#pragma once
// A real service on a loopback port, in this process, over the demo data, with a
// manual clock; and a client that trusts its CA. Every test starts from a copy of one
// data folder seeded at the start of the test program (hashing the demo passwords is
// the slow part), and its clock starts at the moment of that seeding.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "manual_clock.h"
#include "service/launcher_service.h"
#include "support/temp_dir.h"
#include "test_client.h"

namespace cvn::test {

inline constexpr const char* kDemoPassword = "play-demo-1";

// Signs a demo account in (sealed) through client and answers the session; fails the
// test when it cannot.
TestSession signInAs(const TestClient& client, const std::string& email, const std::string& device = "test-device");

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stops the service and starts it again on the same data folder (a new port).
    void restartService();

    TestSession signIn(const std::string& email, const std::string& device = "test-device")
    {
        return signInAs(client(), email, device);
    }

    HttpResult call(const TestSession& session, const std::string& method, const std::string& path,
                    const std::string& body = "", const SignedCallOptions& options = {})
    {
        return client().signedCall(session, method, path, clock.unixSeconds(), body, options);
    }

    // Runs the admin command in this process on the service's store, with input as its
    // standard input; output receives what it printed (standard output, then error).
    int admin(std::vector<std::string> arguments, const std::string& input = "", std::string* output = nullptr);

    // The build id the catalogue names for game (the demo publishes a build of each).
    std::string currentBuildOf(const std::string& game);

    const TestClient& client() const { return *m_client; }
    std::filesystem::path dataDir() const { return m_dir.path() / "data"; }

    ServiceTest();

    ManualServiceClock clock;
    service::ServiceEndpoints endpoints;

private:
    void start();

    TempDir m_dir;
    std::unique_ptr<service::LauncherService> m_service;
    std::unique_ptr<TestClient> m_client;
};

} // namespace cvn::test
