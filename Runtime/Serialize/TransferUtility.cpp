/*
 * Runs an object's TransferVirtual with different transfers: a memory writer and reader to save,
 * restore or copy its fields, and a remap transfer to find the objects it references. Copying is a
 * write into a byte array followed by a read from it. While collecting, each visited object
 * reports its references to GenerateInstanceID, which queues new objects for VisitPending until
 * none are left.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
    const int kCopyThroughMemoryUserData = -2;
    const int kAwakeFromCopy = 4;
}

void WriteObjectToByteArray(Object& object, std::vector<uint8_t>& data, int transferFlags)
{
    data.clear();
    MemoryCacheWriter writer(data);
    BinaryWriteTransfer transfer(writer, transferFlags);
    transfer.SetUserData(kCopyThroughMemoryUserData);
    object.TransferVirtual(transfer);
    bool completed = transfer.CompleteWriting();
    // Compared only after CompleteWriting, which settles the array's final length.
    if (!completed || transfer.GetPosition() != data.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromByteArray(Object& object, const std::vector<uint8_t>& data, int transferFlags)
{
    MemoryCacheReader reader(data);
    BinaryReadTransfer transfer(reader, 0, data.size(), transferFlags);
    object.TransferVirtual(transfer);
    size_t end = transfer.EndReading();
    // An end beyond the array means the fields asked for more bytes than it holds; stopping short
    // of the end is accepted.
    if (end > data.size())
        ErrorString("Error while reading serialized data.");
}

void CopySerialized(Object& source, Object& destination)
{
    // Another class would read the source's bytes as its own fields.
    if (source.GetClassID() != destination.GetClassID())
    {
        ErrorString("CopySerialized needs a source and a destination of the same class (" + source.GetClassName() +
                    " and " + destination.GetClassName() + ").");
        return;
    }
    std::vector<uint8_t> data;
    // With flags 0 references are written as plain instance IDs, with no mapping to file and path
    // IDs.
    WriteObjectToByteArray(source, data, 0);
    ReadObjectFromByteArray(destination, data, 0);
    destination.ClearHideFlagsAndLinks();
    destination.AwakeFromLoad(kAwakeFromCopy);
}

void CollectReferencedInstanceIDs(Object& object, std::set<int>& collected)
{
    IDCollectorFunctor collector(collected);
    // The strong mask sends the starting object down the same path as a strong reference.
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongPPtrMask);
    collector.VisitPending();
}

// Returns the given ID on every path, since this functor collects and remaps nothing. An ID that
// still has no object after a load attempt is not collected.
int IDCollectorFunctor::GenerateInstanceID(int instanceID, int metaFlags)
{
    if ((metaFlags & kStrongPPtrMask) == 0)
        return instanceID;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = LoadObjectByInstanceID(instanceID);
    if (object == nullptr)
        return instanceID;
    // Only a newly inserted ID is queued, so a cycle such as A to B to A ends. IDs already in the
    // caller's set are not followed either.
    if (!m_Collected.insert(instanceID).second)
        return instanceID;
    // Visited from a work list rather than recursively, so long reference
    // chains cannot exhaust the stack.
    m_Pending.push_back(object);
    return instanceID;
}

void IDCollectorFunctor::VisitPending()
{
    while (!m_Pending.empty())
    {
        Object* object = m_Pending.back();
        m_Pending.pop_back();
        ReferenceRemapTransfer transfer(0, false, this);
        object->TransferVirtual(transfer);
    }
}
