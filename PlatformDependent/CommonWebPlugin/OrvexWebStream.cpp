/*
 * Moves a downloaded file through a queue of fixed-size chunks to a worker thread and publishes
 * its levels to the main thread. FeedDownloadedData copies bytes into chunk buffers and blocks
 * once the stream holds its share; WorkerLoop parses the header from the first chunk, hands the
 * rest to the reader and returns the buffers to a pool shared by all streams. StreamMutex guards
 * the stream list and the reference counts, m_PendingMutex the queue, while flags are atomics
 * stored after the data they announce. A new stream has a reference count of zero, so its creator
 * calls Retain.
 */
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"

#include <algorithm>
#include <cstring>

#include "PlatformDependent/CommonWebPlugin/CompressedFileStream.h"
#include "PlatformDependent/CommonWebPlugin/FileStreamDiskCache.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
// Longest single sleep of the worker or the feeder; both test their condition again afterwards, so
// an absent wake costs no more than this delay.
const double kWorkerPollSeconds = 0.05;

typedef List<ListNode<OrvexWebStream>> StreamList;

// Never destroyed: streams released by objects torn down at exit still reach them.
Mutex& StreamMutex()
{
    static Mutex* mutex = new Mutex();
    return *mutex;
}

StreamList& Streams()
{
    static StreamList* streams = new StreamList();
    return *streams;
}

// Guarded by StreamMutex; the destructor lowers it without locking because Release already holds
// the mutex.
int gLiveStreams = 0;

// Free chunk buffers shared by every stream; what it still holds is freed at exit.
struct BufferPool
{
    Mutex mutex;
    std::vector<uint8_t*> buffers;
    ~BufferPool()
    {
        for (uint8_t* buffer : buffers)
            ORVEX_FREE(kMemFile, buffer);
    }
};

BufferPool& Pool()
{
    static BufferPool pool;
    return pool;
}

uint64_t& ScannedHeaderBytesOfThread()
{
    thread_local uint64_t scanned = 0;
    return scanned;
}

// Moves cursor past the NUL only on success; without a NUL in the range, cursor and text stay as
// they were. A null text skips the string.
bool ReadCString(const uint8_t*& cursor, const uint8_t* end, std::string* text)
{
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(cursor, 0, end - cursor));
    if (nul == nullptr)
        return false;
    if (text)
        text->assign(reinterpret_cast<const char*>(cursor), nul - cursor);
    cursor = nul + 1;
    return true;
}
}

namespace
{
const char kCompressedSignature[] = "OrvexWeb";
const char kRawSignature[] = "OrvexRaw";
// Each signature with its NUL.
const size_t kSignatureBytes = sizeof(kRawSignature);

// Whether the bytes received so far can still be the start of the signature.
bool CanBeginSignature(const uint8_t* begin, size_t length, const char* signature)
{
    return std::memcmp(begin, signature, std::min(length, kSignatureBytes)) == 0;
}

// "Orvex" fits both signatures and asks for more bytes, "OrvexW" fits one and still asks for more,
// "OrvexX" fits neither and is refused at once. compressed is written only when all nine bytes are
// there and match.
int ParseSignature(const uint8_t* begin, const uint8_t* end, bool& compressed)
{
    size_t length = std::min<size_t>(end - begin, kSignatureBytes);
    ScannedHeaderBytesOfThread() += length;
    bool web = CanBeginSignature(begin, length, kCompressedSignature);
    bool raw = CanBeginSignature(begin, length, kRawSignature);
    if (!web && !raw)
        return OrvexWebStream::kNotAWebStream;
    if (length < kSignatureBytes)
        return OrvexWebStream::kHeaderNeedsMoreBytes;
    compressed = web;
    return OrvexWebStream::kHeaderComplete;
}
}

uint64_t& OrvexWebStream::ScannedHeaderBytes()
{
    return ScannedHeaderBytesOfThread();
}

