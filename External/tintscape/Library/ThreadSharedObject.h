#pragma once
// Objects shared between the threads that build and draw: an atomic
// reference count, 1 at construction; the last Release deletes.
#include <atomic>

namespace Tintscape
{
class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;
    virtual ~ThreadSharedObject() {}

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }
    int GetRefCount() const { return m_RefCount.load(); }

private:
    std::atomic<int> m_RefCount;
};
} // namespace Tintscape
