#pragma once
// URL loading on the host: a request with method, headers and body, run by libcurl on a thread
// of its own, with the delegate's callbacks delivered on the main thread's run loop (in order:
// optionally an authentication challenge, the response, the data as it arrives, then
// finished or failed). Redirects are followed; server certificates are verified against the
// system's trust store, and a chain that does not verify fails the connection.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct NSURLRequest
{
    std::string url;
    std::string method = "GET";
    std::vector<uint8_t> body;
    // In the order set; setting a name again (any letter case) replaces its value in place.
    std::vector<std::pair<std::string, std::string>> headers;
    double timeoutSeconds = 60.0;

    void SetValueForHTTPHeaderField(const std::string& value, const std::string& name);
    const std::string* ValueForHTTPHeaderField(const std::string& name) const;
};

struct NSURLResponse
{
    long statusCode = 0;
    // -1 when the response announces none.
    int64_t expectedContentLength = -1;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct NSError
{
    enum
    {
        kUnknown = -1,
        kCancelled = -999,
        kBadURL = -1000,
        kTimedOut = -1001,
        kUnsupportedURL = -1002,
        kCannotFindHost = -1003,
        kCannotConnectToHost = -1004,
        kNetworkConnectionLost = -1005,
        kHTTPTooManyRedirects = -1007,
        kUserCancelledAuthentication = -1012,
        kSecureConnectionFailed = -1200,
    };
    int code = kUnknown;
    std::string localizedDescription;
};

enum NSURLAuthenticationMethod
{
    kAuthenticationMethodHTTPBasic,
    kAuthenticationMethodHTTPDigest,
    kAuthenticationMethodNTLM,
    kAuthenticationMethodNegotiate,
    kAuthenticationMethodOther,
};

class NSURLConnection;

// A server's request for a password. The delegate answers once: with a credential, by
// cancelling (the connection then fails), or by going on without one (the server's answer
// becomes the response).
class NSURLAuthenticationChallenge
{
public:
    NSURLAuthenticationMethod method = kAuthenticationMethodOther;
    int previousFailureCount = 0;

    void UseCredential(const std::string& user, const std::string& password);
    void Cancel();
    void ContinueWithoutCredential();

private:
    friend class NSURLConnection;
    enum Answer { kUnanswered, kCredential, kCancelled, kWithout };
    Answer m_Answer = kUnanswered;
    std::string m_User;
    std::string m_Password;
};

class NSURLConnectionDelegate
{
public:
    virtual ~NSURLConnectionDelegate() {}
    virtual bool CanAuthenticateAgainstProtectionSpace(NSURLConnection& connection, NSURLAuthenticationMethod method) { return false; }
    virtual void DidReceiveAuthenticationChallenge(NSURLConnection& connection, NSURLAuthenticationChallenge& challenge)
    {
        challenge.ContinueWithoutCredential();
    }
    virtual void DidReceiveResponse(NSURLConnection& connection, const NSURLResponse& response) {}
    virtual void DidReceiveData(NSURLConnection& connection, const uint8_t* data, size_t length) {}
    virtual void DidFinishLoading(NSURLConnection& connection) {}
    virtual void DidFailWithError(NSURLConnection& connection, const NSError& error) {}
};

class NSURLConnection : public std::enable_shared_from_this<NSURLConnection>
{
public:
    // The connection keeps the delegate until it has finished, failed or been cancelled.
    static std::shared_ptr<NSURLConnection> Create(const NSURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate);
    ~NSURLConnection();

    void Start();
    // Main thread: no callback arrives after this; the transfer stops soon.
    void Cancel();
    bool IsCancelled() const;

    // Connections whose transfer thread still runs (tests wait for none to be left).
    static int GetRunningCount();

    struct State;

private:
    NSURLConnection(const NSURLRequest& request, std::shared_ptr<NSURLConnectionDelegate> delegate);
    void Transfer();
    void Deliver(std::function<void(NSURLConnectionDelegate&, NSURLConnection&)> callback, bool last);

    std::unique_ptr<State> m_State;
};
