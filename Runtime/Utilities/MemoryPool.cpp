#include "Runtime/Utilities/MemoryPool.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
// Free elements hold the link in their first bytes; elements need not be
// pointer-aligned, so the link is copied rather than dereferenced.
void* ReadLink(const void* element)
{
    void* next;
    std::memcpy(&next, element, sizeof(next));
    return next;
}

void WriteLink(void* element, void* next)
{
    std::memcpy(element, &next, sizeof(next));
}

// A free element must be able to hold the link.
const int kMinElementSize = (int)sizeof(void*);
}

MemoryPool::MemoryPool(bool, const char* name, int elementSize, int blockSize, MemLabelId label)
    : m_Name(name)
    , m_ElementSize(std::max(elementSize, kMinElementSize))
    , m_BlockSize(blockSize)
    , m_ElementsPerBlock(blockSize / m_ElementSize)
    , m_Blocks(label)
    , m_FreeList(nullptr)
    , m_AllowGrowing(true)
    , m_Label(label)
{
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > (size_t)m_ElementSize)
    {
        ErrorString(Format("requested larger amount than block size! requested: %d, blocksize: %d", (int)size, m_ElementSize));
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AddBlock();
    if (m_FreeList == nullptr)
        return nullptr;

    void* element = m_FreeList;
    m_FreeList = ReadLink(element);
    return element;
}

void MemoryPool::Deallocate(void* element)
{
    if (element == nullptr)
        return;
    WriteLink(element, m_FreeList);
    m_FreeList = element;
}

void MemoryPool::DeallocateAll()
{
    for (void* block : m_Blocks)
        ReleaseWithLabel(block, m_Label);
    m_Blocks.clear();
    m_FreeList = nullptr;
}

void MemoryPool::AddBlock()
{
    // A block too small for one element would be allocated and never used.
    if (!m_AllowGrowing || m_ElementsPerBlock <= 0)
        return;

    char* block = static_cast<char*>(AllocateAlignedWithLabel(m_BlockSize, 16, m_Label, kAllocateOptionNone,
                                                               "Runtime/Utilities/MemoryPool", __LINE__));
    if (block == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    m_Blocks.push_back(block);

    for (int i = 0; i < m_ElementsPerBlock - 1; ++i)
        WriteLink(block + i * m_ElementSize, block + (i + 1) * m_ElementSize);
    WriteLink(block + (m_ElementsPerBlock - 1) * m_ElementSize, m_FreeList);
    m_FreeList = block;
}
