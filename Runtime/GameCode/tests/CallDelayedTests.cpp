#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/tests/GameObjectTestFixture.h"
#include "Runtime/GameCode/CallDelayed.h"

namespace
{
struct Record
{
    std::vector<std::string> calls;
    std::vector<std::string> cleanups;
};
Record g_Record;

// The user data of these calls is a heap string with the call's label.
void Note(Object* object, void* userData)
{
    g_Record.calls.push_back(*static_cast<std::string*>(userData));
}

void Cleanup(void* userData)
{
    std::string* label = static_cast<std::string*>(userData);
    g_Record.cleanups.push_back(*label);
    delete label;
}

std::function<void(Object*)> g_Hook;
void Hooked(Object* object, void* userData)
{
    Note(object, userData);
    if (g_Hook)
        g_Hook(object);
}

class DelayedCallTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        g_Record = Record();
        g_Hook = nullptr;
    }

    void Schedule(Object& object, const char* label, float delay, int mode, float repeatRate = 0.0f,
                  DelayedCallback* callback = &Note)
    {
        GetDelayedCallManager().CallDelayed(callback, object.GetInstanceID(), delay, new std::string(label),
                                            repeatRate, &Cleanup, mode);
    }
    std::vector<std::string> Run(int mask)
    {
        g_Record.calls.clear();
        GetDelayedCallManager().Update(mask);
        return g_Record.calls;
    }
    // A new frame: the frame count rises and game time moves by dt.
    void NextFrame(double dt) { AdvanceGameTime(dt); }
    typedef std::vector<std::string> Calls;
};

TEST_F(DelayedCallTest, ModesAndDueTimes)
{
    Object& go = NewGameObject("Go");
    Schedule(go, "fixed", 0, kDelayedCallFixedStep);
    Schedule(go, "update", 0, kDelayedCallFrameUpdate);
    Schedule(go, "start-or-update", -10, 7);
    Schedule(go, "awake", -1000, 7);
    Schedule(go, "end", 0, kDelayedCallFrameEnd);
    Schedule(go, "later", 0.5f, kDelayedCallFrameUpdate);

    // Mask 32 runs neither mode 3 nor mode 7 calls.
    EXPECT_EQ(Calls{"end"}, Run(kDelayedCallFrameEnd));
    // Negative delays come first: Awake (-1000) before Start (-10).
    EXPECT_EQ((Calls{"awake", "start-or-update", "update"}), Run(kDelayedCallFrameUpdate));
    EXPECT_EQ(Calls{"fixed"}, Run(kDelayedCallFixedStep));
    EXPECT_EQ(Calls{}, Run(0xff));
    NextFrame(0.6);
    EXPECT_EQ(Calls{"later"}, Run(kDelayedCallFrameUpdate));
    // Each call that ran without repeating released its user data.
    EXPECT_EQ(6u, g_Record.cleanups.size());
    EXPECT_EQ(0u, GetDelayedCallManager().GetCallCount());
}

TEST_F(DelayedCallTest, ScheduledDuringAnUpdateWaitsForTheNext)
{
    Object& go = NewGameObject("Go");
    Schedule(go, "first", -2, kDelayedCallFrameUpdate, 0, &Hooked);
    Schedule(go, "tail", -1, kDelayedCallFrameUpdate);
    // Lands behind "tail", where this very update goes on.
    g_Hook = [&](Object* object) {
        g_Hook = nullptr;
        Schedule(*object, "second", 0, kDelayedCallFrameUpdate);
    };
    EXPECT_EQ((Calls{"first", "tail"}), Run(kDelayedCallFrameUpdate));
    EXPECT_EQ(Calls{"second"}, Run(kDelayedCallFrameUpdate));
}

TEST_F(DelayedCallTest, NextFrameModeWaitsOneFrame)
{
    Object& go = NewGameObject("Go");
    Schedule(go, "coroutine", 0, 10);
    EXPECT_EQ(Calls{}, Run(kDelayedCallFrameUpdate));
    NextFrame(0.02);
    EXPECT_EQ(Calls{"coroutine"}, Run(kDelayedCallFrameUpdate));
}

