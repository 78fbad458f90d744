#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A side file of a serialized file: read whole into memory, or (streamed)
// only remembered by path for its users to read themselves.
class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const std::string& GetPath() const { return m_Path; }
    bool IsStreamed() const { return m_Streamed; }
    const uint8_t* GetData() const { return m_Data; }
    size_t GetSize() const { return m_Size; }

    // The address of [offset, offset + size) inside the loaded image, or null
    // when the image is streamed or the range does not lie inside it.
    const uint8_t* FetchData(size_t offset, size_t size) const;

private:
    std::string m_Path;
    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    bool m_Streamed;
};

enum
{
    kResourceImageGPU = 0, // ".resG"
    kResourceImage = 1,    // ".res"
    kStreamedResourceImage = 2, // ".resS"
    kResourceImageCount = 3
};
