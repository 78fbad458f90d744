/*
 * Loads a side file whole into one aligned block at construction, hands out range-checked pointers
 * into it and frees it on destruction; a streamed image keeps only its path.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

ResourceImage::ResourceImage(const std::string& path, bool streamed) : m_Path(path), m_Streamed(streamed)
{
    if (streamed)
        return;
    if (!IsFileCreated(path))
    {
        ErrorString("Resource image couldn't be loaded completely");
        return;
    }
    m_Size = static_cast<size_t>(GetFileLength(path));
    m_Data = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemFile, m_Size + 16, 16));
    size_t got = 0;
    File file;
    if (m_Size > 0 && file.Open(path, kReadPermission, kFileFlagSilent))
    {
        got = static_cast<size_t>(std::max(0, file.Read(0, m_Data, static_cast<int>(m_Size))));
        file.Close();
    }
    // A failed open leaves got at 0, so the whole block becomes zeros.
    if (got < m_Size)
        std::memset(m_Data + got, 0, m_Size - got);
    if (got < m_Size)
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    ORVEX_FREE(kMemFile, m_Data);
}

const uint8_t* ResourceImage::FetchData(size_t offset, size_t size) const
{
    // Comparing size with what is left after offset avoids a sum that could wrap.
    if (m_Data == nullptr || offset > m_Size || size > m_Size - offset)
        return nullptr;
    return m_Data + offset;
}