TEST_F(DelayedCallTest, CancelFromInsideACallback)
{
    Object& a = NewGameObject("A");
    Object& b = NewGameObject("B");
    Schedule(a, "a1", -3, kDelayedCallFrameUpdate, 0, &Hooked);
    Schedule(b, "b1", -2, kDelayedCallFrameUpdate);
    Schedule(a, "a2", -2, kDelayedCallFrameUpdate);
    Schedule(a, "a3", -1, kDelayedCallFrameUpdate);
    g_Hook = [&](Object* object) { GetDelayedCallManager().CancelAllCallDelayed(object->GetInstanceID()); };
    EXPECT_EQ((Calls{"a1", "b1"}), Run(kDelayedCallFrameUpdate));
    EXPECT_EQ((std::vector<std::string>{"a1", "a2", "a3", "b1"}), [] {
        std::vector<std::string> sorted = g_Record.cleanups;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }());
}

TEST_F(DelayedCallTest, CallOfADestroyedObjectGoesAwayWithItsCleanup)
{
    Object& a = NewGameObject("A");
    GameObject& b = NewGameObject("B");
    Schedule(a, "a", -2, kDelayedCallFrameUpdate, 0, &Hooked);
    Schedule(b, "b", -1, kDelayedCallFrameUpdate);
    g_Hook = [&](Object*) { DestroyObjectWithComponents(&b); };
    EXPECT_EQ(Calls{"a"}, Run(kDelayedCallFrameUpdate));
    EXPECT_EQ((Calls{"a", "b"}), g_Record.cleanups);
    EXPECT_EQ(0u, GetDelayedCallManager().GetCallCount());
}

TEST_F(DelayedCallTest, CancelByCallbackAndUserData)
{
    Object& go = NewGameObject("Go");
    Object& other = NewGameObject("Other");
    Schedule(go, "hooked", 1, kDelayedCallFrameUpdate, 0, &Hooked);
    Schedule(go, "drop", 1, kDelayedCallFrameUpdate);
    Schedule(go, "note", 1, kDelayedCallFrameUpdate);
    Schedule(other, "other", 1, kDelayedCallFrameUpdate);
    std::string key = "drop";
    GetDelayedCallManager().CancelCallDelayed(go.GetInstanceID(), &Note,
        [](void* lhs, void* rhs) { return *static_cast<std::string*>(lhs) == *static_cast<std::string*>(rhs); }, &key);
    EXPECT_EQ(Calls{"drop"}, g_Record.cleanups);
    GetDelayedCallManager().CancelCallDelayedEither(go.GetInstanceID(), &Note, &Hooked);
    EXPECT_EQ((Calls{"drop", "hooked", "note"}), g_Record.cleanups);
    EXPECT_EQ(1u, GetDelayedCallManager().GetCallCount());
}

namespace
{
// A clean-up that runs the hook once, after noting its label as Cleanup does.
std::function<void()> g_CleanupHook;
void HookedCleanup(void* userData)
{
    Cleanup(userData);
    std::function<void()> hook;
    hook.swap(g_CleanupHook);
    if (hook)
        hook();
}
}

// A clean-up that schedules or cancels calls during a cancel: a matching call it schedules in
// front of the removed one is removed too, and one it cancels is gone once, with its clean-up.
TEST_F(DelayedCallTest, CancelAfterACleanUpThatChangedTheQueue)
{
    Object& go = NewGameObject("Go");
    for (bool schedules : { true, false })
    {
        g_Record = Record();
        GetDelayedCallManager().CancelAllCallDelayed(go.GetInstanceID());
        g_Record = Record();
        Schedule(go, "keep", 1, kDelayedCallFrameUpdate, 0, &Hooked);
        GetDelayedCallManager().CallDelayed(&Note, go.GetInstanceID(), 2, new std::string("first"), 0.0f, &HookedCleanup,
                                            kDelayedCallFrameUpdate);
        Schedule(go, "second", 3, kDelayedCallFrameUpdate);
        Schedule(go, "third", 4, kDelayedCallFrameUpdate);
        if (schedules)
            g_CleanupHook = [&] { Schedule(go, "early", 0.5f, kDelayedCallFrameUpdate); };
        else
            g_CleanupHook = [&] { GetDelayedCallManager().CancelCallDelayed(go.GetInstanceID(), &Note, nullptr, nullptr); };
        GetDelayedCallManager().CancelCallDelayed(go.GetInstanceID(), &Note, nullptr, nullptr);
        Calls expected = schedules ? Calls{"first", "early", "second", "third"} : Calls{"first", "second", "third"};
        EXPECT_EQ(expected, g_Record.cleanups) << "schedules " << schedules;
        EXPECT_EQ(1u, GetDelayedCallManager().GetCallCount()) << "schedules " << schedules;
    }
    g_CleanupHook = nullptr;
}