int OrvexWebStream::ParseHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    bool compressed = false;
    int signature = ParseSignature(begin, end, compressed);
    if (signature != kHeaderComplete)
        return signature;
    header.compressed = compressed;
    // The rest of the header must lie within the first chunk: one that does not is no header.
    bool cut = (size_t)(end - begin) >= kChunkSize;
    if (cut)
        end = begin + kChunkSize;
    int result = ParseFields(header, begin, end);
    // ParseSignature has already counted its nine bytes, so a 200-byte input adds 9 there and 191
    // here.
    ScannedHeaderBytesOfThread() += (size_t)(end - begin) - kSignatureBytes;
    return result == kHeaderNeedsMoreBytes && cut ? kNotAWebStream : result;
}

// Fields read before the bytes run out stay in the header, and a retry starts over from the first
// byte.
int OrvexWebStream::ParseFields(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* cursor = begin + kSignatureBytes;

    if (!FileStream::ReadUInt32BE(cursor, end, header.formatVersion) || !ReadCString(cursor, end, &header.firstText)
        || !ReadCString(cursor, end, &header.secondText) || !FileStream::ReadUInt32BE(cursor, end, header.unnamedWord)
        || !FileStream::ReadUInt32BE(cursor, end, header.headerSize))
        return kHeaderNeedsMoreBytes;
    // ProcessChunk skips headerSize bytes of this same chunk; this check keeps its subtraction
    // from wrapping below zero.
    if ((uint32_t)(end - begin) < header.headerSize)
        return kHeaderNeedsMoreBytes;

    uint32_t levelCount = 0;
    if (!FileStream::ReadUInt32BE(cursor, end, header.levelsNeeded) || !FileStream::ReadUInt32BE(cursor, end, levelCount))
        return kHeaderNeedsMoreBytes;
    if (header.levelsNeeded > levelCount)
        return kNotAWebStream;
    // Each level takes 8 bytes: a count that the received bytes cannot hold needs more bytes
    // before the table is sized for it.
    if ((uint64_t)levelCount * 8 > (uint64_t)(end - cursor))
        return kHeaderNeedsMoreBytes;
    header.levels.resize(levelCount);
    for (auto& level : header.levels)
        if (!FileStream::ReadUInt32BE(cursor, end, level.first) || !FileStream::ReadUInt32BE(cursor, end, level.second))
            return kHeaderNeedsMoreBytes;

    // Below version 2 the header carries no file size and this zero stays, so CreateReader refuses
    // such a raw stream unless its headerSize is zero too.
    header.fileSize = 0;
    if (header.formatVersion >= 2)
    {
        if (!FileStream::ReadUInt32BE(cursor, end, header.fileSize))
            return kHeaderNeedsMoreBytes;
        // Versions above 2 carry one more word; it has to be present, but its value is dropped.
        uint32_t trailing = 0;
        if (header.formatVersion > 2 && !FileStream::ReadUInt32BE(cursor, end, trailing))
            return kHeaderNeedsMoreBytes;
    }
    header.complete = true;
    return kHeaderComplete;
}

OrvexWebStream::OrvexWebStream(const char* cacheURL, int cacheVersion)
    : m_CacheURL(cacheURL ? cacheURL : "")
    , m_CacheVersion(cacheVersion)
    , m_ListNode(this)
{
    m_Worker.SetName("OrvexWebStream");
    // The worker may run before the stream is listed. It uses members only, and those are all
    // constructed before this body starts.
    m_Worker.Run(WorkerEntry, this);
    Mutex::AutoLock lock(StreamMutex());
    Streams().push_back(m_ListNode);
    gLiveStreams++;
}

// Stop, wake and join come before any freeing, because the worker uses the reader and the queue
// until it returns. Release gets here with StreamMutex held, so worker code must not take that
// mutex, or the join would never end.
OrvexWebStream::~OrvexWebStream()
{
    Store(m_StopRequested, true);
    m_WorkerPoll.Wake();
    m_Worker.WaitForExit(true);
    delete m_Reader;
    m_Reader = nullptr;
    // Chunks are left here when the worker ended before taking them, after a failure or an early
    // release.
    for (const Chunk& chunk : m_PendingChunks)
        ReleaseDecompressionBuffer(*this, chunk.buffer);
    m_PendingChunks.clear();
    if (m_ListNode.IsInList())
        m_ListNode.RemoveFromList();
    gLiveStreams--;
}

