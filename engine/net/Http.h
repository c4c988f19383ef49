#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace th {

// Limits of one request. A request cannot hang for ever: it fails once the
// connection takes longer than `connectTimeout`, or the whole exchange
// longer than `totalTimeout`.
struct HttpOptions {
    std::chrono::milliseconds connectTimeout{10000};
    std::chrono::milliseconds totalTimeout{30000};
    // A longer answer fails rather than filling the memory.
    std::size_t maxBodyBytes = 8u << 20;
};

// One request in flight, shared by whoever sent it and the network worker.
// Once `isDone()` reads true (an atomic load: cheap every frame, no
// allocation) the outcome is fixed and may be read from any one thread.
class HttpRequest {
public:
    enum class Method { Get, Post };
    // How the exchange ended.
    enum class Result {
        Pending,
        Success,         // an answer with an HTTP status below 400
        ConnectionError, // no answer: refused, unreachable, timed out, TLS, too long...
        ProtocolError,   // an answer with an HTTP status of 400 or more
        Cancelled,
    };

    HttpRequest(Method method, std::string url);
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    Method method() const { return method_; }
    const std::string& url() const { return url_; }

    bool isDone() const { return result_.load(std::memory_order_acquire) != Result::Pending; }
    Result result() const { return result_.load(std::memory_order_acquire); }
    // Done, and neither a connection nor an HTTP error.
    bool succeeded() const { return result() == Result::Success; }

    // Valid once done. The status is 0 when no answer came.
    long status() const { return status_; }
    const std::string& body() const { return body_; }
    // Empty on success; otherwise what went wrong, for a log line.
    const std::string& error() const { return error_; }

    // Stops the exchange; the request ends Cancelled unless it was done.
    void Cancel();

private:
    friend class HttpWorker;
    friend class Http;
    Method method_;
    std::string url_;
    std::string requestBody_;
    std::string contentType_;
    HttpOptions options_;
    std::atomic<Result> result_{Result::Pending};
    std::atomic<bool> cancel_{false};
    long status_ = 0;
    std::string body_;
    std::string error_;
};

// The HTTP client: libcurl's multi interface on one worker thread, so
// neither name resolution, nor connecting, nor TLS, nor reading ever runs
// in a frame. Sending only queues the request and wakes the worker; the
// frame loop polls `isDone()`. TLS peers and host names are verified.
class Http {
public:
    static std::shared_ptr<HttpRequest> Get(std::string url, const HttpOptions& options = {});
    // The body goes as it is, with a Content-Type header of `contentType`.
    static std::shared_ptr<HttpRequest> Post(std::string url, std::string body, std::string_view contentType,
                                             const HttpOptions& options = {});

    // Requests sent and not done yet.
    static std::size_t InFlight();
    // How many requests have ended so far, of all the process sent: while it
    // stays the same, no request has become done, so a poll of many
    // requests can skip looking at each (one atomic load, no lock).
    static std::uint64_t Completions();
    // Waits up to `grace` for the requests in flight (a session posted at
    // quit), then cancels the rest and stops the worker. The next request
    // starts a new one. Process exit does this with a short grace.
    static void Shutdown(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

    // Another base address of the publisher's API for this process (the
    // command line's --backend); empty keeps the game's own.
    static void SetBackendOverride(std::string base);
    static const std::string& BackendOverride();
    // Whether `base` can serve as one: http or https, a host, ending in "/v".
    static bool IsBackendBase(std::string_view base);
};

// Percent-encodes a query value: letters, digits and "-._~" stay as they
// are, every other byte becomes %XX (so "a b&c" gives "a%20b%26c").
std::string UrlEncode(std::string_view value);

} // namespace th
