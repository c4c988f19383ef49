// Events: ordered listeners added and removed by identity, and what happens
// when the list changes while it is being invoked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

using Lines = std::vector<std::string>;

// Each call becomes one line of text in a log shared with the other listeners, so a single
// comparison of the log checks who ran, in what order and with which argument. The log pointer is
// borrowed: the vector has to outlive the listener.
struct Listener {
    Lines* log;
    std::string name;
    void OnHit(int v) { log->push_back(name + ".OnHit " + std::to_string(v)); }
    void OnOther(int v) { log->push_back(name + ".OnOther " + std::to_string(v)); }
};

// The log is declared before a and b because they take its address. Members are destroyed in
// reverse order, so the event goes before the listeners it points at, and they go before the log.
class Events : public ::testing::Test {
protected:
    Lines log;
    Listener a{&log, "a"}, b{&log, "b"};
    Event<int> event;
};

TEST_F(Events, ListenersRunInTheOrderTheyWereAdded) {
    event.AddListener(&b, &Listener::OnHit);
    event.AddListener([&](int v) { log.push_back("token " + std::to_string(v)); });
    event.AddListener(&a, &Listener::OnOther);
    event.Invoke(7);
    EXPECT_EQ(log, (Lines{"b.OnHit 7", "token 7", "a.OnOther 7"}));
    EXPECT_EQ(event.ListenerCount(), 3u);
}

TEST_F(Events, TwoArgumentsAndReferencesArePassedThrough) {
    Event<const std::string&, float> named;
    std::string got;
    float value = 0;
    named.AddListener([&](const std::string& s, float f) {
        got = s;
        value = f;
    });
    // The literal becomes a temporary string that dies when this statement ends, so the listener
    // copies the text into got instead of keeping the reference.
    named.Invoke("Wood", 2.5f);
    EXPECT_EQ(got, "Wood");
    EXPECT_EQ(value, 2.5f);

    Event<> bare;
    int calls = 0;
    bare.AddListener([&] { ++calls; });
    bare.Invoke();
    EXPECT_EQ(calls, 1);
}

