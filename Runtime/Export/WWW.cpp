/*
 * Passes downloaded bytes on to a web stream once their header shows that they are one, and keeps
 * the priority and reference that go with it.
 */
#include "Runtime/Export/WWW.h"

#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"

WWW::WWW(bool cached, int cacheVersion)
    : m_Cached(cached)
    , m_CacheVersion(cacheVersion)
{
}

WWW::~WWW()
{
    if (m_WebStream)
        m_WebStream->Release();
    m_WebStream = nullptr;
}

void WWW::SetThreadPriority(int priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream)
        m_WebStream->SetThreadPriority((ThreadPriority)priority);
}

void WWW::FeedWebStream(bool finished)
{
    // An incomplete header leaves this undecided, and the next call parses again from the first
    // byte.
    if (!m_WebStreamDecided)
    {
        LockPartialData();
        WebStreamHeader header;
        const uint8_t* data = GetPartialData();
        int result = OrvexWebStream::ParseHeader(header, data, data + GetPartialSize());
        UnlockPartialData();
        if (result == OrvexWebStream::kHeaderComplete)
        {
            m_WebStream = new OrvexWebStream(m_Cached ? GetUrl() : nullptr, m_Cached ? m_CacheVersion : 0);
            m_WebStream->SetThreadPriority((ThreadPriority)m_ThreadPriority);
            m_WebStream->Retain();
            m_WebStreamDecided = true;
        }
        else if (result == OrvexWebStream::kNotAWebStream)
            m_WebStreamDecided = true;
    }
    if (m_WebStream)
    {
        LockPartialData();
        size_t size = GetPartialSize();
        // With 1000 bytes fed and 1500 received, this passes 500 from offset 1000. The first feed
        // starts at 0 and includes the header.
        m_WebStream->FeedDownloadedData(GetPartialData() + m_FedByteCount, (uint32_t)(size - m_FedByteCount), finished);
        m_FedByteCount = (int)size;
        UnlockPartialData();
    }
}
