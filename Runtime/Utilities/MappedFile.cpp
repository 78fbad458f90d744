/*
 * Maps a whole regular file read-only on construction and unmaps it on destruction.
 */
#include "Runtime/Utilities/MappedFile.h"
#include "Runtime/Utilities/RegularFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::MappedFile(const std::string& path)
{
    int fd = OpenRegularFile(path, O_RDONLY, &m_Fault);
    if (fd < 0)
        return;
    struct stat info = {};
    if (fstat(fd, &info) == 0)
    {
        m_Exists = true;
        m_Size = size_t(info.st_size);
        // mmap rejects a length of zero, so an empty file exists with null data.
        void* map = m_Size > 0 ? mmap(nullptr, m_Size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
        if (map != MAP_FAILED)
            m_Data = map;
    }
    // The mapping stays valid after its descriptor is closed.
    close(fd);
}

MappedFile::~MappedFile()
{
    if (m_Data)
        munmap(m_Data, m_Size);
}
