/*
 * Looks up, inserts and erases instance IDs in an open-addressing bucket array. An insertion
 * usually searches and publishes straight into the current array; once the element count reaches
 * m_CheckSizeFrom, or retired arrays may be freed, it first goes through upkeep that can shrink,
 * grow or clean the table. Erasing only marks a bucket and asks for a size check, so rebuilds
 * happen in insertions and Reserve alone. The element count includes deleted buckets, since they
 * lengthen probe walks too; the live count leaves them out.
 */
#include "Runtime/BaseClasses/InstanceIDMap.h"

#include <new>
#include <utility>

#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

void InstanceIDMap::AddTo(std::atomic<uint32_t>& count, int32_t delta)
{
    count.store(count.load(std::memory_order_relaxed) + static_cast<uint32_t>(delta), std::memory_order_relaxed);
}

// Doubles until the count is strictly below half the buckets: 15 elements fit in 32, 16 need 64.
// The result stays a power of two, which the hash masks and the probe sequence rely on.
uint32_t InstanceIDMap::SizeFor(uint32_t elementCount)
{
    uint32_t size = kMinimumBucketCount;
    while (elementCount >= size / 2)
        size *= 2;
    return size;
}

uint32_t InstanceIDMap::SizeAfterRebuildFor(uint32_t liveCount)
{
    uint32_t size = kMinimumBucketCount;
    // Keeps live / size below 2/5 in whole numbers: 12 entries keep 32 buckets (60 < 64), 13 get
    // 64 (65 >= 64). The 64-bit products cannot overflow.
    while (uint64_t(liveCount) * 5 >= uint64_t(size) * 2)
        size *= 2;
    return size;
}

// An array larger than a large page is placed on large-page boundaries and backed by large pages
// where the system has them: the IDs of a level's objects hash all over it, so with small pages
// nearly every insertion, lookup and erase would miss the address cache as well as the data cache.
InstanceIDMap::Table* InstanceIDMap::CreateTable(uint32_t bucketCount)
{
    Table* table = new Table;
    const size_t bytes = sizeof(Bucket) * bucketCount;
    const size_t large = LowLevelAllocator::kLargePageBytes;
    const bool onLargePages = bytes > large;
    // The extra large page leaves room to move the start up to a large-page boundary; block keeps
    // the address that has to be freed.
    table->block = ORVEX_MALLOC_ALIGNED(kMemSTL, onLargePages ? bytes + large : bytes, alignof(Bucket));
    table->buckets = onLargePages ? reinterpret_cast<Bucket*>(LowLevelAllocator::LargePageAbove(table->block))
                                  : static_cast<Bucket*>(table->block);
    if (onLargePages)
        LowLevelAllocator::AdviseLargePages(table->buckets, bytes);
    table->bucketCount = bucketCount;
    for (uint32_t i = 0; i < bucketCount; ++i)
    {
        new (&table->buckets[i].key) std::atomic<int32_t>(kEmptyKey);
        new (&table->buckets[i].value) std::atomic<Object*>(nullptr);
    }
    return table;
}

void InstanceIDMap::DestroyTable(Table* table)
{
    if (!table)
        return;
    const size_t bytes = sizeof(Bucket) * table->bucketCount;
    if (bytes > LowLevelAllocator::kLargePageBytes)
        LowLevelAllocator::AdviseSmallPages(table->buckets, bytes);
    ORVEX_FREE(kMemSTL, table->block);
    delete table;
}

InstanceIDMap::InstanceIDMap(uint32_t initialBuckets)
{
    uint32_t count = kMinimumBucketCount;
    while (count < initialBuckets)
        count *= 2;
    m_Table.store(CreateTable(count), std::memory_order_release);
    SetThresholds(count);
}

InstanceIDMap::~InstanceIDMap()
{
    FreeRetiredTables();
    DestroyTable(m_Table.load(std::memory_order_relaxed));
}

void InstanceIDMap::SetThresholds(uint32_t bucketCount)
{
    // Fractions are cut off: 32 buckets give 6 and 16. The last call passes the flag unchanged, to
    // recompute m_CheckSizeFrom from the new enlarge threshold.
    m_ShrinkThreshold = static_cast<uint32_t>(bucketCount * 0.2);
    m_EnlargeThreshold = static_cast<uint32_t>(bucketCount * 0.5);
    SetShrinkPending(m_ShrinkPending);
}

