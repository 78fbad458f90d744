#pragma once
// Hands out allocated view IDs in batches: the server records which player owns each batch
// number; a client keeps the batches it was given and the free ranges left in them.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    // Allocated IDs must fit the widest wire form.
    static constexpr uint32_t kMaxAllocatedID = 536870912;

    NetworkViewIDAllocator() { Reset(50, 100, 0, -1); }

    void Reset(uint32_t batchSize, uint32_t minimumIDs, int serverPlayer, int ownPlayer);
    // The next batch number, now owned by player; -1 when the ID space is used up.
    int AssignBatch(int player);
    // False (nothing added) for a batch outside the ID space or one already held.
    bool AddOwnBatch(uint32_t batch);
    int FindOwner(const NetworkViewID& id) const;
    // The server takes batches for its own views from the owners table (it has no own batches,
    // which would make it answer ownership the way a client does).
    bool AssignServerBatch();
    // The next free ID of the own batches, or the zero ID when none is left.
    NetworkViewID AllocateViewID();
    // Whether the server may give out batch numbers of this size at all.
    static bool IsUsableBatchSize(uint32_t batchSize) { return batchSize > 0 && batchSize < kMaxAllocatedID; }

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumIDs() const { return m_MinimumIDs; }
    int GetOwnPlayer() const { return m_OwnPlayer; }
    int GetServerPlayer() const { return m_ServerPlayer; }
    const std::vector<int>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }
    int GetRequestedBatchCount() const { return m_RequestedBatches; }
    void AddRequestedBatch() { ++m_RequestedBatches; }
    void FulfilRequestedBatch() { --m_RequestedBatches; }
    uint32_t FreeIDCount() const;

private:
    uint32_t m_BatchSize = 50;
    uint32_t m_MinimumIDs = 100;
    std::vector<int> m_BatchOwners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_FreeRanges;
    int m_RequestedBatches = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};
