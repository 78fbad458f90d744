#pragma once
// A bit per 8-byte address over the 48-bit user address space, telling which addresses are live
// block pointers. Four levels, created zero-filled on demand and freed when their count of live
// blocks returns to zero. Not locked: the owning allocator serialises access.

#include <cstddef>
#include <cstdint>

template <class LLAllocator>
class AllocationBlockTable
{
public:
    // Address bits per level, from the top: root, second, third level, leaf word, bit in word.
    enum
    {
        kGranularityBits = 3,
        kBitBits = 5,
        kWordBits = 6,
        kThirdBits = 10,
        kSecondBits = 12,
        kRootBits = 12,
        kAddressBits = kGranularityBits + kBitBits + kWordBits + kThirdBits + kSecondBits + kRootBits,
    };
    static_assert(kAddressBits == 48, "the table covers 48-bit addresses");

    AllocationBlockTable() = default;
    ~AllocationBlockTable() { Clear(); }
    AllocationBlockTable(const AllocationBlockTable&) = delete;
    AllocationBlockTable& operator=(const AllocationBlockTable&) = delete;

    bool Contains(const void* p) const
    {
        uintptr_t a;
        if (!Addressable(p, a))
            return false;
        if (!m_Root)
            return false;
        const Second* second = m_Root->entries[RootIndex(a)];
        if (!second)
            return false;
        const Third* third = second->entries[SecondIndex(a)];
        if (!third)
            return false;
        const Leaf* leaf = third->entries[ThirdIndex(a)];
        if (!leaf)
            return false;
        return (leaf->words[WordIndex(a)] & BitMask(a)) != 0;
    }

    // False when a table could not be created (the pointer is then not recorded).
    bool Insert(const void* p)
    {
        uintptr_t a;
        if (!Addressable(p, a))
            return false;
        if (!m_Root && !(m_Root = Create<Root>()))
            return false;
        Second*& second = m_Root->entries[RootIndex(a)];
        if (!second && !(second = Create<Second>()))
            return ReleaseEmptyPath(a);
        Third*& third = second->entries[SecondIndex(a)];
        if (!third && !(third = Create<Third>()))
            return ReleaseEmptyPath(a);
        Leaf*& leaf = third->entries[ThirdIndex(a)];
        if (!leaf && !(leaf = Create<Leaf>()))
            return ReleaseEmptyPath(a);
        uint32_t& word = leaf->words[WordIndex(a)];
        if (word & BitMask(a))
            return true;
        word |= BitMask(a);
        ++leaf->count;
        ++third->count;
        ++second->count;
        ++m_Root->count;
        return true;
    }

    void Remove(const void* p)
    {
        if (!Contains(p))
            return;
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        Second*& second = m_Root->entries[RootIndex(a)];
        Third*& third = second->entries[SecondIndex(a)];
        Leaf*& leaf = third->entries[ThirdIndex(a)];
        leaf->words[WordIndex(a)] &= ~BitMask(a);
        if (--leaf->count == 0)
            Destroy(leaf);
        if (--third->count == 0)
            Destroy(third);
        if (--second->count == 0)
            Destroy(second);
        if (--m_Root->count == 0)
            Destroy(m_Root);
    }

    // Bytes the tables take, counted as the allocator's overhead.
    size_t TableBytes() const { return m_TableBytes; }

private:
    struct Leaf
    {
        uint32_t words[1 << kWordBits];
        uint32_t count;
    };
    struct Third
    {
        Leaf* entries[1 << kThirdBits];
        uint32_t count;
    };
    struct Second
    {
        Third* entries[1 << kSecondBits];
        uint32_t count;
    };
    struct Root
    {
        Second* entries[1 << kRootBits];
        uint32_t count;
    };

    static bool Addressable(const void* p, uintptr_t& a)
    {
        a = reinterpret_cast<uintptr_t>(p);
        return (a >> kAddressBits) == 0 && (a & ((1u << kGranularityBits) - 1)) == 0;
    }
    static size_t RootIndex(uintptr_t a) { return (a >> (kAddressBits - kRootBits)) & ((1u << kRootBits) - 1); }
    static size_t SecondIndex(uintptr_t a)
    {
        return (a >> (kGranularityBits + kBitBits + kWordBits + kThirdBits)) & ((1u << kSecondBits) - 1);
    }
    static size_t ThirdIndex(uintptr_t a) { return (a >> (kGranularityBits + kBitBits + kWordBits)) & ((1u << kThirdBits) - 1); }
    static size_t WordIndex(uintptr_t a) { return (a >> (kGranularityBits + kBitBits)) & ((1u << kWordBits) - 1); }
    static uint32_t BitMask(uintptr_t a) { return 1u << ((a >> kGranularityBits) & ((1u << kBitBits) - 1)); }

    template <class T>
    T* Create()
    {
        T* table = static_cast<T*>(LLAllocator::Calloc(1, sizeof(T)));
        if (table)
            m_TableBytes += sizeof(T);
        return table;
    }

    template <class T>
    void Destroy(T*& table)
    {
        LLAllocator::Free(table);
        m_TableBytes -= sizeof(T);
        table = nullptr;
    }

    // After a failed table creation: drops the tables on the address's path that hold no block.
    bool ReleaseEmptyPath(uintptr_t a)
    {
        Second*& second = m_Root->entries[RootIndex(a)];
        if (second)
        {
            Third*& third = second->entries[SecondIndex(a)];
            if (third && third->count == 0)
                Destroy(third);
            if (second->count == 0)
                Destroy(second);
        }
        if (m_Root->count == 0)
            Destroy(m_Root);
        return false;
    }

    void Clear()
    {
        if (!m_Root)
            return;
        for (Second*& second : m_Root->entries)
        {
            if (!second)
                continue;
            for (Third*& third : second->entries)
            {
                if (!third)
                    continue;
                for (Leaf*& leaf : third->entries)
                    if (leaf)
                        Destroy(leaf);
                Destroy(third);
            }
            Destroy(second);
        }
        Destroy(m_Root);
    }

    Root* m_Root = nullptr;
    size_t m_TableBytes = 0;
};
