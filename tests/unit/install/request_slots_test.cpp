/*
 * Checks a limit on simultaneous requests: five coroutines compete for two slots, and the ones
 * that find none free wait in line. Destroying a Slot frees it at once, but the next waiter
 * resumes from the event loop, so the test pumps events before it looks at who has started.
 */
#include "install/request_slots.h"

#include "support/event_loop.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace cvn {
namespace {

// Each request takes a slot and keeps it in `held` until the test lets it go.
struct Requests {
    std::vector<std::pair<int, RequestSlots::Slot>> held;
    std::vector<int> started;

    QCoro::Task<> request(RequestSlots& limit, int id)
    {
        auto acquiring = limit.acquire();
        RequestSlots::Slot slot = co_await acquiring;
        started.push_back(id);
        // Moving the slot into the list keeps it taken after the coroutine has ended.
        held.emplace_back(id, std::move(slot));
    }

    void finish(int id)
    {
        // Erasing the entry destroys its Slot, and that is what releases it.
        std::erase_if(held, [id](const auto& entry) { return entry.first == id; });
    }
};

TEST(RequestSlots, RunsAtMostTheLimitAndHandsFreedSlotsOnInOrder)
{
    RequestSlots limit(2);
    Requests requests;
    for (int id = 1; id <= 5; ++id)
        (void)requests.request(limit, id); // each holds its slot in `requests`
    test::pumpEvents();
    EXPECT_EQ(requests.started, (std::vector<int>{1, 2}));
    EXPECT_EQ(limit.inUse(), 2u);
    EXPECT_EQ(limit.waiting(), 3u);

    requests.finish(2);
    EXPECT_EQ(requests.started.size(), 2u) << "a waiter is resumed from the event loop";
    test::pumpEvents();
    EXPECT_EQ(requests.started, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(limit.inUse(), 2u);

    // Two slots are freed before the loop runs, so 4 and 5 are both resumed in one pump, still in
    // order.
    requests.finish(1);
    requests.finish(3);
    test::pumpEvents();
    EXPECT_EQ(requests.started, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(limit.waiting(), 0u);

    requests.finish(4);
    requests.finish(5);
    EXPECT_EQ(limit.inUse(), 0u);
}

} // namespace
} // namespace cvn
