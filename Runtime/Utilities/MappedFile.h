#pragma once
// A whole regular file mapped for reading, unmapped with the object: its bytes are read
// through the page cache, so none of them lands in heap memory the C library then keeps.

#include <cstddef>
#include <string>

class MappedFile
{
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // A regular file was opened at the path.
    bool Exists() const { return m_Exists; }
    bool IsEmpty() const { return m_Exists && m_Size == 0; }
    // Set when the path names something else than a regular file ("is a named pipe, not a
    // regular file"), which is not opened.
    const std::string& Fault() const { return m_Fault; }
    // Null when the file is missing, empty or could not be mapped.
    const void* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    bool m_Exists = false;
    std::string m_Fault;
    void* m_Data = nullptr;
    size_t m_Size = 0;
};
