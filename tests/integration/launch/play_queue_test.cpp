// The queue of a full game: entering, the 5 s polls on the manual clock with one in
// flight at a time, admission (which presses Play), "gone", and leaving.
#include "play_fixture.h"

#include "support/event_loop.h"
#include "support/task_runner.h"

namespace cvn::test {
namespace {

// Installs the game without a client record, so a granted session launches at once and no manifest
// is needed.
class PlayQueueTest : public PlayFixture {
protected:
    PlayQueueTest() { installFiles(); }

    const QueueState* state() const
    {
        // The pointer refers into the controller's map and dies with the entry, so tests call
        // state() again after each step instead of keeping it.
        const auto found = controller->queueStates.find(kGameId);
        return found == controller->queueStates.end() ? nullptr : &found->second;
    }

    // One 5 s tick, then the loop runs until the polls answered so far are applied.
    void tick(std::size_t pollsExpected)
    {
        // pollsExpected is the total since the test began, not the number for this tick. Waiting
        // for no poll in flight means the answer was applied, and waiting for no running play
        // covers the Play that an admission presses.
        clock.advance(Millis(5000));
        ASSERT_TRUE(pumpUntil([&] {
            return requests("/queue") == pollsExpected && controller->queuePollsInFlight.empty() &&
                   wiring->playsRunning() == 0;
        }));
    }

    QCoro::Task<bool> leftQueue()
    {
        co_await wiring->leaveQueue(kGameId);
        co_return true;
    }

    // The next tick's poll gets its answer only when the test releases it.
    void holdNextPoll(const std::string& answer)
    {
        // Replaces the queue route with one that stops partway through its body until
        // server.release(). The wait below expects a total of one request, so this works only for
        // a test's first poll.
        server.stallMidBody("POST", "/v1/me/games/nh/queue", sealed(answer), 5);
        clock.advance(Millis(5000));
        ASSERT_TRUE(pumpUntil([&] { return requests("/queue") == 1; }));
    }