TEST_F(DelayedCallTest, CancelEitherKindEachWithItsOwnUserDataTest)
{
    Object& go = NewGameObject("Go");
    Object& other = NewGameObject("Other");
    Schedule(go, "hooked-a", 1, kDelayedCallFrameUpdate, 0, &Hooked);
    Schedule(go, "a", 2, kDelayedCallFrameUpdate);
    Schedule(go, "hooked-b", 3, kDelayedCallFrameUpdate, 0, &Hooked);
    Schedule(go, "b", 4, kDelayedCallFrameUpdate);
    Schedule(other, "a", 5, kDelayedCallFrameUpdate);
    std::string key = "a";
    auto labelIsKey = [](void* label, void* key) { return *static_cast<std::string*>(label) == *static_cast<std::string*>(key); };
    auto labelEndsInKey = [](void* label, void* key) {
        const std::string& text = *static_cast<std::string*>(label);
        return text.size() > 2 && text.substr(text.size() - 2) == "-" + *static_cast<std::string*>(key);
    };
    GetDelayedCallManager().CancelCallDelayedEither(go.GetInstanceID(), &Note, labelIsKey, &Hooked, labelEndsInKey, &key);
    EXPECT_EQ((Calls{"hooked-a", "a"}), g_Record.cleanups);
    EXPECT_EQ(3u, GetDelayedCallManager().GetCallCount());
    GetDelayedCallManager().CancelCallDelayedEither(go.GetInstanceID(), &Note, nullptr, &Hooked, labelEndsInKey, &key);
    EXPECT_EQ((Calls{"hooked-a", "a", "b"}), g_Record.cleanups);
    EXPECT_EQ(2u, GetDelayedCallManager().GetCallCount());
}

TEST_F(DelayedCallTest, RepeatingCalls)
{
    Object& go = NewGameObject("Go");
    Schedule(go, "every-second", 0.5f, kDelayedCallFrameUpdate, 1.0f);
    NextFrame(2.6);  // due at 0.52, then 1.52 and 2.52
    // The traversal had already passed the place of the advanced copy, so each
    // update runs it once while it is overdue.
    for (int update = 0; update < 3; update++)
        EXPECT_EQ(Calls{"every-second"}, Run(kDelayedCallFrameUpdate)) << update;
    EXPECT_EQ(Calls{}, Run(kDelayedCallFrameUpdate));
    EXPECT_TRUE(g_Record.cleanups.empty());

    // A rate of -1 (the web-request wait) with bit 8 runs once per frame until cancelled.
    Schedule(go, "wait", 0, 10, -1.0f, &Hooked);
    int runs = 0;
    g_Hook = [&](Object* object) {
        if (++runs == 3)
            GetDelayedCallManager().CancelCallDelayed(object->GetInstanceID(), &Hooked, nullptr, nullptr);
    };
    for (int frame = 0; frame < 5; frame++)
    {
        NextFrame(0.02);
        Run(kDelayedCallFrameUpdate);
    }
    EXPECT_EQ(3, runs);
    EXPECT_EQ(Calls{"wait"}, g_Record.cleanups);

    // A rate too small to move the due time runs once per update, not forever.
    GetDelayedCallManager().CancelAllCallDelayed(go.GetInstanceID());
    NextFrame(1000.0);
    Schedule(go, "tiny", -1, kDelayedCallFrameUpdate, 1e-9f);
    EXPECT_EQ(Calls{"tiny"}, Run(kDelayedCallFrameUpdate));
    EXPECT_EQ(Calls{"tiny"}, Run(kDelayedCallFrameUpdate));
}
}

