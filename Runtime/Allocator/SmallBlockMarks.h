#pragma once
// Which allocator a block of the small-block pages belongs to, known by its address alone: a
// byte per 16 bytes of the pages' range holds the owner's code at the cell of each block it
// handed out, while the block is its own. Blocks start on an 8-byte grid and at most one starts
// in a cell, so the byte also tells which half of the cell the block starts at: an address
// inside a block is nobody's. Written with plain stores: a block is marked and cleared by the
// thread that holds it.

#include "Runtime/Allocator/SmallBlockPages.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class SmallBlockMarks
{
public:
    enum
    {
        kCellBytes = 16,
        kMaxOwners = 127,   // the byte's top bit is the cell's half
    };

    // A code for a new owner (never reused: a gone owner's blocks may keep their marks), 0 when
    // they are used up or there are no marks (the owner then keeps its blocks out of the pages).
    static uint8_t TakeOwner();

    // Only for addresses the pages own.
    static bool IsMarked(const void* p, uint8_t owner)
    {
        const size_t offset = SmallBlockPages::OffsetOf(p);
        return offset % 8 == 0 && Cell(offset).load(std::memory_order_relaxed) == MarkFor(offset, owner);
    }
    static void Mark(const void* p, uint8_t owner)
    {
        const size_t offset = SmallBlockPages::OffsetOf(p);
        Cell(offset).store(MarkFor(offset, owner), std::memory_order_relaxed);
    }
    static void Clear(const void* p) { Cell(SmallBlockPages::OffsetOf(p)).store(0, std::memory_order_relaxed); }

private:
    static uint8_t MarkFor(size_t offset, uint8_t owner) { return static_cast<uint8_t>(owner | ((offset & 8) << 4)); }
    static std::atomic_ref<uint8_t> Cell(size_t offset) { return std::atomic_ref<uint8_t>(s_Cells[offset / kCellBytes]); }

    static uint8_t* s_Cells;
};
