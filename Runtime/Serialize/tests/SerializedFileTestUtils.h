/*
 * Lets tests open a serialized file from bytes they hold, either straight from memory blocks or
 * through a file in /tmp. Both open functions hand ownership to the caller and return null when
 * initialization fails, so callers must check the result. TemporaryFile supplies the path for the
 * disk variant and deletes its files when destroyed, so open the path while that object is alive.
 */
#pragma once

#include "Runtime/Serialize/SerializedFile.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Serves a byte vector as the memory blocks of a web stream.
class MemoryBlocks
{
public:
    explicit MemoryBlocks(const std::vector<uint8_t>& bytes) : size(bytes.size())
    {
        // Rounds up to whole blocks: one byte more than a block gives two blocks, and no bytes
        // give none. The unused tail of the last block is zero, and size keeps the unpadded
        // length.
        size_t count = (bytes.size() + kMemoryStreamBlockSize - 1) / kMemoryStreamBlockSize;
        storage.resize(count * kMemoryStreamBlockSize);
        std::copy(bytes.begin(), bytes.end(), storage.begin());
        for (size_t i = 0; i < count; ++i)
            blocks.push_back(storage.data() + i * kMemoryStreamBlockSize);
    }
    std::vector<uint8_t> storage;
    std::vector<uint8_t*> blocks;
    size_t size;
};

inline std::unique_ptr<SerializedFile> OpenInMemory(const std::vector<uint8_t>& bytes, uint32_t options = 0)
{
    // The file keeps pointers into the blocks, so they live as long as the process.
    static std::vector<std::unique_ptr<MemoryBlocks>> keepAlive;
    // Growing this vector moves only the unique_ptrs. The MemoryBlocks objects stay where they are
    // on the heap, so files opened earlier keep valid pointers.
    keepAlive.emplace_back(new MemoryBlocks(bytes));
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeMemoryBlocks("memory", keepAlive.back()->blocks, keepAlive.back()->size, options))
        return nullptr;
    return file;
}

class TemporaryFile
{
public:
    explicit TemporaryFile(const std::vector<uint8_t>& bytes, const std::string& suffix = "")
    {
        char name[] = "/tmp/serializedXXXXXX";
        int fd = mkstemp(name);
        close(fd);
        // mkstemp has created an empty file under the bare name. With a suffix the test file gets
        // another name, and this one would be left behind.
        std::remove(name);
        path = std::string(name) + suffix;
        Write(path, bytes);
    }
    ~TemporaryFile()
    {
        std::remove(path.c_str());
        for (const std::string& extra : extras)
            std::remove(extra.c_str());
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void AddSideFile(const std::string& extension, const std::vector<uint8_t>& bytes)
    {
        extras.push_back(path + extension);
        Write(extras.back(), bytes);
    }
    std::string path;
    std::vector<std::string> extras;
};

inline std::unique_ptr<SerializedFile> OpenFromDisk(const std::string& path, uint32_t options = 0)
{
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->InitializeRead(path, nullptr, 7168, 4, options))
        return nullptr;
    return file;
}
