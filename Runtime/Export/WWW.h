#pragma once
// A web request: downloads one URL, optionally posting a body with headers, and offers the
// received bytes, progress, completion and an error text. Bytes that turn out to be a web
// stream file are also fed, as they arrive, to a web stream. The platform layer implements it
// (WWW::Create); references may be dropped on any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Audio/AudioDownload.h"

class OrvexWebStream;

typedef std::map<std::string, std::string> WWWHeaders;

class WWW : public AudioDownload
{
public:
    enum Type
    {
        kPlainRequest = 1,
        kCachedRequest = 2,
    };

    // A started request with no reference taken; postLength -1 means no body.
    static WWW* Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers, bool cached = false,
                       int cacheVersion = 0);

    ~WWW() override;
    int Retain() override = 0;
    // Deletes the request when the count drops below 1; returns the new count.
    int Release() override = 0;
    virtual const uint8_t* GetData() = 0;
    const uint8_t* GetPartialData() override = 0;
    virtual size_t GetSize() = 0;
    size_t GetPartialSize() override = 0;
    virtual double GetETA() = 0;
    void LockPartialData() override = 0;
    void UnlockPartialData() override = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone() = 0;
    float GetProgress() override = 0;
    virtual float GetUploadProgress() = 0;
    // Null while there is none.
    virtual const char* GetError() = 0;
    virtual void SetIntegerOption(int value) {}
    const char* GetUrl() override = 0;
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    virtual bool IsDownloadFinished() = 0;
    // After the last bytes: waits for the web stream's worker; 1 once the stream is complete.
    virtual int UpdateWebStream() = 0;
    // 1: scripts may read the bytes.
    virtual int IsAccessAllowed() { return 1; }
    virtual int GetType() = 0;
    virtual OrvexWebStream* GetWebStream() { return m_WebStream; }
    virtual void SetThreadPriority(int priority);
    virtual uint32_t GetEstimatedSize() = 0;

    // Hands the bytes that arrived since the last call to the web stream, creating it once the
    // bytes hold a complete web stream header.
    void FeedWebStream(bool finished);

    // The audio clip that plays from this request (set by the audio code).
    AudioClip* GetAudioClip() const override { return m_AudioClip; }
    void SetAudioClip(AudioClip* clip) override { m_AudioClip = clip; }
    int GetThreadPriority() const { return m_ThreadPriority; }

protected:
    WWW(bool cached, int cacheVersion);

    OrvexWebStream* m_WebStream = nullptr;
    bool m_WebStreamDecided = false;
    int m_FedByteCount = 0;
    AudioClip* m_AudioClip = nullptr;
    bool m_Cached;
    int m_CacheVersion;
    int m_ThreadPriority = 2;
    std::string m_ResponseHeaders;
};
