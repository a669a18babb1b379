/*
 * Runs the controller's connectivity watch on the manual clock against a scripted resolver, and
 * checks when it probes, which toasts it shows and when it resumes a download. SetUp starts the
 * watch, so advancing the clock by 5 s fires one probe, which takes one answer from the script.
 * Only a change between online and offline should have visible effects. The last test leaves the
 * controller out and asks the system's resolver.
 */
#include "controller_fixture.h"

#include "app/host_resolver.h"

#include "support/event_loop.h"

using namespace std::chrono_literals;

namespace cvn {
namespace {

// Answers each probe from a script: true = the host resolved.
class ScriptedResolver final : public HostResolver {
public:
    std::deque<bool> answers;
    std::vector<std::string> hosts;
    std::vector<std::chrono::milliseconds> limits;

    QCoro::Task<bool> resolves(std::string host, std::chrono::milliseconds timeout) override
    {
        hosts.push_back(host);
        limits.push_back(timeout);
        // An exhausted script counts as online, so tests that care only about timing can leave it
        // empty.
        bool answer = answers.empty() ? true : answers.front();
        if (!answers.empty())
            answers.pop_front();
        co_return answer;
    }
};

class ConnectivityTest : public test::ControllerTest {
protected:
    void SetUp() override
    {
        controller->services.resumeInterruptedDownload = [this] { ++resumes; };
        controller->startConnectivityWatch(resolver, "probe.example");
    }

    std::vector<std::string> toastTitles() const
    {
        std::vector<std::string> titles;
        for (const Toast& t : toasts)
            titles.push_back(t.title);
        return titles;
    }

    ScriptedResolver resolver;
    int resumes = 0;
};

TEST_F(ConnectivityTest, ProbesEvery5SecondsWithA3SecondLimitStartingAfter5Seconds)
{
    clock.advance(4999ms);
    EXPECT_TRUE(resolver.hosts.empty());
    // Brings the clock to 15 s exactly: probes at 5, 10 and 15 s.
    clock.advance(10001ms);
    EXPECT_EQ(resolver.hosts, (std::vector<std::string>(3, "probe.example")));
    EXPECT_EQ(resolver.limits.front(), 3s);
    controller->startConnectivityWatch(resolver, "other.example");
    clock.advance(5s);
    EXPECT_EQ(resolver.hosts.size(), 4u) << "a second start does not add a timer";
}

TEST_F(ConnectivityTest, OneBannerPerLossThenOneRestoredToast)
{
    // Probes at 5 to 30 s: lost at 5, still lost at 10 and 15 without a new banner, restored at
    // 20, silent at 25, lost again at 30.
    resolver.answers = {false, false, false, true, true, false};
    clock.advance(30s);
    ASSERT_EQ(toastTitles(), (std::vector<std::string>{"Connection lost", "Connection restored", "Connection lost"}));
    const Toast& banner = toasts[0];
    EXPECT_EQ(banner.kind, "offline");
    EXPECT_EQ(banner.message, "You're offline. Reconnecting automatically when the network returns…");
    EXPECT_TRUE(banner.sticky);
    EXPECT_FALSE(banner.dismissible);
    EXPECT_EQ(banner.key, "offline");
    EXPECT_EQ(toasts[1].kind, "success");
    EXPECT_EQ(toasts[1].message, "You're back online.");
    EXPECT_EQ(dismissed, (std::vector<std::string>{"offline"})) << "the banner goes when the network returns";
}

TEST_F(ConnectivityTest, StartingOnlineShowsNothing)
{
    resolver.answers = {true, true, true};
    clock.advance(15s);
    EXPECT_TRUE(toasts.empty());
    EXPECT_TRUE(controller->online);
}

TEST_F(ConnectivityTest, InterruptedDownloadResumesOnReconnectOnlyWhileSignedIn)
{
    // The first loss and return, at 5 and 10 s, happen signed out and resume nothing; the second
    // pair, at 15 and 20 s, resumes once.
    resolver.answers = {false, true, false, true};
    clock.advance(10s);
    EXPECT_EQ(resumes, 0) << "signed out";
    signIn();
    clock.advance(10s);
    EXPECT_EQ(resumes, 1);
}

TEST_F(ConnectivityTest, TheCheckDoesNotNotifyTheController)
{
    int notified = 0;
    controller->addListener([&] { ++notified; });
    // One loss and one return, so both kinds of change are covered; the toasts travel through the
    // hooks, not the listeners.
    resolver.answers = {false, true};
    clock.advance(10s);
    EXPECT_EQ(notified, 0);
}

TEST(SystemHostResolver, LoopbackNameResolvesAndAnInvalidNameDoesNot)
{
    SystemHostResolver resolver;
    EXPECT_TRUE(test::await(resolver.resolves("localhost", 3s)));
    // The .invalid domain is reserved and never resolves, so the answer does not depend on the
    // network.
    EXPECT_FALSE(test::await(resolver.resolves("no-such-host.invalid", 3s)));
}

} // namespace
} // namespace cvn