TEST_F(Events, RemovalTakesOutExactlyTheListenerItNames) {
    event.AddListener(&a, &Listener::OnHit);
    event.AddListener(&b, &Listener::OnHit);
    event.AddListener(&a, &Listener::OnOther);
    const ListenerToken t1 = event.AddListener([&](int) { log.push_back("t1"); });
    const ListenerToken t2 = event.AddListener([&](int) { log.push_back("t2"); });
    EXPECT_NE(t1, t2);

    event.RemoveListener(&a, &Listener::OnHit); // same object, other function stays
    event.RemoveListener(t1);
    event.RemoveListener(&b, &Listener::OnOther); // never added: nothing happens
    // A token that no AddListener call here returned is treated like the pair on the line above:
    // the list stays as it is.
    event.RemoveListener(ListenerToken{12345});
    event.Invoke(1);
    EXPECT_EQ(log, (Lines{"b.OnHit 1", "a.OnOther 1", "t2"}));
    // Five listeners were added and two of the four removals matched, which leaves three, still in
    // the order they were added.
    EXPECT_EQ(event.ListenerCount(), 3u);

    log.clear();
    event.RemoveAllListeners();
    event.Invoke(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST_F(Events, ListenerAddedTwiceIsRemovedOneAtATime) {
    event.AddListener(&a, &Listener::OnHit);
    // The same object and function make a second entry instead of being merged with the first, so
    // the one removal below leaves one call.
    event.AddListener(&a, &Listener::OnHit);
    event.RemoveListener(&a, &Listener::OnHit);
    event.Invoke(3);
    EXPECT_EQ(log, (Lines{"a.OnHit 3"}));
}

TEST_F(Events, ListenerRemovedDuringInvokeIsNotCalled) {
    // Captured by reference because the token is known only after the first listener has been
    // added. It is set before Invoke, so the lambda reads the real token when it runs.
    ListenerToken later = 0;
    event.AddListener([&](int) {
        log.push_back("first");
        event.RemoveListener(later);
        event.RemoveListener(&b, &Listener::OnHit);
    });
    later = event.AddListener([&](int) { log.push_back("later"); });
    event.AddListener(&b, &Listener::OnHit);
    event.AddListener(&a, &Listener::OnHit);
    event.Invoke(1);
    EXPECT_EQ(log, (Lines{"first", "a.OnHit 1"}));
    EXPECT_EQ(event.ListenerCount(), 2u);
}

TEST_F(Events, ListenerRemovingItselfRunsOnceAndTheRestStillRun) {
    ListenerToken self = 0;
    self = event.AddListener([&](int v) {
        log.push_back("once " + std::to_string(v));
        event.RemoveListener(self);
    });
    event.AddListener(&a, &Listener::OnHit);
    event.Invoke(1);
    event.Invoke(2);
    EXPECT_EQ(log, (Lines{"once 1", "a.OnHit 1", "a.OnHit 2"}));
}

TEST_F(Events, ListenerRemovingAnEarlierOneAffectsOnlyLaterInvokes) {
    event.AddListener(&a, &Listener::OnHit);
    // By the time this runs, a has already been called, so invoke 1 still logs it. In invoke 2 the
    // removal finds nothing left to remove.
    event.AddListener([&](int) { event.RemoveListener(&a, &Listener::OnHit); });
    event.Invoke(1);
    event.Invoke(2);
    EXPECT_EQ(log, (Lines{"a.OnHit 1"}));
}

TEST_F(Events, ListenerAddedDuringInvokeWaitsForTheNextInvoke) {
    bool added = false;
    event.AddListener([&](int) {
        // Limits the additions to the first invoke. The second one then walks 18 listeners: this
        // one, which logs nothing, a once and b sixteen times, which gives the 17 lines expected
        // below.
        if (added) return;
        added = true;
        // Enough additions to make the list grow while it is walked.
        for (int i = 0; i < 16; ++i)
            event.AddListener(&b, &Listener::OnHit);
    });
    event.AddListener(&a, &Listener::OnHit);
    event.Invoke(1);
    EXPECT_EQ(log, (Lines{"a.OnHit 1"}));
    log.clear();
    event.Invoke(2);
    EXPECT_EQ(log.size(), 17u);
    EXPECT_EQ(log.front(), "a.OnHit 2");
    EXPECT_EQ(log.back(), "b.OnHit 2");
}

TEST_F(Events, RemoveAllDuringInvokeStopsTheRest) {
    // The list is emptied while its first entry is still running, that entry included, so a is
    // dropped before its turn comes.
    event.AddListener([&](int) { event.RemoveAllListeners(); });
    event.AddListener(&a, &Listener::OnHit);
    event.Invoke(1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(event.ListenerCount(), 0u);
}

TEST_F(Events, NestedInvokeSeesRemovalsMadeInsideIt) {
    ListenerToken second = 0;
    event.AddListener([&](int v) {
        log.push_back("1:" + std::to_string(v));
        // Only the value 0 nests. The inner invoke passes 1, which ends the recursion.
        if (v == 0) event.Invoke(1);
    });
    second = event.AddListener([&](int v) {
        log.push_back("2:" + std::to_string(v));
        event.RemoveListener(second);
    });
    event.Invoke(0);
    // The inner invoke runs both; the outer one then skips the removed second.
    EXPECT_EQ(log, (Lines{"1:0", "1:1", "2:1"}));
    log.clear();
    event.Invoke(5);
    EXPECT_EQ(log, (Lines{"1:5"}));
}

TEST_F(Events, MovedEventKeepsItsListeners) {
    event.AddListener(&a, &Listener::OnHit);
    Event<int> moved(std::move(event));
    moved.Invoke(4);
    EXPECT_EQ(log, (Lines{"a.OnHit 4"}));
}

// Adds up numbers instead of logging text, because growing a string or a vector would itself
// allocate and spoil the count in the test below.
struct Counter {
    int hits = 0;
    void Hit(int v) { hits += v; }
};

TEST(EventAllocation, InvokeAllocatesNothing) {
    Event<int> event;
    Counter counters[5];
    int tokenHits = 0;
    for (Counter& c : counters)
        event.AddListener(&c, &Counter::Hit);
    for (int i = 0; i < 5; ++i)
        event.AddListener([&tokenHits](int v) { tokenHits += v; });
    // Removing during an invoke, and the clean-up after it, must not allocate either.
    ListenerToken once = 0;
    // Removes itself in the first of the hundred invokes, so the clean-up after a removal falls
    // inside the counted stretch.
    once = event.AddListener([&](int) { event.RemoveListener(once); });

    std::size_t allocations = 0;
    {
        // Adding listeners may allocate, so all of it is done before the counter starts. The
        // result is copied out inside the block and checked after it, which keeps the test
        // framework's own work out of the count.
        AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            event.Invoke(1);
        event.RemoveListener(&counters[0], &Counter::Hit);
        event.Invoke(1);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(counters[0].hits, 100);
    EXPECT_EQ(counters[1].hits, 101);
    // 5 counters, 5 token listeners and the one that removes itself make 11; that last one and
    // counters[0] are gone, which leaves 9. counters[0] missed only the 101st invoke.
    EXPECT_EQ(event.ListenerCount(), 9u);
    EXPECT_EQ(tokenHits, 5 * 101);
}

} // namespace
} // namespace th::test
