#pragma once
// Small registered asset classes, object bytes laid out as the read transfer
// expects them, and serialized files built with the asset writer.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Threads/Mutex.h"

enum
{
    ClassID_TestAsset = 1001,
    ClassID_TestManager = 1002,
    ClassID_TestRigidbody = 54,
    ClassID_TestScript = 114,
    ClassID_TestGameObject = 1,
    ClassID_TestComponent = 2,
    ClassID_TestTransform = 4,
};

// What the test objects saw, in order, from any thread.
struct AwakeRecord
{
    int instanceID;
    int classID;
    int awakeMode;
    std::string name;
};

class AwakeLog
{
public:
    static void Add(const AwakeRecord& record);
    static std::vector<AwakeRecord> Take();
    static std::vector<std::string> TakeNames();
    // Called from AwakeFromLoad; tests use it to advance a fake clock.
    static void SetAwakeHook(void (*hook)());
    static void CallAwakeHook();
};

// An asset with a name, one reference and one number; with the number
// kFollowReferenceOnAwake its awake loads the referenced object, with
// kFollowReferenceOnRead its read does.
const int kFollowReferenceOnAwake = -1;
const int kFollowReferenceOnRead = -2;

class TestAsset : public NamedObject
{
public:
    REGISTER_DERIVED_CLASS(TestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(TestAsset)

    TestAsset(MemLabelId label, ObjectCreationMode mode);
    void AwakeFromLoad(int awakeMode) override;
    void FinishLoadingThreadRead() override { m_FinishedOnLoadingThread = true; }

    // An object in the instance-ID map: a run-time ID unless one is given.
    static TestAsset* CreateLive(const char* name = "live", int classID = ClassID_TestAsset, int instanceID = 0);

    PPtr<Object> m_Reference;
    int m_Value;
    bool m_FinishedOnLoadingThread;
};

// Stand-ins under the class IDs that the awake order singles out.
class TestRigidbody : public TestAsset
{
public:
    REGISTER_DERIVED_CLASS(TestRigidbody, TestAsset)
    DECLARE_OBJECT_SERIALIZE(TestRigidbody)
    TestRigidbody(MemLabelId label, ObjectCreationMode mode) : TestAsset(label, mode) {}
};

class TestScript : public TestAsset
{
public:
    REGISTER_DERIVED_CLASS(TestScript, TestAsset)
    DECLARE_OBJECT_SERIALIZE(TestScript)
    TestScript(MemLabelId label, ObjectCreationMode mode) : TestAsset(label, mode) {}
};

// Stand-ins of a game object and a component class; a transform derives from the component.
class TestGameObject : public TestAsset
{
public:
    REGISTER_DERIVED_CLASS(TestGameObject, TestAsset)
    DECLARE_OBJECT_SERIALIZE(TestGameObject)
    TestGameObject(MemLabelId label, ObjectCreationMode mode) : TestAsset(label, mode) {}
};

class TestComponent : public TestAsset
{
public:
    REGISTER_DERIVED_CLASS(TestComponent, TestAsset)
    DECLARE_OBJECT_SERIALIZE(TestComponent)
    TestComponent(MemLabelId label, ObjectCreationMode mode) : TestAsset(label, mode) {}
};

class TestTransform : public TestComponent
{
public:
    REGISTER_DERIVED_CLASS(TestTransform, TestComponent)
    DECLARE_OBJECT_SERIALIZE(TestTransform)
    TestTransform(MemLabelId label, ObjectCreationMode mode) : TestComponent(label, mode) {}
};

// A global manager that takes no slot, with the test asset's data.
class TestManager : public GlobalGameManager
{
public:
    REGISTER_DERIVED_CLASS(TestManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(TestManager)
    TestManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    std::string m_Name;
    PPtr<Object> m_Reference;
    int m_Value = 0;
};

// The registration callbacks of the test asset classes.
void RegisterPersistentTestClasses();
// Registers them with the game-object stand-ins and initialises the registry, once per process.
void EnsureTestClassesRegistered();

// Little-endian object data.
class ObjectBytes
{
public:
    ObjectBytes& Int(int32_t value);
    ObjectBytes& Byte(uint8_t value);
    ObjectBytes& Float(float value);
    ObjectBytes& String(const std::string& text);
    ObjectBytes& Reference(int32_t fileID, int32_t pathID);
    ObjectBytes& Align();
    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

std::vector<uint8_t> TestAssetBytes(const std::string& name, int32_t fileID, int32_t pathID, int32_t value);

// A folder of its own for each test, removed with the fixture.
std::string MakeTestFolder(const std::string& testName);
void RemoveTestFolder(const std::string& folder);
