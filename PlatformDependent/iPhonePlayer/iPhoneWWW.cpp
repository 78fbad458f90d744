/*
 * Downloads a URL, or posts data to it, and gathers the answer in memory while the caller polls
 * for progress. Start fills a ConnectionDelegate, takes any credentials out of the URL and starts
 * the connection; the delegate's callbacks then grow the buffer, update the estimates and feed the
 * web stream, and the request's getters read the delegate's fields. The delegate points back to
 * the request through www, which is used under wwwMutex and cleared by Detach, so a callback that
 * comes after the request's end finds null. Requests are reference counted and delete themselves
 * in Release.
 */
#include "PlatformDependent/iPhonePlayer/iPhoneWWW.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Platform/SystemInfo/SystemInfo.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Atomic because requests may be destroyed on a thread other than the one that creates them.
std::atomic<int> gLiveRequests{ 0 };
// An announced length up to this is reserved at the first bytes.
const uint64_t kTrustedAnnouncedSize = 16 * 1024 * 1024;

// Where the credentials of a URL start: after the first "://", else at its start.
size_t CredentialsStart(const std::string& url)
{
    size_t scheme = url.find("://");
    return scheme == std::string::npos ? 0 : scheme + 3;
}

// The "@" that ends the credentials: the first one in the authority, which runs from the
// credentials' start to the next "/", "?" or "#". An "@" in the path or the query is data.
size_t CredentialsEnd(const std::string& url)
{
    size_t start = CredentialsStart(url);
    size_t authorityEnd = url.find_first_of("/?#", start);
    size_t at = url.find('@', start);
    // Without a delimiter authorityEnd is npos, so an "@" found anywhere counts; without an "@"
    // the comparison is false. In "u:p@h/x" the "@" at 3 lies before the "/" at 5 and is returned,
    // while in "h/x@y" it lies behind the "/" and is not.
    return at < authorityEnd ? at : std::string::npos;
}

// Header names and values go into the request as they are: a line break would start a header
// (or a body) of its own.
const std::string* FindLineBreakHeader(const WWWHeaders& headers)
{
    for (const auto& header : headers)
        if (header.first.find_first_of("\r\n") != std::string::npos || header.second.find_first_of("\r\n") != std::string::npos)
            return &header.first;
    return nullptr;
}

char* CopyText(const std::string& text)
{
    // Allocated with malloc, because the owners release these texts with free.
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The response's status line and headers as one text, a line each.
std::string HeaderText(const NSURLResponse& response)
{
    // The status line is rebuilt from the code alone: 200 gives "HTTP/1.1 200", with no reason
    // phrase.
    std::string text = Format("HTTP/1.1 %ld\r\n", response.statusCode);
    for (const auto& header : response.headers)
        text += header.first + ": " + header.second + "\r\n";
    return text;
}
}

std::string RemoveURLCredentials(const std::string& url)
{
    size_t at = CredentialsEnd(url);
    if (at == std::string::npos)
        return url;
    return url.substr(0, CredentialsStart(url)) + url.substr(at + 1);
}

ConnectionDelegate::ConnectionDelegate()
    : eta(std::numeric_limits<double>::infinity())
{
}

ConnectionDelegate::~ConnectionDelegate()
{
    free(data);
    free(error);
}

void ConnectionDelegate::Detach()
{
    // Taking the lock waits for a callback that is using the request, so the request is not
    // destroyed under it.
    Mutex::AutoLock lock(wwwMutex);
    www = nullptr;
}

void ConnectionDelegate::SetError(const char* text)
{
    // The old text is freed before the new one is copied, so the argument must not point into the
    // current error.
    free(error);
    error = CopyText(text);
}

void ConnectionDelegate::ParseUserAndPassword(const char* url)
{
    std::string text(url);
    size_t at = CredentialsEnd(text);
    if (at == std::string::npos)
        return;
    size_t start = CredentialsStart(text);
    std::string credentials = text.substr(start, at - start);
    // The width 255 leaves room for the terminator in the 256-byte fields. The user ends at the
    // first colon, so a password may hold further colons; without a colon only the user is filled.
    sscanf(credentials.c_str(), "%255[^:]:%255[^@]", user, passwd);
}

bool ConnectionDelegate::CanAuthenticateAgainstProtectionSpace(NSURLConnection&, NSURLAuthenticationMethod method)
{
    // Limited to the methods that a user name and password can answer, as these are what the
    // challenge callback offers.
    return method == kAuthenticationMethodHTTPBasic || method == kAuthenticationMethodHTTPDigest || method == kAuthenticationMethodNTLM;
}

void ConnectionDelegate::DidReceiveAuthenticationChallenge(NSURLConnection&, NSURLAuthenticationChallenge& challenge)
{
    // Wrong credentials end the request instead of being offered again.
    if (challenge.previousFailureCount > 0)
        challenge.Cancel();
    else
        challenge.UseCredential(user, passwd);
}

