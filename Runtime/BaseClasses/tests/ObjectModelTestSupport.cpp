/*
 * Brings up the class registry once per process and turns objects into bytes and back. Both
 * directions run TransferVirtual over a memory cache. A round trip therefore needs the same flags
 * and swapEndian on each side.
 */
#include "Runtime/BaseClasses/tests/ObjectModelTestSupport.h"

#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

void EnsureObjectModelInitialized()
{
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    // The ID bound and the callbacks go in first, since InitializeAllClasses works from them.
    RegisterMaximumClassID(kPlayerMaximumClassID);
    RegisterTestClassCallbacks();
    Object::InitializeAllClasses();
}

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
