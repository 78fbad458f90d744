/*
 * Splits the number space into equal batches and draws single view IDs from the ranges this peer
 * holds. The server fills the owners table through AssignBatch, while a client enters the batch
 * numbers it was given through AddOwnBatch. FindOwner tells the two roles apart by whether own
 * batches exist. Reset must set the batch size first, since ranges and ownership are computed from
 * it.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Reset(uint32_t batchSize, uint32_t minimumIDs, int serverPlayer, int ownPlayer)
{
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_RequestedBatches = 0;
    m_BatchSize = batchSize;
    m_MinimumIDs = minimumIDs;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
}

int NetworkViewIDAllocator::AssignBatch(int player)
{
    uint64_t batch = m_BatchOwners.size();
    // Computed in 64 bits, so the product cannot wrap before it is compared with the limit.
    if (!IsUsableBatchSize(m_BatchSize) || (batch + 1) * m_BatchSize > kMaxAllocatedID)
        return -1;
    m_BatchOwners.push_back(player);
    return int(batch);
}

bool NetworkViewIDAllocator::AddOwnBatch(uint32_t batch)
{
    if (!IsUsableBatchSize(m_BatchSize) || (uint64_t(batch) + 1) * m_BatchSize > kMaxAllocatedID)
        return false;
    // A batch entered twice would hand out the same IDs twice.
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end())
        return false;
    m_OwnBatches.push_back(batch);
    // Batch 3 of size 50 becomes the range that starts at 150 with 50 IDs left.
    m_FreeRanges.push_back(std::make_pair(batch * m_BatchSize, m_BatchSize));
    return true;
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_ServerPlayer;
    if (m_BatchSize == 0)
        return -1;
    uint32_t batch = id.m_ID / m_BatchSize;
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    // A client knows its own batches; for any other allocated ID it answers with the server's
    // player.
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end())
        return m_OwnPlayer;
    return m_ServerPlayer;
}

bool NetworkViewIDAllocator::AssignServerBatch()
{
    int batch = AssignBatch(m_OwnPlayer);
    if (batch < 0)
        return false;
    m_FreeRanges.push_back(std::make_pair(uint32_t(batch) * m_BatchSize, m_BatchSize));
    return true;
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    for (auto& range : m_FreeRanges)
    {
        if (range.second == 0)
            continue;
        // ID 0 of batch 0 would be the zero ID.
        if (range.first == 0)
        {
            ++range.first;
            --range.second;
            // With a batch size of 1, skipping ID 0 empties the range, so the search moves on.
            if (range.second == 0)
                continue;
        }
        NetworkViewID id = NetworkViewID::Allocated(range.first);
        ++range.first;
        --range.second;
        return id;
    }
    return NetworkViewID();
}

uint32_t NetworkViewIDAllocator::FreeIDCount() const
{
    uint32_t n = 0;
    // Used-up ranges stay in the list with a count of 0 and add nothing.
    for (const auto& range : m_FreeRanges)
        n += range.second;
    return n;
}
