#pragma once
// The two links a free small block holds in its first bytes while it waits in a list: the next
// block, and the one after that, so that a list walked one block per allocation can fetch ahead
// (every block of the lists has room for both).

namespace BlockLinks
{
inline void* Word(const void* block, int index)
{
    void* word;
    __builtin_memcpy(&word, static_cast<const char*>(block) + index * sizeof(void*), sizeof(word));
    return word;
}
inline void SetWord(void* block, int index, void* word)
{
    __builtin_memcpy(static_cast<char*>(block) + index * sizeof(void*), &word, sizeof(word));
}
inline void* Next(const void* block) { return Word(block, 0); }
inline void* Skip(const void* block) { return Word(block, 1); }
inline void Set(void* block, void* next, void* skip)
{
    SetWord(block, 0, next);
    SetWord(block, 1, skip);
}
} // namespace BlockLinks