int OrvexWebStream::GetLiveStreamCount()
{
    Mutex::AutoLock lock(StreamMutex());
    return gLiveStreams;
}

void OrvexWebStream::Retain()
{
    Mutex::AutoLock lock(StreamMutex());
    m_RefCount++;
}

// The count is a plain int; the mutex makes the decrement and the deletion one step and keeps
// UpdateAllStreams away from a stream being torn down.
void OrvexWebStream::Release()
{
    Mutex::AutoLock lock(StreamMutex());
    if (--m_RefCount <= 0)
        delete this;
}

// Counts first and takes it back when over the limit, so two callers cannot both claim the last
// place: with nine buffers in use the next attempt reads 10, returns to 9 and sleeps. A failed
// stream at its limit gets null instead of waiting, since its worker takes no further chunks;
// below the limit it still gets a buffer.
uint8_t* OrvexWebStream::AcquireDecompressionBuffer(OrvexWebStream& stream, const bool& failed)
{
    while (__atomic_add_fetch(&stream.m_BuffersInUse, 1, __ATOMIC_SEQ_CST) > kMaxBuffersInUse)
    {
        __atomic_sub_fetch(&stream.m_BuffersInUse, 1, __ATOMIC_SEQ_CST);
        if (Load(failed))
            return nullptr;
        stream.m_FeederPoll.Sleep(kWorkerPollSeconds);
    }
    BufferPool& pool = Pool();
    {
        Mutex::AutoLock lock(pool.mutex);
        if (!pool.buffers.empty())
        {
            uint8_t* buffer = pool.buffers.back();
            pool.buffers.pop_back();
            return buffer;
        }
    }
    return static_cast<uint8_t*>(ORVEX_MALLOC_ALIGNED(kMemFile, kChunkSize, 16));
}

void OrvexWebStream::ReleaseDecompressionBuffer(OrvexWebStream& stream, uint8_t* buffer)
{
    __atomic_sub_fetch(&stream.m_BuffersInUse, 1, __ATOMIC_SEQ_CST);
    {
        BufferPool& pool = Pool();
        Mutex::AutoLock lock(pool.mutex);
        if (pool.buffers.size() >= kMaxPooledBuffers)
            ORVEX_FREE(kMemFile, buffer);
        else
            pool.buffers.push_back(buffer);
    }
    // Comes after the count went down, so the woken feeder finds a free place.
    stream.m_FeederPoll.Wake();
}

int OrvexWebStream::GetPooledBufferCount()
{
    BufferPool& pool = Pool();
    Mutex::AutoLock lock(pool.mutex);
    return (int)pool.buffers.size();
}

// Tops up the last chunk before taking a new buffer, so only the last queued chunk can be partly
// filled. 200000 bytes into an empty queue give chunks of 131072 and 68928; 70000 more add 62144
// to the second and put 7856 into a third. One thread at a time may feed, as the chunk being
// filled is out of the queue.
void OrvexWebStream::FeedDownloadedData(const uint8_t* data, uint32_t length, bool isLast)
{
    while (length > 0)
    {
        Chunk chunk = { 0, nullptr };
        m_PendingMutex.Lock();
        if (m_PendingChunks.empty() || m_PendingChunks.back().length == kChunkSize)
        {
            // Acquiring may sleep until the worker returns a buffer, and the worker needs this
            // mutex to take a chunk; holding it would block both.
            m_PendingMutex.Unlock();
            chunk.buffer = AcquireDecompressionBuffer(*this, m_Failed);
            // The stream has failed, so the remaining bytes are dropped; isLast still takes effect
            // below.
            if (chunk.buffer == nullptr)
                break;
        }
        else
        {
            chunk = m_PendingChunks.back();
            // Out of the queue, the chunk can be filled without the lock and the worker cannot
            // pick it up half written.
            m_PendingChunks.pop_back();
            m_PendingMutex.Unlock();
        }
        uint32_t count = std::min<uint32_t>(length, kChunkSize - chunk.length);
        memcpy(chunk.buffer + chunk.length, data, count);
        chunk.length += count;
        data += count;
        length -= count;
        {
            Mutex::AutoLock lock(m_PendingMutex);
            m_PendingChunks.push_back(chunk);
        }
        // The worker leaves a partly filled chunk alone until the download ends, so waking it
        // earlier would gain nothing.
        if (chunk.length == kChunkSize)
            m_WorkerPoll.Wake();
    }
    if (isLast)
    {
        // Stored after the last push, so a worker that sees the flag also finds all the chunks.
        Store(m_DownloadComplete, true);
        m_WorkerPoll.Wake();
    }
}

