#pragma once

#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

#include <cstdint>
#include <set>
#include <vector>

class Object;

// Writes the object's fields into the array (emptied first) with the write transfer.
void WriteObjectToByteArray(Object& object, std::vector<uint8_t>& data, int transferFlags = 0);
// Reads the object's fields back from the array with the read transfer.
void ReadObjectFromByteArray(Object& object, const std::vector<uint8_t>& data, int transferFlags = 0);

// Copies every serialized field of source into destination (same class), then
// wakes the destination as a copy.
void CopySerialized(Object& source, Object& destination);

// Adds the object's instance ID and, transitively, those of every object it
// references through references whose meta flags hold kStrongPPtrMask (0x40).
void CollectReferencedInstanceIDs(Object& object, std::set<int>& collected);

class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>& collected) : m_Collected(collected) {}

    int GenerateInstanceID(int instanceID, int metaFlags) override;
    // Follows the references of every object collected so far and not yet visited.
    void VisitPending();

private:
    std::set<int>& m_Collected;
    std::vector<Object*> m_Pending;
};
