/*
 * Runs each request as a blocking libcurl transfer on a detached thread and hands the results to
 * the delegate as closures queued on the main run loop. Start launches Transfer, which loops over
 * attempts, each with a fresh curl handle whose callbacks sort headers and body through an
 * Attempt. A 401 with a challenge is held back while the transfer thread waits for the delegate's
 * answer; it is then retried with a credential, failed, or delivered as the response. State
 * carries what the two threads share, and the closures keep the connection alive.
 */
#include "Platform/Foundation/NSURLConnection.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <thread>

#include <curl/curl.h>

#include "Platform/Foundation/NSRunLoop.h"

namespace
{
std::atomic<int> gRunning{ 0 };

bool SameHeaderName(const std::string& a, const std::string& b)
{
    // Equal sizes are required first, so a name does not match a longer one that begins with it.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    // Blank text gives an empty string, which is how OnHeader recognises the "\r\n" line that
    // closes a header block.
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

const std::string* FindHeader(const std::vector<std::pair<std::string, std::string>>& headers, const std::string& name)
{
    // The first match wins when a header is repeated. The pointer refers into the list and holds
    // until the list changes.
    for (const auto& header : headers)
        if (SameHeaderName(header.first, name))
            return &header.second;
    return nullptr;
}

NSURLAuthenticationMethod MethodOfChallenge(const std::string& scheme)
{
    // Keeps the word before the first space, so "Digest realm=..." gives "Digest". Without a
    // space, find returns npos and substr takes the whole text.
    std::string name = scheme.substr(0, scheme.find(' '));
    if (SameHeaderName(name, "Basic"))
        return kAuthenticationMethodHTTPBasic;
    if (SameHeaderName(name, "Digest"))
        return kAuthenticationMethodHTTPDigest;
    if (SameHeaderName(name, "NTLM"))
        return kAuthenticationMethodNTLM;
    if (SameHeaderName(name, "Negotiate"))
        return kAuthenticationMethodNegotiate;
    return kAuthenticationMethodOther;
}

long CurlAuthFor(NSURLAuthenticationMethod method)
{
    // Negotiate and unknown schemes go to CURLAUTH_ANY, which leaves the choice to curl among what
    // the server offers.
    switch (method)
    {
    case kAuthenticationMethodHTTPBasic: return CURLAUTH_BASIC;
    case kAuthenticationMethodHTTPDigest: return CURLAUTH_DIGEST;
    case kAuthenticationMethodNTLM: return CURLAUTH_NTLM;
    default: return CURLAUTH_ANY;
    }
}

NSError ErrorForCurl(CURLcode code)
{
    // Several curl codes fold into one error, and unlisted ones keep curl's own text under
    // kUnknown. Aborts caused by Cancel do not get here, because Transfer returns before it looks
    // at the result.
    NSError error;
    switch (code)
    {
    case CURLE_UNSUPPORTED_PROTOCOL:
        error = { NSError::kUnsupportedURL, "unsupported URL" };
        break;
    case CURLE_URL_MALFORMAT:
        error = { NSError::kBadURL, "bad URL" };
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        error = { NSError::kCannotFindHost, "A server with the specified hostname could not be found." };
        break;
    case CURLE_COULDNT_CONNECT:
        error = { NSError::kCannotConnectToHost, "Could not connect to the server." };
        break;
    case CURLE_OPERATION_TIMEDOUT:
        error = { NSError::kTimedOut, "The request timed out." };
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        error = { NSError::kHTTPTooManyRedirects, "too many HTTP redirects" };
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        error = { NSError::kNetworkConnectionLost, "The network connection was lost." };
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        error = { NSError::kSecureConnectionFailed, "An SSL error has occurred and a secure connection to the server cannot be made." };
        break;
    default:
        error = { NSError::kUnknown, curl_easy_strerror(code) };
        break;
    }
    return error;
}

void InitializeCurlOnce()
{
    // Global initialisation must come before the first handle; call_once makes that hold even if
    // connections are created on several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}

void NSURLRequest::SetValueForHTTPHeaderField(const std::string& value, const std::string& name)
{
    for (auto& header : headers)
        if (SameHeaderName(header.first, name))
        {
            header.second = value;
            return;
        }
    headers.emplace_back(name, value);
}

const std::string* NSURLRequest::ValueForHTTPHeaderField(const std::string& name) const
{
    return FindHeader(headers, name);
}

void NSURLAuthenticationChallenge::UseCredential(const std::string& user, const std::string& password)
{
    // Records the choice and nothing more; Transfer acts on it after the delegate has returned and
    // the challenge has been copied into State.
    m_Answer = kCredential;
    m_User = user;
    m_Password = password;
}

void NSURLAuthenticationChallenge::Cancel()
{
    m_Answer = kCancelled;
}

void NSURLAuthenticationChallenge::ContinueWithoutCredential()
{
    m_Answer = kWithout;
}

struct NSURLConnection::State
{
    // Filled in before the transfer thread exists and not changed afterwards, so that thread reads
    // it without a lock.
    NSURLRequest request;
    // Main thread only: released with the last callback or at cancellation.
    std::shared_ptr<NSURLConnectionDelegate> delegate;
    // Set by Cancel and polled by the transfer thread, both inside curl's callbacks and between
    // its own steps.
    std::atomic<bool> cancelled{ false };
    bool started = false;

    // The main thread's answer to a challenge, waited for by the transfer thread.
    std::mutex answerMutex;
    std::condition_variable answered;
    // Guarded by answerMutex together with the answer; it tells a real answer from a spurious
    // wake-up.
    bool hasAnswer = false;
    NSURLAuthenticationChallenge answer;
};

namespace
{
// One attempt's view of the responses curl reports: interim and redirect responses are
// skipped; the final one is delivered, unless it asks for a password.
struct Attempt
{
    NSURLConnection* connection;
    std::function<void(std::function<void(NSURLConnectionDelegate&, NSURLConnection&)>, bool)> deliver;
    const std::atomic<bool>* cancelled;
    // True when this attempt sends a credential by a method other than Basic, where a first 401 is
    // part of the exchange and not a refusal.
    bool expectNegotiation = false;
    bool negotiationSeen = false;

    // The response being gathered; each new status line starts it afresh.
    NSURLResponse current;
    bool finalResponse = false;
    bool responseDelivered = false;
    bool challenged = false;
    std::string challengeScheme;
    // Body of a challenged 401, kept until the delegate has answered: dropped on a retry,
    // delivered when going on without a credential.
    std::vector<uint8_t> heldBody;

    void DeliverResponse()
    {
        // Reached from the end of the headers, from body chunks and from the end of the transfer;
        // the flag lets the response out once.
        if (responseDelivered)
            return;
        responseDelivered = true;
        // The closure runs later on the main thread, when this Attempt may be gone, so it carries
        // its own copy.
        NSURLResponse response = current;
        deliver([response](NSURLConnectionDelegate& d, NSURLConnection& c) { d.DidReceiveResponse(c, response); }, false);
    }

    void DeliverData(const uint8_t* data, size_t length)
    {
        // curl's buffer is valid just for the duration of its callback, so the bytes are copied
        // before being queued.
        std::vector<uint8_t> bytes(data, data + length);
        deliver([bytes](NSURLConnectionDelegate& d, NSURLConnection& c) { d.DidReceiveData(c, bytes.data(), bytes.size()); }, false);
    }

    void EndOfHeaders()
    {
        long status = current.statusCode;
        const std::string* location = FindHeader(current.headers, "Location");
        const std::string* authenticate = FindHeader(current.headers, "WWW-Authenticate");
        // curl goes on to another response after these, so they are forgotten. A 302 with Location
        // is dropped, while a 304 without one is kept as final.
        if (status / 100 == 1 || (status / 100 == 3 && location))
        {
            current = NSURLResponse();
            return;
        }
        if (status == 401 && authenticate)
        {
            // Digest and the like answer the first refusal inside the transfer.
            if (expectNegotiation && !negotiationSeen)
            {
                // With Digest the first 401 brings the data needed to compute the reply, and curl
                // then asks again by itself. A second 401 finds the flag set and becomes a
                // challenge: the password was refused.
                negotiationSeen = true;
                current = NSURLResponse();
                return;
            }
            challenged = true;
            challengeScheme = *authenticate;
        }
        const std::string* length = FindHeader(current.headers, "Content-Length");
        if (length)
        {
            // Without digits strtoll leaves end at the start, so "abc" keeps the length at -1, as
            // does a negative number; "1234" gives 1234.
            char* end = nullptr;
            long long value = strtoll(length->c_str(), &end, 10);
            if (end != length->c_str() && value >= 0)
                current.expectedContentLength = value;
        }
        finalResponse = true;
        if (!challenged)
            DeliverResponse();
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        Attempt& attempt = *static_cast<Attempt*>(self);
        std::string line(data, size * count);
        // Trailers of a chunked body also arrive here and must not alter the finished response.
        if (attempt.finalResponse)
            return size * count;
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            // A status line opens a new response, so headers of an earlier one cannot leak into
            // it. "HTTP/1.1 404 Not Found" gives 404, read after the first space.
            attempt.current = NSURLResponse();
            size_t space = line.find(' ');
            attempt.current.statusCode = space == std::string::npos ? 0 : strtol(line.c_str() + space + 1, nullptr, 10);
        }
        else if (Trim(line).empty())
            attempt.EndOfHeaders();
        else
        {
            size_t colon = line.find(':');
            if (colon != std::string::npos)
                attempt.current.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        return size * count;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        Attempt& attempt = *static_cast<Attempt*>(self);
        size_t length = size * count;
        // Accepting fewer bytes than were offered makes curl abort the transfer.
        if (attempt.cancelled->load())
            return 0;
        if (attempt.challenged)
        {
            attempt.heldBody.insert(attempt.heldBody.end(), data, data + length);
            return length;
        }
        attempt.DeliverResponse();
        if (length > 0)
            attempt.DeliverData(reinterpret_cast<uint8_t*>(data), length);
        return length;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // A non-zero result aborts the transfer. curl calls this even while no data arrives, so a
        // stalled connection also notices Cancel.
        return static_cast<Attempt*>(self)->cancelled->load() ? 1 : 0;
    }
};
}

std::shared_ptr<NSURLConnection> NSURLConnection::Create(const NSURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate)
{
    InitializeCurlOnce();
    // The constructor is private, which rules out make_shared. A shared pointer must own the
    // object, because Start and Deliver use shared_from_this.
    return std::shared_ptr<NSURLConnection>(new NSURLConnection(request, std::move(delegate)));
}

NSURLConnection::NSURLConnection(const NSURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate)
    : m_State(new State())
{
    m_State->request = request;
    m_State->delegate = std::move(delegate);
}

// Defined here, where State is complete, since unique_ptr cannot delete an incomplete type.
NSURLConnection::~NSURLConnection()
{
}

int NSURLConnection::GetRunningCount()
{
    return gRunning.load();
}

bool NSURLConnection::IsCancelled() const
{
    return m_State->cancelled.load();
}

void NSURLConnection::Start()
{
    // A connection runs once; further calls do nothing, even after it has finished.
    if (m_State->started)
        return;
    m_State->started = true;
    // Raised before the thread exists, so a started connection is counted from the moment Start
    // returns.
    gRunning++;
    // The thread holds its own reference, so the caller may drop the connection while it runs.
    std::shared_ptr<NSURLConnection> self = shared_from_this();
    std::thread([self] {
        self->Transfer();
        gRunning--;
    }).detach();
}

void NSURLConnection::Cancel()
{
    m_State->cancelled = true;
    m_State->delegate.reset();
    // The flag is set before the lock is taken. The transfer thread tests it under this mutex, so
    // it either sees the flag or is already waiting when notified; without the lock the wake-up
    // could fall in between and be lost.
    std::lock_guard<std::mutex> lock(m_State->answerMutex);
    m_State->answered.notify_all();
}

void NSURLConnection::Deliver(std::function<void(NSURLConnectionDelegate&, NSURLConnection&)> callback, bool last)
{
    std::shared_ptr<NSURLConnection> self = shared_from_this();
    NSRunLoop::Current().PerformOnMainThread([self, callback, last] {
        // Checked when the closure runs, not when it is queued, so callbacks already waiting in
        // the run loop at Cancel are dropped.
        if (self->m_State->cancelled.load())
            return;
        // The delegate may cancel from inside its callback; it lives to the callback's end.
        std::shared_ptr<NSURLConnectionDelegate> delegate = self->m_State->delegate;
        if (!delegate)
            return;
        callback(*delegate, *self);
        // Releasing the delegate after the last callback ends any ownership cycle between it and
        // the connection.
        if (last)
            self->m_State->delegate.reset();
    });
}

void NSURLConnection::Transfer()
{
    State& state = *m_State;
    const NSURLRequest& request = state.request;
    auto deliver = [this](std::function<void(NSURLConnectionDelegate&, NSURLConnection&)> callback, bool last) { Deliver(callback, last); };
    bool useCredential = false;
    NSURLAuthenticationMethod credentialMethod = kAuthenticationMethodOther;
    std::string user, password;
    // Counts the credentials handed out so far: the delegate sees 0 at the first challenge and 1
    // after its first credential was refused.
    int failures = 0;

    for (;;)
    {
        CURL* curl = curl_easy_init();
        if (curl == nullptr)
        {
            NSError error = { NSError::kUnknown, "The operation couldn't be completed." };
            deliver([error](NSURLConnectionDelegate& d, NSURLConnection& c) { d.DidFailWithError(c, error); }, true);
            return;
        }
        Attempt attempt;
        attempt.connection = this;
        attempt.deliver = deliver;
        attempt.cancelled = &state.cancelled;
        // Basic sends the password with the first request, so a 401 there is already a refusal.
        attempt.expectNegotiation = useCredential && credentialMethod != kAuthenticationMethodHTTPBasic;

        curl_slist* headers = nullptr;
        for (const auto& header : request.headers)
            headers = curl_slist_append(headers, (header.first + ": " + header.second).c_str());
        // An empty "Expect:" removes the header curl may add to larger uploads, which would make
        // it wait for a 100 response. A value set by the request is left alone.
        if (!request.ValueForHTTPHeaderField("Expect"))
            headers = curl_slist_append(headers, "Expect:");

        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        // Keeps curl from using signals for timeouts, which does not suit a process with several
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // The timeout limits connecting and stalling, not the total time. With 60 seconds,
        // connecting may take 60000 ms, and a transfer below 1 byte per second for 60 seconds
        // ends, while a long download that keeps moving goes on.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, (long)(request.timeoutSeconds * 1000));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, (long)request.timeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Attempt::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &attempt);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Attempt::OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &attempt);
        // The progress callback is off by default, and cancellation of an idle transfer depends on
        // it.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Attempt::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &attempt);
        if (request.method == "POST")
        {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // An explicit size lets the body contain zero bytes. curl does not copy the data, so
            // it must outlive the transfer, as the request in State does. An empty body passes ""
            // because a null pointer would make curl ask a read callback for data.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)request.body.size());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.empty() ? "" : (const char*)request.body.data());
        }
        else if (request.method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (useCredential)
        {
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CurlAuthFor(credentialMethod));
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        }

        CURLcode result = curl_easy_perform(curl);
        // curl uses the list without copying it, so it can be freed only after the transfer.
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        // Tested before the result, since a cancelled transfer comes back as an error that must
        // not be reported.
        if (state.cancelled.load())
            return;
        if (result != CURLE_OK)
        {
            NSError error = ErrorForCurl(result);
            deliver([error](NSURLConnectionDelegate& d, NSURLConnection& c) { d.DidFailWithError(c, error); }, true);
            return;
        }
        if (attempt.challenged)
        {
            NSURLAuthenticationMethod method = MethodOfChallenge(attempt.challengeScheme);
            {
                std::lock_guard<std::mutex> lock(state.answerMutex);
                // Cleared before the question is posted, so that the answer to an earlier
                // challenge is not taken for this one.
                state.hasAnswer = false;
            }
            std::shared_ptr<NSURLConnection> self = shared_from_this();
            int previousFailures = failures;
            NSRunLoop::Current().PerformOnMainThread([self, method, previousFailures] {
                State& s = *self->m_State;
                NSURLAuthenticationChallenge challenge;
                challenge.method = method;
                challenge.previousFailureCount = previousFailures;
                std::shared_ptr<NSURLConnectionDelegate> delegate = s.delegate;
                if (!s.cancelled.load() && delegate)
                {
                    if (delegate->CanAuthenticateAgainstProtectionSpace(*self, method))
                        delegate->DidReceiveAuthenticationChallenge(*self, challenge);
                    else
                        challenge.ContinueWithoutCredential();
                }
                // The delegate must answer before it returns, as the challenge is a local copied
                // just below. No answer, or no delegate, counts as going on without a credential.
                if (challenge.m_Answer == NSURLAuthenticationChallenge::kUnanswered)
                    challenge.ContinueWithoutCredential();
                std::lock_guard<std::mutex> lock(s.answerMutex);
                s.answer = challenge;
                s.hasAnswer = true;
                s.answered.notify_all();
            });
            NSURLAuthenticationChallenge answer;
            {
                std::unique_lock<std::mutex> lock(state.answerMutex);
                // Cancel also ends the wait; the main thread may never get to answer, and the
                // thread would otherwise stay blocked.
                state.answered.wait(lock, [&] { return state.hasAnswer || state.cancelled.load(); });
                if (state.cancelled.load())
                    return;
                answer = state.answer;
            }
            if (answer.m_Answer == NSURLAuthenticationChallenge::kCredential)
            {
                useCredential = true;
                credentialMethod = method;
                user = answer.m_User;
                password = answer.m_Password;
                // The next pass repeats the whole request with the credential, on a new handle.
                failures++;
                continue;
            }
            if (answer.m_Answer == NSURLAuthenticationChallenge::kCancelled)
            {
                NSError error = { NSError::kUserCancelledAuthentication, "The operation couldn't be completed. (NSURLErrorDomain error -1012.)" };
                deliver([error](NSURLConnectionDelegate& d, NSURLConnection& c) { d.DidFailWithError(c, error); }, true);
                return;
            }
            // The refusal now becomes the ordinary response: first the held headers, then the held
            // body in one piece.
            attempt.challenged = false;
            attempt.DeliverResponse();
            if (!attempt.heldBody.empty())
                attempt.DeliverData(attempt.heldBody.data(), attempt.heldBody.size());
        }
        // Does nothing if the response is already out; otherwise it makes sure the delegate gets
        // one before DidFinishLoading.
        attempt.DeliverResponse();
        deliver([](NSURLConnectionDelegate& d, NSURLConnection& c) { d.DidFinishLoading(c); }, true);
        return;
    }
}
