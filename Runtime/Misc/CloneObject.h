#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Allocator/MemLabels.h"
#include "Runtime/Numerics/Quaternion.h"
#include "Runtime/Numerics/Vector3.h"
#include "Runtime/Serialize/FileCache.h"

class Object;

// Source instance ID -> copy instance ID, sorted by source ID.
class TempRemapTable
{
public:
    typedef std::pair<int, int> Entry;
    typedef std::vector<Entry>::const_iterator const_iterator;

    TempRemapTable() { m_Entries.reserve(64); }
    void Insert(int sourceID, int copyID);
    // The copy's ID, or 0 when the ID is not a source of this cloning.
    int Find(int sourceID) const;

    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    size_t size() const { return m_Entries.size(); }

private:
    std::vector<Entry> m_Entries;
};

// An in-memory stream of 256-byte blocks for the write transfer of a cloning.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };
    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;

    bool CompleteWriting(size_t length) override;
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(size_t block) override { m_LockCount--; }
    size_t GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Length; }

    const std::vector<uint8_t*>& GetBlocks() const { return m_Blocks; }

private:
    void ResizeBlocks(size_t count);

    size_t m_Length;
    int m_LockCount;
    MemLabelId m_Label;
    std::vector<uint8_t*> m_Blocks;
};

// Copies the object; a game object or a component brings its game object with every
// component and every descendant. The copy is named with "(Clone)" appended.
Object* CloneObject(Object& source);
Object* Instantiate(Object& source, const Vector3f& position, const Quaternionf& rotation);

// The steps of the two above, for callers that do work before the copies wake.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation, TempRemapTable& table);
Object* CloneObjectImpl(Object& source, TempRemapTable& table);
void AwakeClonedObjects(const TempRemapTable& table);

// Destroys the object (with what depends on it) once the delay has passed.
void DestroyObjectDelayed(Object* object, float delaySeconds);
