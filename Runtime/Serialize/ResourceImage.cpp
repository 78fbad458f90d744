#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

ResourceImage::ResourceImage(const std::string& path, bool streamed) : m_Path(path), m_Streamed(streamed)
{
    if (streamed)
        return;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        ErrorString("Resource image couldn't be loaded completely");
        return;
    }
    m_Size = static_cast<size_t>(st.st_size);
    m_Data = static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemFile, m_Size + 16, 16));
    size_t got = 0;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        got = m_Size ? std::fread(m_Data, 1, m_Size, file) : 0;
        std::fclose(file);
    }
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
    if (m_Data == nullptr || offset > m_Size || size > m_Size - offset)
        return nullptr;
    return m_Data + offset;
}