void* OrvexWebStream::WorkerEntry(void* self)
{
    static_cast<OrvexWebStream*>(self)->WorkerLoop();
    return nullptr;
}

void OrvexWebStream::WorkerLoop()
{
    for (;;)
    {
        // A stop is noticed only here, after the inner loop has worked off the full chunks.
        if (Load(m_StopRequested) || m_Worker.IsQuitSignaled())
        {
            if (m_Reader)
                m_Reader->Finish();
            return;
        }
        // Loaded before the queue is looked at: an empty queue means the end only if the flag was
        // already set by then. Loaded afterwards, a chunk pushed in between would be missed.
        bool downloadComplete = Load(m_DownloadComplete);
        for (;;)
        {
            m_PendingMutex.Lock();
            if (m_PendingChunks.empty() || (m_PendingChunks.front().length < kChunkSize && !downloadComplete))
            {
                bool empty = m_PendingChunks.empty();
                m_PendingMutex.Unlock();
                if (empty && downloadComplete)
                {
                    if (!LengthCheckFailed())
                        FinishReader();
                    return;
                }
                break;
            }
            Chunk chunk = m_PendingChunks.front();
            m_PendingChunks.pop_front();
            m_PendingMutex.Unlock();
            bool processed = ProcessChunk(chunk);
            ReleaseDecompressionBuffer(*this, chunk.buffer);
            // This path leaves m_Finished unset; HasFailed is what reports it.
            if (!processed)
                return;
        }
        m_WorkerPoll.Sleep(kWorkerPollSeconds);
    }
}

// Called on the worker only. The first error is kept, and its text is written before the flag that
// lets other threads read it.
void OrvexWebStream::Fail(const std::string& error)
{
    if (Load(m_Failed))
        return;
    m_Error = error;
    Store(m_Failed, true);
    m_FeederPoll.Wake();
}

bool OrvexWebStream::CreateReader()
{
    const bool cached = !m_CacheURL.empty();
    if (m_Header.compressed)
    {
        if (cached)
            m_Reader = new CompressedFileStreamDiskCache(m_CacheURL, m_CacheVersion);
        else
            m_Reader = new CompressedFileStreamMemory();
        return true;
    }
    // The stored data part runs from the header's end to the file's end.
    if (m_Header.fileSize < m_Header.headerSize)
        return false;
    UncompressedFileStream* reader = cached ? new UncompressedFileStreamDiskCache(m_CacheURL, m_CacheVersion) : new UncompressedFileStream();
    // LengthCheckFailed compares the processed bytes with this size at the end of the download.
    reader->SetTotalSize(m_Header.fileSize - m_Header.headerSize);
    m_Reader = reader;
    return true;
}

bool OrvexWebStream::ProcessChunk(const Chunk& chunk)
{
    const uint8_t* data = chunk.buffer;
    uint32_t length = chunk.length;
    if (!Load(m_HeaderParsed))
    {
        // The first chunk is either full or the whole download, so a request for more bytes is as
        // final here as a wrong signature.
        if (ParseHeader(m_Header, data, data + length) != kHeaderComplete || !CreateReader())
        {
            Fail("Invalid Orvex Web File (Can't parse header).");
            Store(m_StopRequested, true);
            return false;
        }
        data += m_Header.headerSize;
        length -= m_Header.headerSize;
        // Stored last, because other threads read m_Header and m_Reader without a lock once they
        // see it.
        Store(m_HeaderParsed, true);
    }
    m_Reader->Process(data, length);
    if (m_Reader->HasError())
    {
        Fail(m_Reader->GetError());
        m_Reader->Finish();
        return false;
    }
    m_BytesProcessed += length;
    return true;
}

