#pragma once
// Feeding a web stream in pieces the way a download arrives, and reading back what it stored.

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "PlatformDependent/CommonWebPlugin/tests/WebStreamFileWriter.h"

// One reference held for the scope, like the web request that creates a stream.
class StreamHandle
{
public:
    explicit StreamHandle(const char* cacheURL = nullptr, int version = 0) : m_Stream(new OrvexWebStream(cacheURL, version)) { m_Stream->Retain(); }
    ~StreamHandle() { Reset(); }
    void Reset()
    {
        if (m_Stream)
            m_Stream->Release();
        m_Stream = nullptr;
    }
    OrvexWebStream* operator->() const { return m_Stream; }
    OrvexWebStream& operator*() const { return *m_Stream; }

private:
    OrvexWebStream* m_Stream;
};

inline void FeedInPieces(OrvexWebStream& stream, const Bytes& file, size_t begin, size_t end, size_t piece, bool last)
{
    for (size_t at = begin; at < end; at += piece)
    {
        size_t count = std::min(piece, end - at);
        stream.FeedDownloadedData(file.data() + at, (uint32_t)count, last && at + count == end);
    }
    if (last && begin == end)
        stream.FeedDownloadedData(nullptr, 0, true);
}

inline void FeedWhole(OrvexWebStream& stream, const Bytes& file, size_t piece = 1400)
{
    FeedInPieces(stream, file, 0, file.size(), piece, true);
    stream.WaitForWorker();
}

inline bool WaitFor(const std::function<bool()>& condition, double seconds = 20.0)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The contents of a file that an in-memory reader holds.
inline std::string StoredFile(const WebStreamDirectoryEntry& entry)
{
    std::string text;
    for (uint32_t at = entry.start; at < entry.end; at++)
        text += (char)entry.blocks->GetBlocks()[at / DecompressBlocks::kBlockSize][at % DecompressBlocks::kBlockSize];
    return text;
}
