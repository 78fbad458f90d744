#pragma once
// Front that forwards to the calling thread's own allocator (null when the thread has none).

#include "Runtime/Allocator/BaseAllocator.h"

template <class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    explicit TLSAllocator(const char* name) : BaseAllocator(name) { tCurrent = nullptr; }
    ~TLSAllocator() override { tCurrent = nullptr; }

    // The memory manager only routes here when the thread has an allocator.
    void* Allocate(size_t size, int alignment) override { return tCurrent->Allocate(size, alignment); }
    void* Reallocate(void* p, size_t size, int alignment) override { return tCurrent->Reallocate(p, size, alignment); }
    void Deallocate(void* p) override { tCurrent->Deallocate(p); }
    size_t BlockSize(const void* p) override { return tCurrent->BlockSize(p); }

    bool Contains(const void* p) override { return tCurrent && tCurrent->Contains(p); }
    size_t UsedBytes() const override { return tCurrent ? tCurrent->UsedBytes() : 0; }
    size_t UsedBytesWithOverhead() const override { return tCurrent ? tCurrent->UsedBytesWithOverhead() : 0; }
    size_t ReservedBytes() const override { return tCurrent ? tCurrent->ReservedBytes() : 0; }
    size_t PeakUsedBytes() const override { return tCurrent ? tCurrent->PeakUsedBytes() : 0; }
    bool IsThreadShared() const override { return false; }

    UnderlyingAllocator* GetCurrentAllocator() const { return tCurrent; }
    void SetCurrentAllocator(UnderlyingAllocator* allocator) { tCurrent = allocator; }
    // Takes the calling thread's allocator out of its slot and returns it.
    UnderlyingAllocator* TakeCurrentAllocator()
    {
        UnderlyingAllocator* allocator = tCurrent;
        tCurrent = nullptr;
        return allocator;
    }

private:
    // One front exists per process, so a plain thread-local slot serves as its key.
    static thread_local UnderlyingAllocator* tCurrent;
};

template <class UnderlyingAllocator>
thread_local UnderlyingAllocator* TLSAllocator<UnderlyingAllocator>::tCurrent = nullptr;
