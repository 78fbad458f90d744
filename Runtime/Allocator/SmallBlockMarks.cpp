#include "Runtime/Allocator/SmallBlockMarks.h"

#include <sys/mman.h>

uint8_t* SmallBlockMarks::s_Cells = nullptr;

namespace
{
// Address space only: a page of cells takes memory when a block of its 64 KB of pages is marked.
uint8_t* ReserveCells()
{
#if ORVEX_SANITIZE
    return nullptr; // the sanitizer sees each block come from and go to the C library
#else
    void* cells = mmap(nullptr, SmallBlockPages::kReservedBytes / SmallBlockMarks::kCellBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return cells == MAP_FAILED ? nullptr : static_cast<uint8_t*>(cells);
#endif
}

std::atomic<int> gNextOwner{1};
} // namespace

uint8_t SmallBlockMarks::TakeOwner()
{
    static uint8_t* const cells = s_Cells = ReserveCells();
    if (!cells)
        return 0;
    const int owner = gNextOwner.fetch_add(1, std::memory_order_relaxed);
    return owner <= kMaxOwners ? static_cast<uint8_t>(owner) : 0;
}
