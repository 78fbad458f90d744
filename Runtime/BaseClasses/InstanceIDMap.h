#pragma once
// Open-addressing hash table from instance ID to object, with triangular probing.
//
// Writers are serialised by the caller (the object-creation mutex). Find takes no lock and stays
// correct while one writer inserts, erases or rehashes: buckets are published value first, key
// last, and a rehash fills a new bucket array before it replaces the old one. An old array is
// freed at once only when the writer says that no lock-free reader can be inside it (the caller
// is the only thread that reads without the lock); otherwise it is retired and freed by the next
// writer that may free.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class Object;

class InstanceIDMap
{
public:
    enum : int32_t { kEmptyKey = -1, kDeletedKey = -2 };
    enum : uint32_t { kMinimumBucketCount = 32, kInitialBucketCount = 0x20000, kPrefetchDistance = 6 };

    explicit InstanceIDMap(uint32_t initialBuckets = kInitialBucketCount);
    ~InstanceIDMap();
    InstanceIDMap(const InstanceIDMap&) = delete;
    InstanceIDMap& operator=(const InstanceIDMap&) = delete;

    static uint32_t Hash(int32_t key)
    {
        uint32_t a = static_cast<uint32_t>(key);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }

    Object* Find(int32_t key) const;
    // Starts loading the key's first bucket into the cache, for an insertion or lookup to come:
    // a large map misses the cache on nearly every key, and the caller has other work meanwhile.
    // The objects of a file are mostly made in order with IDs two apart, so the bucket of the
    // key a few objects ahead is fetched as well: one miss per object then overlaps several
    // objects' work instead of only this one's. Returns the key's hash, for the insertion.
    uint32_t Prefetch(int32_t key) const
    {
        const Table* table = m_Table.load(std::memory_order_acquire);
        const uint32_t mask = table->bucketCount - 1;
        const uint32_t ahead = static_cast<uint32_t>(key) + 2 * kPrefetchDistance;
        const uint32_t hash = Hash(key);
        __builtin_prefetch(&table->buckets[hash & mask], 1);
        __builtin_prefetch(&table->buckets[Hash(static_cast<int32_t>(ahead)) & mask], 1);
        return hash;
    }

    // Starts loading the key's first bucket alone, for a walk that knows the keys to come.
    void PrefetchBucket(int32_t key) const
    {
        const Table* table = m_Table.load(std::memory_order_acquire);
        __builtin_prefetch(&table->buckets[Hash(key) & (table->bucketCount - 1)], 1);
    }

    // An existing key keeps its object; returns whether the pair went in. The marker keys are refused.
    bool Insert(int32_t key, Object* object, bool mayFreeOldTables) { return Insert(key, Hash(key), object, mayFreeOldTables); }
    // The same with the key's hash already at hand (from Prefetch).
    bool Insert(int32_t key, uint32_t hash, Object* object, bool mayFreeOldTables);
    bool Erase(int32_t key, bool mayFreeOldTables);
    // Erases the key only while it maps to this object, in one walk. A level's objects are mostly
    // destroyed in the order they were made or its reverse, so the buckets of the keys a few
    // objects ahead and behind are fetched as well: in a large map every find misses the cache.
    bool EraseObject(int32_t key, const Object* object, bool mayFreeOldTables);
    // Grows the table at once so that count more entries go in without a rebuild.
    void Reserve(uint32_t count, bool mayFreeOldTables);

    // Calls f(instanceID, object) for every live entry, in bucket order.
    template<class F>
    void ForEach(F&& f) const
    {
        const Table* table = m_Table.load(std::memory_order_acquire);
        for (uint32_t i = 0; i < table->bucketCount; ++i)
        {
            int32_t key = table->buckets[i].key.load(std::memory_order_acquire);
            if (key != kEmptyKey && key != kDeletedKey)
                f(key, table->buckets[i].value.load(std::memory_order_relaxed));
        }
    }

    uint32_t GetBucketCount() const { return m_Table.load(std::memory_order_acquire)->bucketCount; }
    uint32_t GetElementCount() const { return m_ElementCount.load(std::memory_order_relaxed); }
    uint32_t GetDeletedCount() const { return m_DeletedCount.load(std::memory_order_relaxed); }
    uint32_t GetLiveCount() const { return GetElementCount() - GetDeletedCount(); }
    size_t GetRetiredTableCount() const { return m_Retired.size(); }
    // The bucket a key lives in, or -1 (for tests of the probing rules).
    int64_t GetBucketIndex(int32_t key) const;

    void FreeRetiredTables();

private:
    struct Bucket
    {
        std::atomic<int32_t> key;
        std::atomic<Object*> value;
    };
    struct Table
    {
        Bucket* buckets;
        uint32_t bucketCount;
        void* block; // the allocation the buckets lie in
    };

    static Table* CreateTable(uint32_t bucketCount);
    static void DestroyTable(Table* table);
    static uint32_t SizeFor(uint32_t elementCount);
    // The size an insertion's rebuild gives: the live entries fill less than 40% of it. With the
    // deleted buckets of objects made and destroyed all the time, a table that the live entries
    // alone fill nearly half would otherwise be rebuilt at the same size after every few
    // insertions; this way a tenth of it at least takes new entries before the next rebuild, and
    // the live entries stay at or above the 20% below which the next erase shrinks it.
    static uint32_t SizeAfterRebuildFor(uint32_t liveCount);
    // Writers are serialised, so a count changes by a plain store: a locked add would wait for
    // every store before it, and an insertion follows the stores that built a fresh object.
    static void AddTo(std::atomic<uint32_t>& count, int32_t delta);
    static void FillEmpty(Table* table);
    // Puts a key known to be absent into a table without deleted buckets.
    static void PlaceFresh(Table* table, int32_t key, Object* object);
    // Drops the deleted buckets of the current array; returns the live count.
    uint32_t RebuildInPlace(Table* table);

    // Erase and EraseObject: anyObject erases the key whatever it maps to; otherwise only while
    // it maps to object, and the buckets of the IDs a few objects away are fetched.
    bool EraseMatching(int32_t key, const Object* object, bool anyObject, bool mayFreeOldTables);
    // Bucket of the key, or the bucket an insertion would take; found tells which.
    uint32_t FindPosition(const Table* table, int32_t key, uint32_t hash, bool& found) const;
    // Stores into an empty or deleted bucket found for an absent key.
    void Publish(Table* table, uint32_t bucket, int32_t key, Object* object);
    bool InsertIntoCurrentTable(int32_t key, uint32_t hash, Object* object);
    // The slow path of an insertion: frees retired tables, shrinks or grows, then inserts.
    bool InsertAfterUpkeep(int32_t key, uint32_t hash, Object* object, bool mayFreeOldTables);
    void GrowBeforeInsert(bool mayFreeOldTables);
    void Rebuild(uint32_t bucketCount, bool mayFreeOldTables);
    void SetThresholds(uint32_t bucketCount);
    void SetShrinkPending(bool pending);

    std::atomic<Table*> m_Table;
    std::atomic<uint32_t> m_ElementCount{0};
    std::atomic<uint32_t> m_DeletedCount{0};
    uint32_t m_ShrinkThreshold = 0;
    uint32_t m_EnlargeThreshold = 0;
    bool m_ShrinkPending = false;
    // An insertion while the element count is below this needs neither a shrink nor a growth
    // check: the enlarge threshold, or 0 while a shrink is pending.
    uint32_t m_CheckSizeFrom = 0;
    std::vector<Table*> m_Retired;
};

// Makes room in the engine's instance-ID map for count objects about to be registered
// (takes the object-creation lock).
void ReserveInstanceIDs(size_t count);
