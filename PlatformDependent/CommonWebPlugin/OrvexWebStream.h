#pragma once
// A web stream: the bytes of a web stream file turned into usable files while they still
// download. The downloading side feeds every byte; a worker thread parses the header and
// decodes or stores the data part through a reader; once a frame the main thread moves the
// count of ready levels forward.

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/WakeableSleep.h"
#include "Runtime/Utilities/LinkedList.h"

class FileStream;

struct WebStreamHeader
{
    uint32_t formatVersion = 0;
    std::string firstText;
    std::string secondText;
    uint32_t unnamedWord = 0;
    uint32_t headerSize = 0;
    uint32_t fileSize = 0;
    uint32_t levelsNeeded = 0;
    // Per level: the word kept as it stands and the level's end in the uncompressed data part.
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    bool complete = false;
    bool compressed = false;
};

class OrvexWebStream
{
public:
    enum ParseResult
    {
        kHeaderComplete = 0,
        kHeaderNeedsMoreBytes = 1,
        kNotAWebStream = 2,
    };
    enum
    {
        kChunkSize = 0x20000,
        kMaxBuffersInUse = 9,
        kMaxPooledBuffers = 4,
    };

    // A null URL keeps the contained files in memory; with one they go to the download cache.
    OrvexWebStream(const char* cacheURL, int cacheVersion);
    OrvexWebStream(const OrvexWebStream&) = delete;
    OrvexWebStream& operator=(const OrvexWebStream&) = delete;

    // Decides from the first bytes: bytes that cannot begin a signature (at most 8 characters
    // and a NUL) are no web stream at once, and a header must lie within the first chunk, as
    // the stream's worker reads it; so a caller that retries with more bytes never looks at
    // more than one chunk.
    static int ParseHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);
    // The bytes the last ParseHeader calls of this thread looked at, summed (for tests).
    static uint64_t& ScannedHeaderBytes();

private:
    static int ParseFields(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);

public:

    void Retain();
    // Destroys the stream when the last reference goes.
    void Release();

    // The bytes received since the last call, in order; isLast marks the end of the download.
    void FeedDownloadedData(const uint8_t* data, uint32_t length, bool isLast);
    // Main thread, once a frame.
    static void UpdateAllStreams();
    // Joins the worker, then updates the stream once.
    void WaitForWorker();

    void SetThreadPriority(ThreadPriority priority) { m_Worker.SetPriority(priority); }
    ThreadPriority GetThreadPriority() const { return m_Worker.GetPriority(); }
    void SetRegisterFiles(bool registerFiles) { m_RegisterFiles = registerFiles; }

    // Readable once the header is parsed.
    bool IsHeaderParsed() const { return Load(m_HeaderParsed); }
    const WebStreamHeader& GetHeader() const { return m_Header; }
    int GetLevelsReady() const { return m_LevelsReady; }
    bool HasEnoughLevels() const { return m_EnoughLevels; }
    bool IsFinished() const { return Load(m_Finished); }
    bool HasFailed() const { return Load(m_Failed); }
    // Set before the failed flag; read it once HasFailed answers true.
    const std::string& GetError() const { return m_Error; }
    FileStream* GetReader() const { return m_Reader; }
    int GetBuffersInUse() const { return __atomic_load_n(&m_BuffersInUse, __ATOMIC_ACQUIRE); }
    bool IsInUpdateList() const { return m_ListNode.IsInList(); }

    // The chunk buffers: at most kMaxBuffersInUse per stream, a few kept for reuse.
    static uint8_t* AcquireDecompressionBuffer(OrvexWebStream& stream, const bool& failed);
    static void ReleaseDecompressionBuffer(OrvexWebStream& stream, uint8_t* buffer);
    static int GetPooledBufferCount();

    static int GetLiveStreamCount();

private:
    struct Chunk
    {
        uint32_t length;
        uint8_t* buffer;
    };

    ~OrvexWebStream();

    static void* WorkerEntry(void* self);
    void WorkerLoop();
    bool ProcessChunk(const Chunk& chunk);
    bool CreateReader();
    void Fail(const std::string& error);
    bool LengthCheckFailed();
    void FinishReader();
    void Update();

    static bool Load(const bool& flag) { return __atomic_load_n(&flag, __ATOMIC_ACQUIRE); }
    static void Store(bool& flag, bool value) { __atomic_store_n(&flag, value, __ATOMIC_RELEASE); }

    int m_BuffersInUse = 0;
    std::string m_CacheURL;
    int m_CacheVersion;
    int m_LevelsReady = 0;
    int m_RefCount = 0;
    uint64_t m_BytesProcessed = 0;
    bool m_RegisterFiles = false;
    bool m_EnoughLevels = false;
    bool m_HeaderParsed = false;
    bool m_StopRequested = false;
    bool m_DownloadComplete = false;
    bool m_Finished = false;
    bool m_Failed = false;
    std::string m_Error;
    WebStreamHeader m_Header;
    Thread m_Worker;
    ListNode<OrvexWebStream> m_ListNode;
    FileStream* m_Reader = nullptr;
    std::list<Chunk> m_PendingChunks;
    Mutex m_PendingMutex;
    // The worker's and the feeder's polls, ended early when what they wait for happens: a
    // full chunk, the end of the download or a stop for the worker; a returned buffer or a
    // failure for the feeder.
    WakeableSleep m_WorkerPoll;
    WakeableSleep m_FeederPoll;
};