namespace
{
// One object's calls at repeated due times among another's: a cancel cleans them up in queue
// order (by time, then by the order they were queued), with few calls, with more than a cancel
// looks at in one go, and with a call due at no number queued (then the queue's own order).
TEST_F(DelayedCallTest, CancelCleansUpAnObjectsCallsInQueueOrder)
{
    struct Case
    {
        const char* name;
        int calls;
        bool unorderedCall;
    };
    const Case cases[] = { { "few", 5, false }, { "many", 21, false }, { "with a call due at no number", 6, true } };
    for (const Case& c : cases)
    {
        Object& go = NewGameObject("Go");
        Object& other = NewGameObject("Other");
        g_Record = Record();
        // Every third call is hooked and cancelled first: the others' places are shuffled by then.
        std::vector<std::pair<float, std::string>> hooked, plain;
        for (int i = 0; i < c.calls; i++)
        {
            const float delay = static_cast<float>(1 + (i * 7) % 3);
            const std::string label = "go-" + std::to_string(i);
            Schedule(go, label.c_str(), delay, kDelayedCallFrameUpdate, 0, i % 3 == 0 ? &Hooked : &Note);
            (i % 3 == 0 ? hooked : plain).emplace_back(delay, label);
            Schedule(other, ("other-" + std::to_string(i)).c_str(), delay, kDelayedCallFrameUpdate);
        }
        if (c.unorderedCall)
            Schedule(other, "no-number", std::numeric_limits<float>::quiet_NaN(), kDelayedCallFrameUpdate);
        Calls expected;
        for (auto* calls : { &hooked, &plain })
        {
            std::stable_sort(calls->begin(), calls->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& entry : *calls)
                expected.push_back(entry.second);
        }

        GetDelayedCallManager().CancelCallDelayed(go.GetInstanceID(), &Hooked, nullptr, nullptr);
        GetDelayedCallManager().CancelAllCallDelayed(go.GetInstanceID());
        Calls cleaned = g_Record.cleanups;
        if (c.unorderedCall)
        {
            std::sort(cleaned.begin(), cleaned.end());
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(expected, cleaned) << c.name;
        EXPECT_EQ(static_cast<size_t>(c.calls + (c.unorderedCall ? 1 : 0)), GetDelayedCallManager().GetCallCount()) << c.name;
        GetDelayedCallManager().CancelAllCallDelayed(other.GetInstanceID());
        EXPECT_EQ(0u, GetDelayedCallManager().GetCallCount()) << c.name;
    }
}

// Calls due at one time run in the order they were queued, whether they were queued one after
// another, between calls due at other times, or after a cancelled call due at the same time.
TEST_F(DelayedCallTest, EqualDueTimesRunInTheOrderQueued)
{
    Object& go = NewGameObject("Go");
    Object& gone = NewGameObject("Gone");
    // A negative delay is the call cancelled right after it was queued, due at minus that.
    const float delays[] = { 2, 2, 1, -1, 1, 1, 3, 2, -2, 2, 3, -3, 3, 1, 2 };
    std::vector<std::pair<float, std::string>> queued;
    for (size_t i = 0; i < std::size(delays); i++)
    {
        const std::string label = std::to_string(i);
        if (delays[i] > 0)
        {
            Schedule(go, label.c_str(), delays[i], kDelayedCallFrameUpdate);
            queued.emplace_back(delays[i], label);
            continue;
        }
        Schedule(gone, label.c_str(), -delays[i], kDelayedCallFrameUpdate);
        GetDelayedCallManager().CancelAllCallDelayed(gone.GetInstanceID());
    }
    std::stable_sort(queued.begin(), queued.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Calls expected;
    for (const auto& entry : queued)
        expected.push_back(entry.second);
    NextFrame(4);
    EXPECT_EQ(expected, Run(kDelayedCallFrameUpdate));
}

// Many objects that queue a call and go (their calls cancelled, or dropped by the update once
// the object is destroyed) leave the calls of the object that stays as they were.
TEST_F(DelayedCallTest, CallsOfManyPassingObjects)
{
    Object& go = NewGameObject("Go");
    Schedule(go, "stays", 1, kDelayedCallFrameUpdate);
    Schedule(go, "goes", 1, kDelayedCallFrameUpdate, 0, &Hooked);
    for (int i = 0; i < 700; i++)
    {
        GameObject& passing = NewGameObject("Passing");
        Schedule(passing, "passing", -1, kDelayedCallFrameUpdate);
        if (i % 2)
            GetDelayedCallManager().CancelAllCallDelayed(passing.GetInstanceID());
        else
        {
            DestroyObjectWithComponents(&passing);
            EXPECT_EQ(Calls{}, Run(kDelayedCallFrameUpdate));
        }
    }
    EXPECT_EQ(700u, g_Record.cleanups.size());
    GetDelayedCallManager().CancelCallDelayed(go.GetInstanceID(), &Hooked, nullptr, nullptr);
    EXPECT_EQ("goes", g_Record.cleanups.back());
    NextFrame(2);
    EXPECT_EQ(Calls{"stays"}, Run(kDelayedCallFrameUpdate));
    EXPECT_EQ(0u, GetDelayedCallManager().GetCallCount());
}
}
