#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"

#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
std::vector<CapturedLogEntry>* gEntries = nullptr;

void Hook(const char* entry, int, const char*, int, int mode, int instanceID, int)
{
    if (gEntries)
        gEntries->push_back({entry ? entry : "", mode, instanceID});
}
}

void EnsureObjectModelInitialized()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterTestClassCallbacks();
    Object::InitializeAllClasses();
}

LogEntryCapture::LogEntryCapture()
{
    gEntries = new std::vector<CapturedLogEntry>();
    SetLogEntryHook(Hook);
}

LogEntryCapture::~LogEntryCapture()
{
    SetLogEntryHook(nullptr);
    delete gEntries;
    gEntries = nullptr;
}

const std::vector<CapturedLogEntry>& LogEntryCapture::Entries() const { return *gEntries; }

bool LogEntryCapture::Contains(const std::string& text) const { return Count(text) > 0; }

int LogEntryCapture::Count(const std::string& text) const
{
    int count = 0;
    for (const CapturedLogEntry& entry : *gEntries)
        count += entry.message.find(text) != std::string::npos;
    return count;
}

void LogEntryCapture::Clear() { gEntries->clear(); }

std::vector<uint8_t> WriteObjectBytes(Object& object, int flags, bool swapEndian)
{
    std::vector<uint8_t> bytes;
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer transfer(writer, flags, swapEndian);
    object.TransferVirtual(transfer);
    transfer.CompleteWriting();
    return bytes;
}

size_t ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes, int flags, bool swapEndian)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(reader, 0, bytes.size(), flags, swapEndian);
    object.TransferVirtual(transfer);
    return transfer.EndReading();
}