void InstanceIDMap::SetShrinkPending(bool pending)
{
    m_ShrinkPending = pending;
    // Zero sends the next insertion to the slow path whatever the element count, since the shrink
    // check is made there.
    m_CheckSizeFrom = pending ? 0 : m_EnlargeThreshold;
}

// Inlined, as is Publish: an insertion's fast path then calls nothing and saves no registers.
[[gnu::always_inline]] inline uint32_t InstanceIDMap::FindPosition(const Table* table, int32_t key, uint32_t hash, bool& found) const
{
    const uint32_t mask = table->bucketCount - 1;
    const bool anyDeleted = m_DeletedCount.load(std::memory_order_relaxed) > 0;
    // Steps of 1, 2, 3 give offsets 0, 1, 3, 6 from the first bucket, which reach every bucket of
    // a power-of-two table. The walk for an absent key ends because insertions keep live and
    // deleted buckets together at or below half the array, so empty ones remain.
    uint32_t bucket = hash & mask;
    int64_t firstDeleted = -1;
    for (uint32_t probe = 1;; ++probe)
    {
        int32_t k = table->buckets[bucket].key.load(std::memory_order_acquire);
        if (k == kEmptyKey)
        {
            found = false;
            return firstDeleted >= 0 ? static_cast<uint32_t>(firstDeleted) : bucket;
        }
        if (anyDeleted && k == kDeletedKey)
        {
            // An insertion may take the first deleted bucket passed, but the walk goes on to an
            // empty one, as the key may lie further along; stopping here could store it twice.
            if (firstDeleted < 0)
                firstDeleted = bucket;
        }
        else if (k == key)
        {
            found = true;
            return bucket;
        }
        bucket = (bucket + probe) & mask;
    }
}

Object* InstanceIDMap::Find(int32_t key) const
{
    if (key == kEmptyKey || key == kDeletedKey || GetLiveCount() == 0)
        return nullptr;
    const Table* table = m_Table.load(std::memory_order_acquire);
    const uint32_t mask = table->bucketCount - 1;
    uint32_t bucket = Hash(key) & mask;
    for (uint32_t probe = 1;; ++probe)
    {
        int32_t k = table->buckets[bucket].key.load(std::memory_order_acquire);
        if (k == key)
            return table->buckets[bucket].value.load(std::memory_order_relaxed);
        // A deleted bucket matches neither test and is walked past, because the key may have been
        // placed beyond it.
        if (k == kEmptyKey)
            return nullptr;
        bucket = (bucket + probe) & mask;
    }
}

int64_t InstanceIDMap::GetBucketIndex(int32_t key) const
{
    bool found = false;
    uint32_t bucket = FindPosition(m_Table.load(std::memory_order_acquire), key, Hash(key), found);
    return found ? static_cast<int64_t>(bucket) : -1;
}

void InstanceIDMap::FillEmpty(Table* table)
{
    for (uint32_t i = 0; i < table->bucketCount; ++i)
    {
        table->buckets[i].key.store(kEmptyKey, std::memory_order_relaxed);
        table->buckets[i].value.store(nullptr, std::memory_order_relaxed);
    }
}

void InstanceIDMap::PlaceFresh(Table* table, int32_t key, Object* object)
{
    const uint32_t mask = table->bucketCount - 1;
    uint32_t bucket = Hash(key) & mask;
    for (uint32_t probe = 1; table->buckets[bucket].key.load(std::memory_order_relaxed) != kEmptyKey; ++probe)
        bucket = (bucket + probe) & mask;
    table->buckets[bucket].value.store(object, std::memory_order_relaxed);
    table->buckets[bucket].key.store(key, std::memory_order_relaxed);
}

uint32_t InstanceIDMap::RebuildInPlace(Table* table)
{
    // An entry's place depends on the buckets occupied when it went in, so dropping deleted
    // buckets means copying the live entries out and placing them again in an emptied array.
    std::vector<std::pair<int32_t, Object*>> live;
    live.reserve(GetLiveCount());
    for (uint32_t i = 0; i < table->bucketCount; ++i)
    {
        int32_t key = table->buckets[i].key.load(std::memory_order_relaxed);
        if (key != kEmptyKey && key != kDeletedKey)
            live.emplace_back(key, table->buckets[i].value.load(std::memory_order_relaxed));
    }
    FillEmpty(table);
    for (const auto& entry : live)
        PlaceFresh(table, entry.first, entry.second);
    return static_cast<uint32_t>(live.size());
}

