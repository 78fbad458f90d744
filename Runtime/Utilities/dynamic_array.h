#pragma once

#include "Runtime/Allocator/MemoryManager.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <type_traits>

// The engine's growable array of plain elements. It carries its memory label
// and can wrap memory it does not own (bit 31 of the capacity word): such a
// buffer is never freed or reallocated, the first growth copies it into an
// owned one. Elements are moved bytewise and new ones are not constructed by
// the *_uninitialized calls, hence the trivially-copyable requirement.
template<class T>
class dynamic_array
{
    static_assert(std::is_trivially_copyable<T>::value, "dynamic_array holds trivially copyable elements");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    enum { kAlignment = 16 };

    explicit dynamic_array(MemLabelId label = kMemDynamicArray)
        : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}

    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label) { assign(other.begin(), other.end()); }

    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    ~dynamic_array()
    {
        if (owns_data())
            deallocate(m_Data);
    }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & kCapacityMask; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemLabelId get_memory_label() const { return m_Label; }
    void set_memory_label(MemLabelId label) { m_Label = label; }

    void reserve(size_t count)
    {
        if (capacity() >= count)
            return;
        if (!owns_data())
        {
            T* buffer = allocate(count);
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(buffer), m_Data, m_Size * sizeof(T));
            m_Data = buffer;
        }
        else
        {
            m_Data = reallocate(m_Data, count);
        }
        m_Capacity = (uint32_t)count;
    }

    // For counts from outside: false, with the array unchanged, when the memory cannot be had.
    bool try_reserve(size_t count)
    {
        if (capacity() >= count)
            return true;
        if (count > kCapacityMask || count > SIZE_MAX / sizeof(T))
            return false;
        T* buffer = static_cast<T*>(AllocateAlignedWithLabel(count * sizeof(T), kAlignment, m_Label,
                                                             kAllocateOptionReturnNullIfOutOfMemory,
                                                             "Runtime/Utilities/dynamic_array", __LINE__));
        if (buffer == nullptr)
            return false;
        take_buffer(buffer, count);
        return true;
    }

    // As reserve, with a fresh buffer placed placeOffset bytes past a multiple of 4 KiB where the
    // allocator can place it so: a copy into it runs at the speed that placement gives.
    void reserve_placed(size_t count, size_t placeOffset)
    {
        if (capacity() >= count || count > kCapacityMask || count > SIZE_MAX / sizeof(T))
            return;
        // Without the memory the array stays as it was: the placement is only a matter of speed.
        if (T* buffer = static_cast<T*>(AllocatePlacedWithLabel(count * sizeof(T), placeOffset, m_Label,
                                                                kAllocateOptionReturnNullIfOutOfMemory,
                                                                "Runtime/Utilities/dynamic_array", __LINE__)))
            take_buffer(buffer, count);
    }

    // Sets the size; new elements are left uninitialised.
    void resize_uninitialized(size_t count, bool doubleOnResize = false)
    {
        if (capacity() < count)
        {
            size_t doubled = capacity() * 2;
            reserve(doubleOnResize && count < doubled ? doubled : count);
        }
        m_Size = (uint32_t)count;
    }

    void resize_initialized(size_t count, const T& value = T(), bool doubleOnResize = false)
    {
        size_t oldSize = m_Size;
        resize_uninitialized(count, doubleOnResize);
        for (size_t i = oldSize; i < count; ++i)
            new (&m_Data[i]) T(value);
    }

    // The container form the transfers use: new elements are value-initialised.
    void resize(size_t count) { resize_initialized(count); }

    void push_back(const T& value)
    {
        if (capacity() < (size_t)m_Size + 1)
        {
            // value may live inside the buffer that grows.
            T copy = value;
            reserve(capacity() == 0 ? 1 : capacity() * 2);
            m_Data[m_Size++] = copy;
            return;
        }
        m_Data[m_Size++] = value;
    }

    T& push_back()
    {
        resize_uninitialized(m_Size + 1, true);
        return back();
    }

    void pop_back() { if (m_Size != 0) --m_Size; }

    template<class InputIterator>
    void assign(InputIterator first, InputIterator last)
    {
        size_t count = (size_t)(last - first);
        m_Size = 0;
        reserve(count);
        for (size_t i = 0; i < count; ++i, ++first)
            m_Data[i] = *first;
        m_Size = (uint32_t)count;
    }

    // Wraps memory this array does not own; it is neither freed nor reallocated.
    void assign_external(T* first, T* last)
    {
        if (owns_data())
            deallocate(m_Data);
        m_Data = first;
        m_Size = (uint32_t)(last - first);
        m_Capacity = m_Size | kNotOwnedBit;
    }

    iterator insert(iterator pos, const T& value) { return insert(pos, &value, &value + 1); }

    iterator insert(iterator pos, const T* first, const T* last)
    {
        size_t index = (size_t)(pos - m_Data);
        size_t count = (size_t)(last - first);
        if (count == 0)
            return m_Data + index;
        dynamic_array copy(m_Label);
        const T* source = first;
        if (first >= m_Data && first < m_Data + m_Size)
        {
            // Inserting a range of this array into itself.
            copy.assign(first, last);
            source = copy.data();
        }
        size_t oldSize = m_Size;
        resize_uninitialized(oldSize + count, true);
        std::memmove(static_cast<void*>(m_Data + index + count), m_Data + index, (oldSize - index) * sizeof(T));
        std::memcpy(static_cast<void*>(m_Data + index), source, count * sizeof(T));
        return m_Data + index;
    }

    iterator erase(iterator pos) { return erase(pos, pos + 1); }

    iterator erase(iterator first, iterator last)
    {
        size_t index = (size_t)(first - m_Data);
        size_t count = (size_t)(last - first);
        std::memmove(static_cast<void*>(first), last, (size_t)(end() - last) * sizeof(T));
        m_Size -= (uint32_t)count;
        return m_Data + index;
    }

    // Frees an owned buffer; size and capacity become 0.
    void clear()
    {
        if (owns_data() && m_Data != nullptr)
            deallocate(m_Data);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void swap(dynamic_array& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static constexpr uint32_t kNotOwnedBit = 0x80000000U;
    static constexpr uint32_t kCapacityMask = 0x7FFFFFFFU;

    // Moves the elements into a new buffer of count elements, which the array then owns.
    void take_buffer(T* buffer, size_t count)
    {
        if (m_Size != 0)
            std::memcpy(static_cast<void*>(buffer), m_Data, m_Size * sizeof(T));
        if (owns_data())
            deallocate(m_Data);
        m_Data = buffer;
        m_Capacity = (uint32_t)count;
    }

    T* allocate(size_t count)
    {
        return static_cast<T*>(AllocateAlignedWithLabel(count * sizeof(T), kAlignment, m_Label, kAllocateOptionNone,
                                                        "Runtime/Utilities/dynamic_array", __LINE__));
    }

    T* reallocate(T* data, size_t count)
    {
        return static_cast<T*>(ReallocateAlignedWithLabel(data, count * sizeof(T), kAlignment, m_Label, kAllocateOptionNone,
                                                          "Runtime/Utilities/dynamic_array", __LINE__));
    }

    void deallocate(T* data)
    {
        if (data != nullptr)
            ReleaseWithLabel(data, m_Label);
    }

    T* m_Data;
    MemLabelId m_Label;
    uint32_t m_Size;
    uint32_t m_Capacity;
};