void ConnectionDelegate::DidReceiveResponse(NSURLConnection&, const NSURLResponse& response)
{
    // An unknown or zero length leaves estimated_size at 0, which GetEstimatedSize and GetProgress
    // treat as not announced.
    if (response.expectedContentLength > 0)
        estimated_size = (uint32_t)response.expectedContentLength;
    uploadFinished = true;
    Mutex::AutoLock lock(wwwMutex);
    if (www)
        www->SetResponseHeaders(HeaderText(response));
}

void ConnectionDelegate::DidReceiveData(NSURLConnection& connection, const uint8_t* bytes, size_t length)
{
    if (length == 0)
        return;
    Mutex::AutoLock lock(wwwMutex);
    // The request is gone and nobody will read the bytes, so the transfer is stopped.
    if (www == nullptr)
    {
        connection.Cancel();
        return;
    }
    if ((uint64_t)size + length > alloc_size)
    {
        // Counted from the capacity rather than the used size, so a buffer of at least this many
        // bytes holds the new data whatever is already filled.
        uint64_t needed = (uint64_t)alloc_size + length;
        uint64_t estimated = www->GetEstimatedSize();
        uint64_t geometric = (uint64_t)(alloc_size * 1.5 + length);
        // The announced size is only the server's word: it is taken at once only up to a bound
        // (or when the buffer would grow that far anyway); beyond it the buffer grows with the
        // bytes that really arrive.
        bool takeEstimate = estimated >= needed && (estimated <= kTrustedAnnouncedSize || estimated <= geometric);
        // With 2 bytes allocated and 1000 arriving, an announced 5000 is reserved at once; with no
        // announcement the buffer becomes 2 * 1.5 + 1000 = 1003 bytes.
        uint64_t capacity = takeEstimate ? estimated : geometric;
        // The sizes are kept in 32 bits, so a larger capacity is refused like a failed allocation.
        // When realloc fails the old block stays valid, and data still holds the earlier bytes.
        uint8_t* grown = capacity <= UINT32_MAX ? static_cast<uint8_t*>(realloc(data, capacity)) : nullptr;
        if (grown == nullptr)
        {
            WriteLogEntry("WWW: out of memory", 0, "PlatformDependent/iPhonePlayer/iPhoneWWW", __LINE__, kError, 0, 0);
            connection.Cancel();
            // No callback follows a cancelled connection: the request ends here, with the bytes so far.
            SetError("WWW: out of memory");
            finished = true;
            www->FeedWebStream(true);
            return;
        }
        data = grown;
        alloc_size = (uint32_t)capacity;
    }
    memcpy(data + size, bytes, length);
    size += (uint32_t)length;

    float remaining = estimated_size > size ? (float)(estimated_size - size) : 0.0f;
    // The floor of 0.1 seconds avoids a division by zero right after the start. With 1000 of 3000
    // bytes after 2 seconds, the rate is 500 and the estimate 4 seconds.
    float elapsed = (float)std::max(GetTimeSinceStartup() - startTime, 0.1);
    float rate = (float)size / elapsed;
    eta = remaining / rate;

    www->FeedWebStream(false);
    // Acts on the flag set by Cancel, after the current bytes have been stored and passed on.
    if (aborted)
        connection.Cancel();
}

void ConnectionDelegate::DidFinishLoading(NSURLConnection&)
{
    finished = true;
    Mutex::AutoLock lock(wwwMutex);
    if (www)
        www->FeedWebStream(true);
}

void ConnectionDelegate::DidFailWithError(NSURLConnection&, const NSError& failure)
{
    // Bytes received before the failure stay in data and remain readable next to the error.
    SetError(failure.localizedDescription.c_str());
    finished = true;
    // A web stream learns that nothing more comes, so that it ends too.
    Mutex::AutoLock lock(wwwMutex);
    if (www)
        www->FeedWebStream(true);
}

WWW* WWW::Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers, bool cached, int cacheVersion)
{
    return iPhoneWWW::Create(url, postData, postLength, headers, cached, cacheVersion);
}

iPhoneWWW* iPhoneWWW::Create(const char* url, const char* postData, int postLength, const WWWHeaders& headers, bool cached,
                             int cacheVersion)
{
    iPhoneWWW* request = new iPhoneWWW(cached, cacheVersion);
    request->Start(url ? url : "", postData, postLength, headers);
    return request;
}

int iPhoneWWW::GetLiveCount()
{
    return gLiveRequests.load();
}

iPhoneWWW::iPhoneWWW(bool cached, int cacheVersion)
    : WWW(cached, cacheVersion)
{
    gLiveRequests++;
}