void InstanceIDMap::Rebuild(uint32_t bucketCount, bool mayFreeOldTables)
{
    Table* old = m_Table.load(std::memory_order_relaxed);
    if (mayFreeOldTables && bucketCount == old->bucketCount)
    {
        // No reader can be inside the array, so it is reused: a map as large as a whole level's
        // objects would otherwise touch all of a fresh array's pages at every load.
        m_ElementCount.store(RebuildInPlace(old), std::memory_order_relaxed);
        m_DeletedCount.store(0, std::memory_order_relaxed);
        FreeRetiredTables();
        return;
    }
    Table* table = CreateTable(bucketCount);
    uint32_t live = 0;
    for (uint32_t i = 0; i < old->bucketCount; ++i)
    {
        int32_t key = old->buckets[i].key.load(std::memory_order_relaxed);
        if (key == kEmptyKey || key == kDeletedKey)
            continue;
        PlaceFresh(table, key, old->buckets[i].value.load(std::memory_order_relaxed));
        ++live;
    }
    // Readers that load the new pointer see every bucket filled above.
    m_Table.store(table, std::memory_order_release);
    m_ElementCount.store(live, std::memory_order_relaxed);
    m_DeletedCount.store(0, std::memory_order_relaxed);
    SetThresholds(bucketCount);

    if (mayFreeOldTables)
    {
        DestroyTable(old);
        FreeRetiredTables();
    }
    else
        m_Retired.push_back(old);
}

void InstanceIDMap::GrowBeforeInsert(bool mayFreeOldTables)
{
    const uint32_t bucketCount = GetBucketCount();
    if (m_ShrinkPending)
    {
        SetShrinkPending(false);
        const uint32_t live = GetLiveCount();
        if (live < m_ShrinkThreshold && bucketCount > kMinimumBucketCount)
        {
            // Halves while the live entries stay under a fifth of the smaller size: 10 live in 128
            // buckets (threshold 25) go to 64, where 10 < 12, and then to 32.
            uint32_t size = bucketCount / 2;
            while (size > kMinimumBucketCount && live < static_cast<uint32_t>(size * 0.2))
                size /= 2;
            Rebuild(size, mayFreeOldTables);
        }
    }
    const uint32_t elements = GetElementCount();
    if (elements + 1 <= m_EnlargeThreshold)
        return;
    if (SizeFor(elements + 1) <= GetBucketCount())
        return;
    // Sized by live entries, so this can be a mere cleaning. In 64 buckets with 32 elements, 15 of
    // them deleted, 17 + 1 entries keep 64 (90 < 128); with none deleted, 33 entries get 128.
    Rebuild(SizeAfterRebuildFor(GetLiveCount() + 1), mayFreeOldTables);
}

[[gnu::always_inline]] inline void InstanceIDMap::Publish(Table* table, uint32_t bucket, int32_t key, Object* object)
{
    // A deleted bucket is already part of the element count, so reusing it lowers the deleted
    // count instead; the live count rises by one either way.
    const bool reusesDeleted = table->buckets[bucket].key.load(std::memory_order_relaxed) == kDeletedKey;
    table->buckets[bucket].value.store(object, std::memory_order_relaxed);
    table->buckets[bucket].key.store(key, std::memory_order_release);
    if (reusesDeleted)
        AddTo(m_DeletedCount, -1);
    else
        AddTo(m_ElementCount, 1);
}

[[gnu::always_inline]] inline bool InstanceIDMap::InsertIntoCurrentTable(int32_t key, uint32_t hash, Object* object)
{
    Table* table = m_Table.load(std::memory_order_relaxed);
    bool found = false;
    uint32_t bucket = FindPosition(table, key, hash, found);
    if (found)
        return false;
    Publish(table, bucket, key, object);
    return true;
}

