/*
 * Stores a run of bits in one heap array that it owns, copies deeply and frees. resize and setAll
 * finish by zeroing the unused high bits of the last word, so stray fill bits do not show up in
 * whole-word reads. test, set and reset index the array directly and need bit < size(); an empty
 * set has a null array.
 */
#pragma once
// Growable bit set in 32-bit words: bit i is bit (i mod 32) of word i / 32.

#include <cstdint>
#include <cstring>

class DynamicBitSet
{
public:
    DynamicBitSet() = default;
    explicit DynamicBitSet(uint32_t bitCount) { resize(bitCount, false); }
    // The member initializers run first, so the clear() in the assignment deletes a null pointer,
    // which does nothing.
    DynamicBitSet(const DynamicBitSet& other) { *this = other; }
    DynamicBitSet& operator=(const DynamicBitSet& other)
    {
        if (this == &other)
            return *this;
        clear();
        if (other.m_BitCount != 0)
        {
            m_Words = new uint32_t[other.m_WordCount];
            std::memcpy(m_Words, other.m_Words, other.m_WordCount * sizeof(uint32_t));
            m_BitCount = other.m_BitCount;
            m_WordCount = other.m_WordCount;
        }
        return *this;
    }
    ~DynamicBitSet() { delete[] m_Words; }

    uint32_t size() const { return m_BitCount; }

    bool test(uint32_t bit) const { return (m_Words[bit >> 5] >> (bit & 31)) & 1u; }
    void set(uint32_t bit) { m_Words[bit >> 5] |= 1u << (bit & 31); }
    void reset(uint32_t bit) { m_Words[bit >> 5] &= ~(1u << (bit & 31)); }
    void set(uint32_t bit, bool value) { value ? set(bit) : reset(bit); }

    void setAll(bool value)
    {
        if (m_Words)
            std::memset(m_Words, value ? 0xFF : 0, m_WordCount * sizeof(uint32_t));
        clearBitsAboveCount();
    }

    void clear()
    {
        delete[] m_Words;
        m_Words = nullptr;
        m_BitCount = 0;
        m_WordCount = 0;
    }

    // Keeps the old bits up to the smaller size and gives new ones the fill value. Going from 5 to
    // 40 bits with fill true keeps word 0, makes word 1 all ones, sets bits 5 to 31 and then cuts
    // word 1 to 0xFF.
    void resize(uint32_t bitCount, bool fill = false)
    {
        if (bitCount == m_BitCount)
            return;
        if (bitCount == 0)
        {
            clear();
            return;
        }
        uint32_t wordCount = (bitCount + 31) / 32;
        uint32_t* words = new uint32_t[wordCount];
        uint32_t kept = wordCount < m_WordCount ? wordCount : m_WordCount;
        if (kept)
            std::memcpy(words, m_Words, kept * sizeof(uint32_t));
        for (uint32_t w = kept; w < wordCount; ++w)
            words[w] = fill ? 0xFFFFFFFFu : 0u;
        // The unused bits of the old last word take the fill value too.
        for (uint32_t bit = m_BitCount; bit < m_WordCount * 32 && bit < bitCount; ++bit)
        {
            if (fill)
                words[bit >> 5] |= 1u << (bit & 31);
            else
                words[bit >> 5] &= ~(1u << (bit & 31));
        }
        delete[] m_Words;
        m_Words = words;
        m_BitCount = bitCount;
        m_WordCount = wordCount;
        clearBitsAboveCount();
    }

private:
    void clearBitsAboveCount()
    {
        // A remainder of 0 means the last word is full; the mask would then be 0 and wipe it.
        uint32_t used = m_BitCount & 31;
        if (m_Words && used)
            m_Words[m_WordCount - 1] &= (1u << used) - 1u;
    }

    uint32_t* m_Words = nullptr;
    uint32_t m_BitCount = 0;
    uint32_t m_WordCount = 0;
};
