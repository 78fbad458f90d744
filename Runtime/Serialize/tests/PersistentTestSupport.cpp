/*
 * Supplies loadable test objects, the bytes to read them from, and a log of what happened as they
 * awoke. Registration has to come before objects are produced. Transfer fills an object from data
 * laid out by the byte builder, then AwakeFromLoad appends to a mutex-guarded log that a test
 * drains. Two special numbers in the data make an object follow its reference during the read or
 * the awake.
 */
#include "Runtime/Serialize/tests/PersistentTestSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
Mutex gAwakeMutex;
std::vector<AwakeRecord> gAwakeRecords;
void (*gAwakeHook)() = nullptr;
}

void AwakeLog::Add(const AwakeRecord& record)
{
    Mutex::AutoLock lock(gAwakeMutex);
    gAwakeRecords.push_back(record);
}

std::vector<AwakeRecord> AwakeLog::Take()
{
    Mutex::AutoLock lock(gAwakeMutex);
    std::vector<AwakeRecord> records;
    // Swapping under the lock empties the log in one step, so a record added by another thread
    // lands either in this result or in the next one.
    records.swap(gAwakeRecords);
    return records;
}

std::vector<std::string> AwakeLog::TakeNames()
{
    std::vector<std::string> names;
    // This drains the log too: the IDs and awake modes of these records are gone afterwards.
    for (const AwakeRecord& record : Take())
        names.push_back(record.name);
    return names;
}

void AwakeLog::SetAwakeHook(void (*hook)())
{
    gAwakeHook = hook;
}

void AwakeLog::CallAwakeHook()
{
    if (gAwakeHook)
        gAwakeHook();
}

TestAsset::TestAsset(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_Value(0)
    , m_FinishedOnLoadingThread(false)
{
}

template<class TransferFunction>
void TestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Reference);
    // Must be transferred before the check below, which compares the value just read. The field
    // order matches TestAssetBytes.
    TRANSFER(m_Value);
    // As a script component reads its script.
    if constexpr (TransferFunction::IsReading())
        if (m_Value == kFollowReferenceOnRead)
            m_Reference.Dereference();
}

void TestAsset::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    // Logged before the dereference below, so an awake which that triggers is recorded after this
    // one. Add has released the mutex by the time the hook runs, so a hook may call Take.
    AwakeLog::Add({ GetInstanceID(), GetClassID(), awakeMode, GetName() });
    AwakeLog::CallAwakeHook();
    if (m_Value == kFollowReferenceOnAwake)
        m_Reference.Dereference();
}

TestAsset* TestAsset::CreateLive(const char* name, int classID, int instanceID)
{
    // The cast is unchecked: classID must name TestAsset or a class derived from it, which rules
    // out ClassID_TestManager.
    TestAsset* asset = static_cast<TestAsset*>(Object::Produce(classID, instanceID, kMemBaseObject, kCreateObjectDefault));
    asset->SetName(name);
    return asset;
}

template<class TransferFunction>
void TestRigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void TestScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void TestGameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void TestComponent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void TestTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_CLASS(TestGameObject)
IMPLEMENT_OBJECT_SERIALIZE(TestGameObject)
IMPLEMENT_CLASS(TestComponent)
IMPLEMENT_OBJECT_SERIALIZE(TestComponent)
IMPLEMENT_CLASS(TestTransform)
IMPLEMENT_OBJECT_SERIALIZE(TestTransform)
template<class TransferFunction>
void TestManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Name);
    TRANSFER(m_Reference);
    // Plain data here: -1 and -2 do not make a manager follow its reference.
    TRANSFER(m_Value);
}

IMPLEMENT_CLASS(TestManager)
IMPLEMENT_OBJECT_SERIALIZE(TestManager)
IMPLEMENT_CLASS(TestAsset)
IMPLEMENT_OBJECT_SERIALIZE(TestAsset)
IMPLEMENT_CLASS(TestRigidbody)
IMPLEMENT_OBJECT_SERIALIZE(TestRigidbody)
IMPLEMENT_CLASS(TestScript)
IMPLEMENT_OBJECT_SERIALIZE(TestScript)

ObjectBytes& ObjectBytes::Int(int32_t value)
{
    // Copies the value in host byte order, so 1 becomes 01 00 00 00 on a little-endian machine. No
    // padding is added first; after Byte, call Align if the next field needs it.
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    m_Bytes.insert(m_Bytes.end(), raw, raw + 4);
    return *this;
}

ObjectBytes& ObjectBytes::Byte(uint8_t value)
{
    m_Bytes.push_back(value);
    return *this;
}

ObjectBytes& ObjectBytes::Float(float value)
{
    // Keeps the bit pattern rather than converting: 1.0f is stored as the integer 0x3F800000.
    int32_t raw;
    std::memcpy(&raw, &value, 4);
    return Int(raw);
}

ObjectBytes& ObjectBytes::String(const std::string& text)
{
    // The length excludes padding, and no terminator is written. From an aligned start "abcde"
    // takes 4 + 5 + 3 = 12 bytes, and an empty string takes only the four length bytes.
    Int((int32_t)text.size());
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    return Align();
}

ObjectBytes& ObjectBytes::Reference(int32_t fileID, int32_t pathID)
{
    return Int(fileID).Int(pathID);
}

ObjectBytes& ObjectBytes::Align()
{
    // Alignment counts from the start of this buffer: 9 bytes grow to 12, while 12 stay as they
    // are.
    while (m_Bytes.size() % 4 != 0)
        m_Bytes.push_back(0);
    return *this;
}

std::vector<uint8_t> TestAssetBytes(const std::string& name, int32_t fileID, int32_t pathID, int32_t value)
{
    // Get refers into the temporary builder, and the return copies the bytes before it is
    // destroyed. The name "ab" gives 8 + 8 + 4 = 20 bytes.
    return ObjectBytes().String(name).Reference(fileID, pathID).Int(value).Get();
}

std::string MakeTestFolder(const std::string& testName)
{
    // The process ID keeps parallel runs apart; within one process, reusing a test name wipes the
    // earlier folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("orvex-persistent-" + testName + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

void RemoveTestFolder(const std::string& folder)
{
    // Passing an error code keeps a failed removal from throwing during teardown.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void RegisterPersistentTestClasses()
{
    RegisterClass<TestAsset>();
    RegisterClass<TestRigidbody>();
    RegisterClass<TestScript>();
}

void EnsureTestClassesRegistered()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    RegisterPersistentTestClasses();
    RegisterClass<TestGameObject>();
    RegisterClass<TestComponent>();
    RegisterClass<TestTransform>();
    RegisterClass<TestManager>();
    // Runs after the registrations above, so the registry is initialised with all seven test
    // classes present.
    Object::InitializeAllClasses();
}
