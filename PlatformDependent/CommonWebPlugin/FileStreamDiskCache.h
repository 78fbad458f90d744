#pragma once
// The readers that write the contained files of a web stream into the download cache: into a
// fresh temporary folder while the data arrives, moved as one folder to the cache entry of the
// URL and version once the data is complete.

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "Runtime/Utilities/File.h"

// What both disk-cache readers share: the temporary folder with its "__lock" file, the file
// being written and the commit into the cache.
class WebStreamCacheWriter
{
public:
    WebStreamCacheWriter(const std::string& url, int version);
    // Deletes the temporary folder when the data never got committed.
    ~WebStreamCacheWriter();

    // Before the first byte: makes room for totalSize bytes; false with the error set.
    bool CheckSpace(uint32_t totalSize, std::string& error);
    // Directory names become file names in the entry folder: only plain names are kept, and
    // kept at once, whatever has arrived. A file reaching past the data part would be
    // committed cut short, so it refuses the directory.
    static bool KeepEntry(std::vector<WebStreamDirectoryEntry>& directory, const std::string& name, uint32_t start, uint32_t end,
                          uint32_t totalSize, std::string& refusal);
    // Writes the bytes [p, p + n) of the data part into the files of the entries they cover.
    void WriteBlock(const std::vector<WebStreamDirectoryEntry>& directory, uint64_t position, const uint8_t* data, uint32_t length,
                    std::string& error);
    // Moves the temporary folder into the cache; false with the error set.
    bool Commit(const std::vector<WebStreamDirectoryEntry>& directory, std::string& error);
    void Abandon();

    const std::string& GetTemporaryFolder() const { return m_TemporaryFolder; }

private:
    File m_Output;
    File m_Lock;
    int m_Version;
    std::string m_CurrentName;
    std::string m_TemporaryFolder;
    std::string m_URL;
    uint64_t m_BytesWritten = 0;
};

class CompressedFileStreamDiskCache : public CompressedFileStream
{
public:
    CompressedFileStreamDiskCache(const std::string& url, int version);

    bool AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal) override;
    void Finish() override;
    int GetKind() const override { return kCompressedDiskCache; }
    void ProcessDecompressed(uint32_t length) override;

private:
    WebStreamCacheWriter m_Writer;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, int version);

    bool AddFile(const std::string& name, uint32_t start, uint32_t end, std::string& refusal) override;
    void Finish() override;
    int GetKind() const override { return kUncompressedDiskCache; }
    void Process(const uint8_t* data, uint32_t length) override;

private:
    WebStreamCacheWriter m_Writer;
    bool m_DirectoryRead = false;
};
