// Actions: one listener value added to many events and removed from all of
// them by the same value, as the resource manager does with every count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "support/CountingAllocator.h"

namespace th::test {
namespace {

using Lines = std::vector<std::string>;

Lines& Heard() {
    static Lines lines;
    return lines;
}

void OnCount(int now, int) {
    Heard().push_back("free " + std::to_string(now));
}
void OnCountToo(int now, int) {
    Heard().push_back("other " + std::to_string(now));
}

struct Counter {
    std::string name;
    void OnCount(int now, int) { Heard().push_back(name + " " + std::to_string(now)); }
    void OnOther(int now, int) { Heard().push_back(name + ".other " + std::to_string(now)); }
};

using Action = EventAction<int, int>;

class EventActions : public ::testing::Test {
protected:
    EventActions() { Heard().clear(); }
    void InvokeAll(int v) {
        for (auto& e : counts)
            e.Invoke(v, v);
    }
    Event<int, int> counts[3];
    Counter a{"a"}, b{"b"};
};

// Each kind of action is one identity: equal values find each other,
// anything else does not.
TEST_F(EventActions, IdentityOfEachKind) {
    const Action wrapped = Action::Wrap([](int, int) {});
    const Action copy = wrapped;
    struct Case {
        Action x, y;
        bool equal;
    };
    const Case cases[] = {
        {Action(&OnCount), Action(&OnCount), true},
        {Action(&OnCount), Action(&OnCountToo), false},
        {Action(&a, &Counter::OnCount), Action(&a, &Counter::OnCount), true},
        {Action(&a, &Counter::OnCount), Action(&b, &Counter::OnCount), false},
        {Action(&a, &Counter::OnCount), Action(&a, &Counter::OnOther), false},
        {wrapped, copy, true},
        {wrapped, Action::Wrap([](int, int) {}), false},
        {Action(&OnCount), wrapped, false},
        {Action(), Action(), true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].x == cases[i].y, cases[i].equal) << "case " << i;
    EXPECT_FALSE(Action());
    EXPECT_TRUE(copy);
}

TEST_F(EventActions, OneActionAddedToManyEventsIsRemovedFromAll) {
    int wrappedHeard = 0;
    const Action free(&OnCount);
    const Action member(&a, &Counter::OnCount);
    const Action wrapped = Action::Wrap([&wrappedHeard](int now, int) { wrappedHeard += now; });
    for (auto& e : counts) {
        e.AddListener(free);
        e.AddListener(member);
        e.AddListener(wrapped);
        e.AddListener(&b, &Counter::OnCount); // the older form, same identity
    }
    counts[1].AddListener(&OnCount); // a function pointer is an action too
    InvokeAll(7);
    EXPECT_EQ(Heard(), (Lines{"free 7", "a 7", "b 7", "free 7", "a 7", "b 7", "free 7", "free 7", "a 7", "b 7"}));
    EXPECT_EQ(wrappedHeard, 21);

    Heard().clear();
    for (auto& e : counts) {
        e.RemoveListener(free);
        e.RemoveListener(Action(wrapped)); // a copy names the same listener
        e.RemoveListener(Action(&b, &Counter::OnCount));
    }
    InvokeAll(2);
    // Added twice to one event, it is removed once per call.
    EXPECT_EQ(Heard(), (Lines{"a 2", "a 2", "free 2", "a 2"}));
    EXPECT_EQ(wrappedHeard, 21);
    EXPECT_EQ(counts[0].ListenerCount(), 1u);

    // An action no event holds, and one never added: nothing happens.
    counts[0].RemoveListener(Action(&OnCountToo));
    counts[0].RemoveListener(Action::Wrap([](int, int) {}));
    EXPECT_EQ(counts[0].ListenerCount(), 1u);
}

// A lambda added as it is keeps its token; removing an action never takes it.
TEST_F(EventActions, TokensAndActionsDoNotMix) {
    const Action wrapped = Action::Wrap([](int now, int) { Heard().push_back("wrapped " + std::to_string(now)); });
    const ListenerToken t =
        counts[0].AddListener([](int now, int) { Heard().push_back("token " + std::to_string(now)); });
    counts[0].AddListener(wrapped);
    counts[0].RemoveListener(Action::Wrap([](int, int) {}));
    counts[0].Invoke(1, 1);
    counts[0].RemoveListener(t);
    counts[0].Invoke(2, 2);
    EXPECT_EQ(Heard(), (Lines{"token 1", "wrapped 1", "wrapped 2"}));
}

// Removing an action from every event while one of them is being invoked:
// it is not called again, in that invoke or any other.
TEST_F(EventActions, RemovedFromEveryEventDuringAnInvoke) {
    const Action member(&a, &Counter::OnCount);
    for (auto& e : counts) {
        e.AddListener([this, member](int, int) {
            for (auto& other : counts)
                other.RemoveListener(member);
        });
        e.AddListener(member);
    }
    counts[1].Invoke(3, 3);
    InvokeAll(4);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(counts[0].ListenerCount(), 1u);

    // Added during an invoke: heard from the next one.
    Event<int, int> e;
    e.AddListener([&e, member](int, int) { e.AddListener(member); });
    e.Invoke(5, 5);
    EXPECT_TRUE(Heard().empty());
    e.Invoke(6, 6);
    EXPECT_EQ(Heard(), (Lines{"a 6"}));
}

TEST_F(EventActions, InvokingActionsAllocatesNothing) {
    int total = 0;
    struct Sum {
        int* total;
        void Add(int v, int) { *total += v; }
    } sum{&total};
    counts[0].AddListener(Action(&sum, &Sum::Add));
    counts[0].AddListener(Action::Wrap([&total](int v, int) { total += v; }));
    counts[0].AddListener(Action([](int, int) {}));
    std::size_t allocations = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            counts[0].Invoke(1, 1);
        counts[0].RemoveListener(Action(&sum, &Sum::Add));
        counts[0].Invoke(1, 1);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(total, 201);
}

} // namespace
} // namespace th::test