bool InstanceIDMap::Insert(int32_t key, uint32_t hash, Object* object, bool mayFreeOldTables)
{
    if (key == kEmptyKey || key == kDeletedKey)
        return false;
    // One comparison covers growth and shrinking, as m_CheckSizeFrom is 0 while a shrink is
    // pending. Upkeep has to precede the search, because a rebuild moves entries and would
    // invalidate a found position.
    if ((mayFreeOldTables && !m_Retired.empty()) || GetElementCount() >= m_CheckSizeFrom)
        return InsertAfterUpkeep(key, hash, object, mayFreeOldTables);
    return InsertIntoCurrentTable(key, hash, object);
}

bool InstanceIDMap::InsertAfterUpkeep(int32_t key, uint32_t hash, Object* object, bool mayFreeOldTables)
{
    if (mayFreeOldTables)
        FreeRetiredTables();
    if (GetElementCount() >= m_CheckSizeFrom)
        GrowBeforeInsert(mayFreeOldTables);
    return InsertIntoCurrentTable(key, hash, object);
}

void InstanceIDMap::Reserve(uint32_t count, bool mayFreeOldTables)
{
    const uint64_t wanted = (uint64_t)GetLiveCount() + count;
    // At this limit SizeFor would need 2^32 buckets, which wraps to 0 in 32 bits, and its loop
    // would never end; just below it the size is 2^31.
    if (wanted >= 0x40000000u)
        return;
    // The room is about to be used: a shrink left pending by earlier erases would only be undone.
    SetShrinkPending(false);
    // With 64 buckets, 20 elements of which 10 are deleted, and 20 more to come, the 30 live
    // entries fit the size, but 20 + 20 passes the threshold of 32, so the table is rebuilt at 64
    // with 10 elements.
    const uint32_t size = SizeFor((uint32_t)wanted);
    // Deleted buckets count against the enlarge threshold until a rebuild drops them.
    if (size > GetBucketCount() || (uint64_t)GetElementCount() + count > m_EnlargeThreshold)
        Rebuild(size > GetBucketCount() ? size : GetBucketCount(), mayFreeOldTables);
}

[[gnu::always_inline]] inline bool InstanceIDMap::EraseMatching(int32_t key, const Object* object, bool anyObject,
                                                                bool mayFreeOldTables)
{
    if (mayFreeOldTables)
        FreeRetiredTables();
    if (key == kEmptyKey || key == kDeletedKey || GetLiveCount() == 0)
        return false;
    Table* table = m_Table.load(std::memory_order_relaxed);
    if (!anyObject)
    {
        const uint32_t mask = table->bucketCount - 1;
        // For IDs two apart, 12 reaches six objects away: erasing 100 fetches the buckets of 112
        // and 88. The sums are unsigned so that they wrap instead of overflowing.
        const uint32_t distance = 2 * kPrefetchDistance;
        __builtin_prefetch(&table->buckets[Hash(static_cast<int32_t>(static_cast<uint32_t>(key) + distance)) & mask], 1);
        __builtin_prefetch(&table->buckets[Hash(static_cast<int32_t>(static_cast<uint32_t>(key) - distance)) & mask], 1);
    }
    bool found = false;
    uint32_t bucket = FindPosition(table, key, Hash(key), found);
    if (!found || (!anyObject && table->buckets[bucket].value.load(std::memory_order_relaxed) != object))
        return false;
    // Marked deleted rather than empty, since an empty bucket would cut off the walk to keys
    // placed beyond it. The element count stays, as the bucket still lengthens walks.
    table->buckets[bucket].key.store(kDeletedKey, std::memory_order_release);
    table->buckets[bucket].value.store(nullptr, std::memory_order_relaxed);
    AddTo(m_DeletedCount, 1);
    // Only a request: the next insertion checks the size, so a long run of erases never rebuilds
    // the table.
    SetShrinkPending(true);
    return true;
}

bool InstanceIDMap::Erase(int32_t key, bool mayFreeOldTables)
{
    return EraseMatching(key, nullptr, true, mayFreeOldTables);
}

bool InstanceIDMap::EraseObject(int32_t key, const Object* object, bool mayFreeOldTables)
{
    return EraseMatching(key, object, false, mayFreeOldTables);
}

void InstanceIDMap::FreeRetiredTables()
{
    for (Table* table : m_Retired)
        DestroyTable(table);
    m_Retired.clear();
}
