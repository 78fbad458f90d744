#pragma once
// A mark per 8-byte address over the 48-bit user address space, telling which addresses are live
// block pointers. Four levels, created zero-filled on demand and kept once made: a heap that
// empties and fills again (a level load, a frame's allocations) would otherwise free and zero the
// same tables over and over. Lock-free: levels are published with a compare-and-swap and marks
// are set and cleared atomically, so threads need no common lock to allocate and free.
//
// The marks are bits by default. With a byte per block (for blocks aligned to 16 bytes) no two
// blocks share a mark's memory, so a mark is set with a plain store instead of a locked
// instruction, at four times the table's size.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

template <class LLAllocator, bool kBytePerBlock = false>
class AllocationBlockTable
{
public:
    // Address bits per level, from the top: root, second, third level, leaf word, mark in word.
    // A leaf of bits covers 4 MB (a 64 KB leaf): C libraries that keep each size class in pages
    // of its own spread a thread's consecutive blocks over megabytes, and a smaller leaf would
    // miss the thread's hint at nearly every block. A leaf of bytes covers 16 KB.
    enum
    {
        kGranularityBits = kBytePerBlock ? 4 : 3,
        kBitBits = kBytePerBlock ? 0 : 5,
        kWordBits = kBytePerBlock ? 10 : 14,
        kThirdBits = kBytePerBlock ? 10 : 4,
        kSecondBits = kBytePerBlock ? 12 : 10,
        kRootBits = 12,
        kAddressBits = kGranularityBits + kBitBits + kWordBits + kThirdBits + kSecondBits + kRootBits,
    };
    static_assert(kAddressBits == 48, "the table covers 48-bit addresses");

    AllocationBlockTable() : m_Id(s_NextId.fetch_add(1, std::memory_order_relaxed) + 1) {}
    ~AllocationBlockTable() { Clear(); }
    AllocationBlockTable(const AllocationBlockTable&) = delete;
    AllocationBlockTable& operator=(const AllocationBlockTable&) = delete;

    bool Contains(const void* p) const
    {
        const Word* word = FindWord(p);
        return word && (word->load(std::memory_order_acquire) & BitMask(reinterpret_cast<uintptr_t>(p))) != 0;
    }

    // False when a table could not be created (the pointer is then not recorded). Blocks made
    // one after another mostly share the leaf this thread used last, so that case is inline.
    bool Insert(const void* p)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        if (Leaf* hinted = HintedLeaf(a); __builtin_expect(hinted != nullptr && Addressable(a), 1))
        {
            Mark(hinted->words[WordIndex(a)], a);
            return true;
        }
        return InsertWalking(p);
    }

    // Clears the pointer's bit; true when it was set. Of two threads removing the same pointer
    // only one sees true.
    bool Remove(const void* p)
    {
        Word* word = const_cast<Word*>(FindWord(p));
        if (!word)
            return false;
        const WordValue mask = BitMask(reinterpret_cast<uintptr_t>(p));
        if (!(word->load(std::memory_order_relaxed) & mask))
            return false;
        if constexpr (kBytePerBlock)
            return word->exchange(0, std::memory_order_acq_rel) != 0;
        else
            return (word->fetch_and(~mask, std::memory_order_acq_rel) & mask) != 0;
    }

    // Bytes the tables take, counted as the allocator's overhead.
    size_t TableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }

private:
    typedef std::conditional_t<kBytePerBlock, uint8_t, uint32_t> WordValue;
    typedef std::atomic<WordValue> Word;
    struct Leaf
    {
        Word words[1 << kWordBits];
    };

    // A byte is the block's alone: no other thread writes it while this one makes the block.
    static void Mark(Word& word, uintptr_t a)
    {
        if constexpr (kBytePerBlock)
            word.store(1, std::memory_order_release);
        else
            word.fetch_or(BitMask(a), std::memory_order_release);
    }
    struct Third
    {
        std::atomic<Leaf*> entries[1 << kThirdBits];
    };
    struct Second
    {
        std::atomic<Third*> entries[1 << kSecondBits];
    };
    struct Root
    {
        std::atomic<Second*> entries[1 << kRootBits];
    };

    static bool Addressable(uintptr_t a) { return (a >> kAddressBits) == 0 && (a & ((1u << kGranularityBits) - 1)) == 0; }
    static bool Addressable(const void* p, uintptr_t& a)
    {
        a = reinterpret_cast<uintptr_t>(p);
        return Addressable(a);
    }

    __attribute__((noinline)) bool InsertWalking(const void* p)
    {
        uintptr_t a;
        if (!Addressable(p, a))
            return false;
        Root* root = GetOrCreate(m_Root);
        Second* second = root ? GetOrCreate(root->entries[RootIndex(a)]) : nullptr;
        Third* third = second ? GetOrCreate(second->entries[SecondIndex(a)]) : nullptr;
        Leaf* leaf = third ? GetOrCreate(third->entries[ThirdIndex(a)]) : nullptr;
        if (!leaf)
            return false;
        Hint(a, leaf);
        Mark(leaf->words[WordIndex(a)], a);
        return true;
    }
    static size_t RootIndex(uintptr_t a) { return (a >> (kAddressBits - kRootBits)) & ((1u << kRootBits) - 1); }
    static size_t SecondIndex(uintptr_t a)
    {
        return (a >> (kGranularityBits + kBitBits + kWordBits + kThirdBits)) & ((1u << kSecondBits) - 1);
    }
    static size_t ThirdIndex(uintptr_t a) { return (a >> (kGranularityBits + kBitBits + kWordBits)) & ((1u << kThirdBits) - 1); }
    static size_t WordIndex(uintptr_t a) { return (a >> (kGranularityBits + kBitBits)) & ((1u << kWordBits) - 1); }
    static WordValue BitMask(uintptr_t a)
    {
        if constexpr (kBytePerBlock)
            return 1;
        else
            return 1u << ((a >> kGranularityBits) & ((1u << kBitBits) - 1));
    }

    // The leaves this thread last used, by table and leaf number: blocks freed one after another
    // mostly lie close together. Leaves live as long as their table, and a table's number is
    // never reused, so a hint can only lead to a live leaf. Each table has slots of its own (the
    // engine has fewer tables than slots): an object and its strings and arrays come from
    // different allocators one after another, and a single hint would miss at every turn. A
    // table's slots are by the leaf number's low bits, so that blocks taken by turns from two
    // neighbouring leaves (a string's and an array's size class) keep both hinted.
    struct LeafHint
    {
        uint64_t table;
        uintptr_t leafNumber;
        Leaf* leaf;
    };
    // A leaf of bytes covers 16 KB only: the blocks a thread takes by turns from every size class
    // of the engine's pages lie in some thirty leaves at once, so those tables keep more hints,
    // their slots by a hash of the leaf number (the classes' leaves lie a chunk apart).
    enum { kHintTables = 8, kHintWays = kBytePerBlock ? 64 : 4, kHintWayBits = kBytePerBlock ? 6 : 2 };
    static uintptr_t LeafNumber(uintptr_t a) { return a >> (kGranularityBits + kBitBits + kWordBits); }
    static size_t HintWay(uintptr_t leafNumber)
    {
        if constexpr (kBytePerBlock)
            return size_t((uint64_t(leafNumber) * 0x9E3779B97F4A7C15ull) >> (64 - kHintWayBits));
        else
            return leafNumber & (kHintWays - 1);
    }
    LeafHint& HintSlot(uintptr_t a) const { return t_Hints[(m_Id % kHintTables) * kHintWays + HintWay(LeafNumber(a))]; }
    Leaf* HintedLeaf(uintptr_t a) const
    {
        const LeafHint& hint = HintSlot(a);
        return hint.table == m_Id && hint.leafNumber == LeafNumber(a) ? hint.leaf : nullptr;
    }
    void Hint(uintptr_t a, Leaf* leaf) const { HintSlot(a) = LeafHint{ m_Id, LeafNumber(a), leaf }; }

    const Word* FindWord(const void* p) const
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(p);
        if (const Leaf* hinted = HintedLeaf(a); __builtin_expect(hinted != nullptr && Addressable(a), 1))
            return &hinted->words[WordIndex(a)];
        return FindWordWalking(p);
    }

    __attribute__((noinline)) const Word* FindWordWalking(const void* p) const
    {
        uintptr_t a;
        if (!Addressable(p, a))
            return nullptr;
        const Root* root = m_Root.load(std::memory_order_acquire);
        if (!root)
            return nullptr;
        const Second* second = root->entries[RootIndex(a)].load(std::memory_order_acquire);
        if (!second)
            return nullptr;
        const Third* third = second->entries[SecondIndex(a)].load(std::memory_order_acquire);
        if (!third)
            return nullptr;
        Leaf* leaf = third->entries[ThirdIndex(a)].load(std::memory_order_acquire);
        if (!leaf)
            return nullptr;
        Hint(a, leaf);
        return &leaf->words[WordIndex(a)];
    }

    // The table in the slot, made zero-filled when there is none. Two threads that make one at
    // once keep the first and give the other back.
    template <class T>
    T* GetOrCreate(std::atomic<T*>& slot)
    {
        T* table = slot.load(std::memory_order_acquire);
        if (table)
            return table;
        T* made = static_cast<T*>(LLAllocator::Calloc(1, sizeof(T)));
        if (!made)
            return nullptr;
        if (slot.compare_exchange_strong(table, made, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            m_TableBytes.fetch_add(sizeof(T), std::memory_order_relaxed);
            return made;
        }
        LLAllocator::Free(made);
        return table;
    }

    void Clear()
    {
        Root* root = m_Root.load(std::memory_order_relaxed);
        if (!root)
            return;
        for (auto& secondSlot : root->entries)
        {
            Second* second = secondSlot.load(std::memory_order_relaxed);
            if (!second)
                continue;
            for (auto& thirdSlot : second->entries)
            {
                Third* third = thirdSlot.load(std::memory_order_relaxed);
                if (!third)
                    continue;
                for (auto& leaf : third->entries)
                    LLAllocator::Free(leaf.load(std::memory_order_relaxed));
                LLAllocator::Free(third);
            }
            LLAllocator::Free(second);
        }
        LLAllocator::Free(root);
        m_Root.store(nullptr, std::memory_order_relaxed);
        m_TableBytes.store(0, std::memory_order_relaxed);
    }

    static inline std::atomic<uint64_t> s_NextId{0};
    static inline constinit thread_local LeafHint t_Hints[kHintTables * kHintWays]{};
    const uint64_t m_Id;
    std::atomic<Root*> m_Root{nullptr};
    std::atomic<size_t> m_TableBytes{0};
};
