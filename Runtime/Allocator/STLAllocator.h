#pragma once
// Standard-container allocator that carries a memory label.

#include <cstddef>
#include <new>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"

template <class T, MemLabelId Label = kMemSTL>
class stl_allocator
{
public:
    typedef T value_type;
    template <class U>
    struct rebind
    {
        typedef stl_allocator<U, Label> other;
    };

    stl_allocator() noexcept = default;
    template <class U>
    stl_allocator(const stl_allocator<U, Label>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        // A size of 0 would give null, which containers take as failure.
        const size_t size = count == 0 ? 1 : count * sizeof(T);
        void* p = AllocateAlignedWithLabel(size, kDefaultMemoryAlignment, Label, kAllocateOptionNone,
                                           "Runtime/Allocator/STLAllocator", __LINE__);
        // Containers cannot take null; the out-of-memory report has been printed.
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) noexcept { ReleaseWithLabel(p, Label); }

    template <class U>
    bool operator==(const stl_allocator<U, Label>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const stl_allocator<U, Label>&) const noexcept { return false; }
};

template <MemLabelId Label>
using LabelledString = std::basic_string<char, std::char_traits<char>, stl_allocator<char, Label>>;