// True means the end has been dealt with here and FinishReader must not run. A raw file announcing
// 3050 bytes with a 50-byte header expects 3000, so stopping at 2990 is an error.
bool OrvexWebStream::LengthCheckFailed()
{
    if (m_Reader == nullptr)
    {
        // Nothing ever reached the worker: the header never arrived.
        Fail("Invalid Orvex Web File (Can't parse header).");
        Store(m_Finished, true);
        return true;
    }
    if (m_Reader->GetProcessedSize() == m_Reader->GetTotalSize() || Load(m_Failed))
        return false;
    Fail("Bad file length.");
    Store(m_Finished, true);
    m_Reader->Finish();
    return true;
}

void OrvexWebStream::FinishReader()
{
    m_Reader->Finish();
    if (m_Reader->HasError())
        Fail(m_Reader->GetError());
    // Stored after Fail, so a thread that sees the stream finished can also see that it failed.
    Store(m_Finished, true);
}

void OrvexWebStream::Update()
{
    // The reader is created by the worker before the header-parsed flag is set.
    if (Load(m_Failed) || !Load(m_HeaderParsed))
        return;
    const int levelCount = (int)m_Header.levels.size();
    if (m_LevelsReady == levelCount)
        return;
    const uint64_t processed = m_Reader->GetProcessedSize();
    int ready = m_LevelsReady;
    // Levels count in file order and the first incomplete one stops the count: with ends at 100
    // and 3000 and 2500 bytes processed, one level is ready.
    while (ready < levelCount && m_Header.levels[ready].second <= processed)
        ready++;
    if (ready == m_LevelsReady)
        return;

    const int kind = m_Reader->GetKind();
    if (kind == FileStream::kCompressedMemory || kind == FileStream::kUncompressedMemory)
    {
        bool directoryRead = kind == FileStream::kCompressedMemory
            ? static_cast<CompressedFileStreamMemory*>(m_Reader)->UpdateDirectory(true)
            : static_cast<UncompressedFileStream*>(m_Reader)->UpdateDirectory(true);
        // m_LevelsReady has not moved yet, so the next call tries again.
        if (!directoryRead)
            return;
        PersistentManager* manager = m_RegisterFiles ? GetPersistentManagerPtr() : nullptr;
        if (manager)
        {
            manager->Lock();
            // Each advance walks the whole directory again; names registered at an earlier level
            // are skipped.
            for (const WebStreamDirectoryEntry& entry : m_Reader->GetDirectory())
                if (!manager->IsStreamFileLoaded(entry.name))
                    manager->RegisterMemoryStreamFile(entry.name, entry.blocks->GetBlocks(), entry.end, entry.start);
            manager->Unlock();
        }
    }
    else if (!Load(m_Finished))
        return;
    // Raised after the registration, so whoever sees the level ready finds its files registered
    // when registration is on.
    m_LevelsReady = ready;
    m_EnoughLevels = (uint32_t)m_LevelsReady >= m_Header.levelsNeeded;
    if (m_LevelsReady == levelCount && m_ListNode.IsInList())
        m_ListNode.RemoveFromList();
}

void OrvexWebStream::UpdateAllStreams()
{
    Mutex::AutoLock lock(StreamMutex());
    StreamList& streams = Streams();
    for (StreamList::iterator i = streams.begin(); i != streams.end();)
    {
        // Update may take its stream off the list, so the next position is read first.
        StreamList::iterator next = i;
        ++next;
        (*i)->Update();
        i = next;
    }
}

// The worker ends by itself after the end of the download or a failure, so call this once one of
// them is certain.
void OrvexWebStream::WaitForWorker()
{
    m_Worker.WaitForExit(false);
    Mutex::AutoLock lock(StreamMutex());
    Update();
}
