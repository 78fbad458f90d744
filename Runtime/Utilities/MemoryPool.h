#pragma once

#include "Runtime/Utilities/dynamic_array.h"

// A pool of fixed-size elements carved from large blocks. A free element's
// first word links to the next free one, so allocation and release are one
// pointer exchange each; memory goes back only with DeallocateAll.
class MemoryPool
{
public:
    // threadCheck and name only describe the pool; they change nothing. The name is kept, not
    // copied: it must outlive the pool (callers pass literals).
    MemoryPool(bool threadCheck, const char* name, int elementSize, int blockSize, MemLabelId label = kMemPoolAlloc);
    ~MemoryPool();

    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // An element, or null when size exceeds the element size or no block can be added.
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_ElementSize); }
    void Deallocate(void* element);
    void DeallocateAll();

    const char* GetName() const { return m_Name; }
    int GetElementSize() const { return m_ElementSize; }
    int GetBlockSize() const { return m_BlockSize; }
    int GetElementsPerBlock() const { return m_ElementsPerBlock; }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    void AddBlock();

    const char* m_Name;
    int m_ElementSize;
    int m_BlockSize;
    int m_ElementsPerBlock;
    dynamic_array<void*> m_Blocks;
    void* m_FreeList;
    bool m_AllowGrowing;
    MemLabelId m_Label;
};
