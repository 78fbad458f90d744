#pragma once
// Small serializable classes for the serialized-file, transfer-utility and writer tests.

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

enum
{
    ClassID_SerializeTestObject = 210,
    ClassID_UnproducibleTestObject = 211, // in files only, never registered
    ClassID_TestScriptBehaviour = 114,    // stands in for script components
    ClassID_ResourceImageUser = 212,
};

class SerializeTestObject : public EditorExtension
{
    REGISTER_DERIVED_CLASS(SerializeTestObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(SerializeTestObject)
public:
    SerializeTestObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    void AwakeFromLoad(int awakeMode) override
    {
        lastAwakeMode = awakeMode;
        ++awakeCount;
    }
    void ClearHideFlagsAndLinks() override
    {
        linksCleared = awakeCount == 0; // must come before the awake
        Super::ClearHideFlagsAndLinks();
    }

    int32_t m_Int = 7;
    float m_Float = 0.5f;
    bool m_Flag = false;
    std::string m_Text = "default";
    std::vector<int32_t> m_Values;
    PPtr<Object> m_Strong; // followed by the ID collector
    PPtr<Object> m_Weak;   // not followed

    int lastTransferFlags = 0;
    int lastAwakeMode = -1;
    int awakeCount = 0;
    bool linksCleared = false;
};

template<class TransferFunction>
void SerializeTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    lastTransferFlags = transfer.GetFlags();
    TRANSFER(m_Int);
    TRANSFER(m_Float);
    TRANSFER(m_Flag);
    transfer.Align();
    TRANSFER(m_Text);
    TRANSFER(m_Values);
    TRANSFER_WITH_FLAGS(m_Strong, kStrongPPtrMask);
    TRANSFER(m_Weak);
}

// One integer, registered under the script component's class ID.
class TestScriptBehaviour : public EditorExtension
{
    REGISTER_DERIVED_CLASS(TestScriptBehaviour, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(TestScriptBehaviour)
public:
    TestScriptBehaviour(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
};

template<class TransferFunction>
void TestScriptBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
}

// Keeps its bytes in the file's resource image: the stream holds (offset, size).
class ResourceImageUser : public EditorExtension
{
    REGISTER_DERIVED_CLASS(ResourceImageUser, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(ResourceImageUser)
public:
    ResourceImageUser(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    uint32_t m_Offset = 0;
    uint32_t m_Size = 0;
    std::vector<uint8_t> fetched;
    bool fetchFailed = false;
    std::string streamedPath;
};

template<class TransferFunction>
void ResourceImageUser::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Offset);
    TRANSFER(m_Size);
    if constexpr (TransferFunction::IsReading())
    {
        BlockCacheReader& reader = transfer.GetCachedReader();
        const uint8_t* data = reader.FetchResourceImageData(m_Offset, m_Size);
        fetchFailed = data == nullptr;
        fetched.assign(data, data ? data + m_Size : data);
        ResourceImage* streamed = transfer.GetResourceImage(kStreamedResourceImage);
        streamedPath = streamed ? streamed->GetPath() : "";
    }
}

void RegisterSerializeTestClasses();

// Produces a registered object of class T (run-time instance ID, in the map).
template<class T>
T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Registers the test classes once and destroys the objects a test made.
class SerializeObjectTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyOneObject(object);
    }
    template<class T>
    T* Make()
    {
        T* object = NewObject<T>();
        m_Objects.push_back(object);
        return object;
    }
    std::vector<Object*> m_Objects;
};
