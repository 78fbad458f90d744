#pragma once
// The platform's web request: a URL connection whose delegate collects the bytes, the
// announced length and the error, and feeds the web stream as the bytes arrive.

#include <cstdint>
#include <memory>

#include "Platform/Foundation/NSURLConnection.h"
#include "Runtime/Export/WWW.h"
#include "Runtime/Threads/Mutex.h"

class iPhoneWWW;

class ConnectionDelegate : public NSURLConnectionDelegate
{
public:
    ConnectionDelegate();
    ~ConnectionDelegate() override;

    bool CanAuthenticateAgainstProtectionSpace(NSURLConnection& connection, NSURLAuthenticationMethod method) override;
    void DidReceiveAuthenticationChallenge(NSURLConnection& connection, NSURLAuthenticationChallenge& challenge) override;
    void DidReceiveResponse(NSURLConnection& connection, const NSURLResponse& response) override;
    void DidReceiveData(NSURLConnection& connection, const uint8_t* bytes, size_t length) override;
    void DidFinishLoading(NSURLConnection& connection) override;
    void DidFailWithError(NSURLConnection& connection, const NSError& error) override;
    void ParseUserAndPassword(const char* url);

    // Cleared by the request's destructor, which may run on another thread (a finalizer):
    // the callbacks hold the lock while they use the request.
    void Detach();

    bool finished = false;
    bool uploadFinished = false;
    bool aborted = false;
    uint8_t* data = nullptr;
    char* error = nullptr;
    char user[256] = {};
    char passwd[256] = {};
    double eta;
    uint32_t estimated_size = 0;
    uint32_t alloc_size = 0;
    uint32_t size = 0;
    double startTime = 0.0;
    iPhoneWWW* www = nullptr;
    Mutex wwwMutex;

    void SetError(const char* text);
};

class iPhoneWWW : public WWW
{
public:
    static iPhoneWWW* Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers, bool cached, int cacheVersion);

    int Retain() override;
    int Release() override;
    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override { return GetData(); }
    size_t GetSize() override;
    size_t GetPartialSize() override { return GetSize(); }
    double GetETA() override;
    // Holds off the connection's callbacks, which grow and move the data.
    void LockPartialData() override { m_Delegate->wwwMutex.Lock(); }
    void UnlockPartialData() override { m_Delegate->wwwMutex.Unlock(); }
    void Cancel() override;
    bool IsDone() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    const char* GetError() override;
    const char* GetUrl() override { return m_URL; }
    bool IsDownloadFinished() override;
    int UpdateWebStream() override;
    int GetType() override { return kPlainRequest; }
    uint32_t GetEstimatedSize() override;

    void SetResponseHeaders(const std::string& headers) { m_ResponseHeaders = headers; }

    static int GetLiveCount();

private:
    iPhoneWWW(bool cached, int cacheVersion);
    ~iPhoneWWW() override;
    void Start(const char* url, const char* postData, int postLength, const WWWHeaders& headers);

    std::shared_ptr<ConnectionDelegate> m_Delegate;
    char* m_URL = nullptr;
    int m_Counter = 0;
    Mutex m_Mutex;
};

// The URL without "user:password@" in its authority.
std::string RemoveURLCredentials(const std::string& url);