    // Enters the queue at position 10 of 12.
    void enterQueue()
    {
        scriptSessions({queuePlace(10, 12, 40)});
        play();
        ASSERT_TRUE(state());
    }
};

TEST_F(PlayQueueTest, SessionAnswersDecideBetweenLaunchQueueAndRefusal)
{
    struct Case {
        const char* name;
        CannedResponse answer;
        bool launched;
        bool queued;
        std::string toast;
    };
    // A token wins when a queue place comes with it. The queue row stands last because the loop
    // does not clear the queue state it leaves behind.
    const Case cases[] = {
        {"token and queue together", sealed(R"({"token":"t1","profile":null,"queue":{"position":1,"total":1}})"),
         true, false, ""},
        {"neither token nor queue", sealed(R"({"token":null,"profile":null})"), false, false,
         "Cannot launch / Couldn't start a game session."},
        {"queue place", queuePlace(10, 12, 40), false, true, ""},
    };
    for (const Case& c : cases) {
        // All rows share one fixture, so the marks of an earlier launch or toast must go before
        // the next row is judged.
        controller->games[0].lastPlayed.reset();
        toasts.clear();
        scriptSessions({c.answer});
        play();
        EXPECT_EQ(controller->games[0].lastPlayed == "Just now", c.launched) << c.name;
        EXPECT_EQ(state() != nullptr, c.queued) << c.name;
        EXPECT_EQ(controller->queueTimers.contains(kGameId), c.queued) << c.name;
        EXPECT_EQ(lastToast(), c.toast) << c.name;
    }
}

TEST_F(PlayQueueTest, WaitingPlaceMovesTheBar)
{
    enterQueue();
    EXPECT_EQ(state()->firstPosition, 10);
    // The bar counts from the place where the player entered: (10 - 10 + 1) / 10 = 0.1 here, and
    // (10 - 3 + 1) / 10 = 0.8 once position 3 is reached.
    EXPECT_DOUBLE_EQ(queueProgress(*state()), 0.1);
    scriptQueuePolls({sealed(R"({"state":"waiting","position":3,"total":10,"waitMin":12})")});
    tick(1);
    ASSERT_TRUE(state());
    EXPECT_EQ(state()->position, 3);
    EXPECT_EQ(state()->minutesLeft, 12);
    EXPECT_DOUBLE_EQ(queueProgress(*state()), 0.8);
}

TEST_F(PlayQueueTest, OnlyOnePollIsInFlight)
{
    enterQueue();
    holdNextPoll(R"({"state":"waiting","position":9,"total":10,"waitMin":30})");
    clock.advance(Millis(5000)); // the second tick finds the first poll waiting
    pumpEvents();
    EXPECT_EQ(requests("/queue"), 1u);
    server.release();
    ASSERT_TRUE(pumpUntil([&] { return controller->queuePollsInFlight.empty(); }));
    EXPECT_EQ(state()->position, 9);
}

TEST_F(PlayQueueTest, AnswerForAStateThatWasReplacedIsDropped)
{
    enterQueue();
    holdNextPoll(R"({"state":"admitted","position":null,"total":10,"waitMin":null})");
    // Leaves while the poll is still held, so its "admitted" belongs to a state that no longer
    // exists when it arrives.
    runTask(leftQueue());
    scriptSessions({queuePlace(4, 5, 10)});
    play(); // queued again: a new state
    server.release();
    ASSERT_TRUE(pumpUntil([&] { return controller->queuePollsInFlight.empty(); }));
    ASSERT_TRUE(state());
    EXPECT_FALSE(state()->admitted);
    EXPECT_EQ(state()->firstPosition, 4);
    // The two requests are the two calls to play(); a third would mean that the late answer had
    // pressed Play.
    EXPECT_EQ(requests("/session"), 2u); // the late "admitted" pressed nothing
    EXPECT_EQ(requests("/queue/leave"), 1u);
}

TEST_F(PlayQueueTest, AdmissionThatMeetsAnUpdateEntersTheUpdatePath)
{
    enterQueue();
    // Set after entering, so the Play pressed by the admission is the one that gets this refusal.
    // No manifest route exists, so the update path ends after its one request.
    scriptSessions({updateRequired()});
    scriptQueuePolls({sealed(R"({"state":"admitted","position":null,"total":10,"waitMin":null})")});
    tick(1);
    EXPECT_EQ(requests("/session"), 2u);
    EXPECT_EQ(requests("/manifest"), 1u); // the update path asked for the manifest
    EXPECT_FALSE(state());
    EXPECT_FALSE(controller->queueTimers.contains(kGameId));
}

TEST_F(PlayQueueTest, AdmissionStartsTheGame)
{
    enterQueue();
    scriptSessions({grant("t1")});
    scriptQueuePolls({sealed(R"({"state":"admitted","position":null,"total":10,"waitMin":null})")});
    tick(1);
    EXPECT_EQ(controller->games[0].lastPlayed, "Just now");
    EXPECT_FALSE(state());
}

TEST_F(PlayQueueTest, GoneEndsTheQueueWithAMessage)
{
    enterQueue();
    scriptQueuePolls({sealed(R"({"state":"gone"})")});
    tick(1);
    EXPECT_FALSE(state());
    EXPECT_FALSE(controller->queueTimers.contains(kGameId));
    EXPECT_EQ(lastToast(), "Removed from the queue / The launcher lost contact with the server. Press Play to join "
                           "again.");
    // Four tick lengths pass; a timer that was still alive would have polled again and raised the
    // count above 1.
    clock.advance(Millis(20000));
    pumpEvents();
    EXPECT_EQ(requests("/queue"), 1u);
}

TEST_F(PlayQueueTest, FailedPollChangesNothingAndTheNextTickPollsAgain)
{
    enterQueue();
    // Two kinds of failure: an error status, then a well-sealed answer that lacks the "state"
    // field. Position 10 must survive both before the third poll moves it to 4.
    scriptQueuePolls({CannedResponse{500, {}, "{}"}, sealed(R"({"stat":"waiting"})"),
                      sealed(R"({"state":"waiting","position":4,"total":10,"waitMin":5})")});
    tick(1);
    tick(2);
    EXPECT_EQ(state()->position, 10);
    tick(3);
    EXPECT_EQ(state()->position, 4);
}

TEST_F(PlayQueueTest, LeavingWithoutQueueStateSendsNothing)
{
    // No queue was entered, so the leave call has to end without a request.
    runTask(leftQueue());
    EXPECT_EQ(requests("/queue/leave"), 0u);
}

TEST_F(PlayQueueTest, SignOutForgetsEveryQueue)
{
    enterQueue();
    // The timer must go along with the state, or it would keep ticking for a signed-out player.
    controller->signOut();
    EXPECT_TRUE(controller->queueStates.empty());
    EXPECT_TRUE(controller->queueTimers.empty());
}

} // namespace
} // namespace cvn::test
