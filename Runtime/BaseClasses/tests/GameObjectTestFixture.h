#pragma once
// Shared by the game-object, transform, delayed-call and utility tests: one registry with the
// core classes and the test programs' own classes, fresh time and delayed-call managers per
// test, and helpers to build game objects and serialize objects in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

typedef int (*TestClassRegistration)();
int AddTestClassRegistration(TestClassRegistration registration);

// Registers a test program's class with the registry that the fixture builds.
#define ORVEX_REGISTER_TEST_CLASS(CLASS) \
    [[maybe_unused]] const int s_TestClassRegistration_##CLASS = AddTestClassRegistration(&RegisterClass<CLASS>);

enum
{
    ClassID_Recorder = 210
};

// Writes what happens to it into one shared event log ("label:Awake8", "label:Changed11", ...).
class Recorder : public Component
{
    REGISTER_DERIVED_CLASS(Recorder, Component)
public:
    Recorder(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    ~Recorder() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(int mode) override;
    void Deactivate(DeactivateOperation operation) override;
    void WillDestroyComponent() override;
    int GetSupportedMessages() override { return m_SupportedMessages; }
    void SupportedMessagesDidChange(int mask) override;

    void Note(const std::string& event);

    static std::vector<std::string>& Events();
    // Runs when a recorder hears "OnLayersChanged"; lets a test change the world mid-dispatch.
    static std::function<void(Recorder&)>& LayersHook();
    // The same for "OnTransformChanged".
    static std::function<void(Recorder&)>& ChangedHook();

    std::string m_Label;
    int m_SupportedMessages = 0;
    // Destroys itself (once) from inside Deactivate, as a script's OnDisable may.
    bool m_DestroyOnDeactivate = false;
};

// A clock that only the test moves.
class ScriptedTimeClock : public TimeManagerClock
{
public:
    double now = 0.0;
    double GetTimeSinceStartup() override { return now; }
    void Sleep(double seconds) override { now += seconds; }
};

class GameObjectTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // An active (or inactive) game object with a Transform.
    GameObject& NewGameObject(const std::string& name, bool active = true);
    // An inactive game object without components.
    GameObject& NewBareGameObject(const std::string& name);
    // A new frame whose game time lies dt after the last one.
    void AdvanceGameTime(double dt);

    static std::vector<uint8_t> WriteObject(Object& object, int flags = 0);
    static void ReadObject(Object& object, const std::vector<uint8_t>& bytes, int flags = 0);

    // A Recorder labelled label, added to go.
    Recorder& AddRecorder(GameObject& go, const std::string& label);
    std::vector<std::string> TakeEvents();

    ScriptedTimeClock m_Clock;
    LogCapture m_Log;
};