iPhoneWWW::~iPhoneWWW()
{
    // The delegate is detached before any member is released, because a callback may still be
    // using this request.
    m_Delegate->Detach();
    m_Delegate.reset();
    free(m_URL);
    gLiveRequests--;
}

void iPhoneWWW::Start(const char* url, const char* postData, int postLength, const WWWHeaders& headers)
{
    m_Delegate = std::make_shared<ConnectionDelegate>();
    ConnectionDelegate& d = *m_Delegate;
    d.www = this;
    d.alloc_size = 2;
    // A small zeroed block from the start gives GetData something to return before the first bytes
    // arrive.
    d.data = static_cast<uint8_t*>(calloc(2, 1));
    d.startTime = GetTimeSinceStartup();

    std::string text(url);
    if (CredentialsEnd(text) != std::string::npos)
    {
        d.ParseUserAndPassword(text.c_str());
        text = RemoveURLCredentials(text);
    }
    m_URL = CopyText(text);

    // Headers are checked only when there is a body, since only then are they copied into the
    // request below. A refused request is finished at once with its error set, and no connection
    // is created.
    if (const std::string* name = postData != nullptr && postLength > 0 ? FindLineBreakHeader(headers) : nullptr)
    {
        std::string message = Format("WWW: the header '%s' holds a line break; the request was not sent.", name->c_str());
        WriteLogEntry(message.c_str(), 0, "PlatformDependent/iPhonePlayer/iPhoneWWW", __LINE__, kError, 0, 0);
        d.SetError(message.c_str());
        d.finished = true;
        return;
    }

    NSURLRequest request;
    request.url = text;
    if (postData != nullptr && postLength > 0)
    {
        request.method = "POST";
        request.body.assign(postData, postData + postLength);
        request.SetValueForHTTPHeaderField(Format("%d", postLength), "Content-Length");
        for (const auto& header : headers)
            request.SetValueForHTTPHeaderField(header.second, header.first);
    }
    NSURLConnection::Create(request, m_Delegate)->Start();
}

int iPhoneWWW::Retain()
{
    Mutex::AutoLock lock(m_Mutex);
    return ++m_Counter;
}

int iPhoneWWW::Release()
{
    int count;
    {
        Mutex::AutoLock lock(m_Mutex);
        count = --m_Counter;
    }
    // The counter starts at 0, so a new request needs a Retain before its first Release. The
    // delete stands outside the lock's scope because the mutex is a member of the object being
    // destroyed.
    if (count < 1)
        delete this;
    return count;
}

const uint8_t* iPhoneWWW::GetData()
{
    return m_Delegate->data;
}

size_t iPhoneWWW::GetSize()
{
    return m_Delegate->size;
}

double iPhoneWWW::GetETA()
{
    return m_Delegate->finished ? 0.0 : m_Delegate->eta;
}

void iPhoneWWW::Cancel()
{
    // Only raises a flag; the connection itself is cancelled in DidReceiveData. A finished request
    // is left as it is.
    if (!m_Delegate->finished)
        m_Delegate->aborted = true;
}

bool iPhoneWWW::IsDone()
{
    // With a web stream the stream decides: the request is not done when the download ends but
    // when the stream has finished or failed.
    if (m_WebStream)
        return m_WebStream->IsFinished() || m_WebStream->HasFailed();
    return m_Delegate->finished;
}

float iPhoneWWW::GetProgress()
{
    const ConnectionDelegate& d = *m_Delegate;
    // Stays 0 while no length has been announced, which also avoids dividing by zero.
    return d.estimated_size > 0 ? (float)d.size / (float)d.estimated_size : 0.0f;
}

float iPhoneWWW::GetUploadProgress()
{
    // There are no steps in between: the value jumps from 0 to 1 when the response arrives.
    return m_Delegate->uploadFinished ? 1.0f : 0.0f;
}

const char* iPhoneWWW::GetError()
{
    return m_Delegate->error;
}

bool iPhoneWWW::IsDownloadFinished()
{
    return m_Delegate->finished;
}

int iPhoneWWW::UpdateWebStream()
{
    if (m_WebStream == nullptr)
        return 0;
    // Once the download has ended no more bytes will come, so this call blocks until the stream's
    // worker is through. The result is 1 only for a stream that finished without failing.
    if (m_Delegate->finished)
        m_WebStream->WaitForWorker();
    return m_WebStream->IsFinished() && !m_WebStream->HasFailed() ? 1 : 0;
}

uint32_t iPhoneWWW::GetEstimatedSize()
{
    // The length from the response comes first; failing that, the file size in the web stream's
    // own header is used once parsed. DidReceiveData sizes its buffer by this value, and 0 means
    // unknown.
    if (m_Delegate->estimated_size != 0)
        return m_Delegate->estimated_size;
    if (m_WebStream && m_WebStream->IsHeaderParsed())
        return m_WebStream->GetHeader().fileSize;
    return 0;
}
