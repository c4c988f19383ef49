/*
 * Runs HTTP exchanges through one libcurl multi handle on a worker thread that the first request
 * starts. Get and Post build a request, Send puts it in the worker's queue, and the worker's loop
 * starts the transfer, collects the body and settles it in Finish. The result is stored last, so a
 * caller that sees a request done also sees its status, body and error. Client's mutex guards the
 * worker pointer and the worker's own mutex guards the queue and the stop fields, while the list
 * of active transfers belongs to the worker thread until it is joined.
 */
#include "engine/net/Http.h"

#include <curl/curl.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace th {

HttpRequest::HttpRequest(Method method, std::string url) : method_(method), url_(std::move(url)) {}

namespace {
// Every request that ended, for Http::Completions.
std::atomic<std::uint64_t> g_completions{0};
} // namespace

// Everything libcurl does happens on this thread: the frame only queues a
// request and later reads one atomic flag.
class HttpWorker {
public:
    // The thread starts last, once the multi handle exists. Without a handle there is no thread,
    // and Submit ends each request at once with ConnectionError.
    HttpWorker() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        if (multi_) thread_ = std::thread([this] { Run(); });
    }

    ~HttpWorker() { Stop(std::chrono::milliseconds(0)); }

    void Submit(std::shared_ptr<HttpRequest> request) {
        // Counted before any path can reach Finish, which subtracts one; the unsigned count would
        // wrap otherwise.
        inFlight_.fetch_add(1, std::memory_order_relaxed);
        if (!multi_) {
            Finish(*request, HttpRequest::Result::ConnectionError, "the network client could not start");
            return;
        }
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(request));
        }
        Wake();
    }

    // Works from any thread. A wakeup sent while no poll is waiting makes the next poll return at
    // once, so a request queued just before the worker sleeps does not wait out the timeout.
    void Wake() {
        if (multi_) curl_multi_wakeup(multi_);
    }

    std::size_t InFlight() const { return inFlight_.load(std::memory_order_relaxed); }

    // Lets the requests in flight finish for up to `grace`, then ends the rest.
    void Stop(std::chrono::milliseconds grace) {
        // No thread runs if the multi handle failed to start or the worker was stopped before, so
        // the destructor may call Stop again after Shutdown did.
        if (!thread_.joinable()) {
            if (multi_) curl_multi_cleanup(multi_);
            multi_ = nullptr;
            return;
        }
        {
            std::lock_guard lock(mutex_);
            stopAt_ = std::chrono::steady_clock::now() + grace;
            stopping_ = true;
        }
        Wake();
        thread_.join();
        // After the join this thread alone uses active_ and queue_, so no lock is needed. Each
        // easy handle must leave the multi handle before Active's destructor cleans it up.
        for (auto& a : active_) {
            curl_multi_remove_handle(multi_, a->easy);
            Finish(*a, HttpRequest::Result::Cancelled, "cancelled: the network client stopped");
        }
        active_.clear();
        // Requests queued after the worker's last swap.
        for (auto& r : queue_)
            Finish(*r, HttpRequest::Result::Cancelled, "cancelled: the network client stopped");
        queue_.clear();
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
    }

private:
    // One transfer with what curl points into while it runs. It sits behind a unique_ptr so those
    // addresses stay put when active_ shifts its elements, and the shared_ptr keeps the request
    // alive if the caller drops it.
    struct Active {
        std::shared_ptr<HttpRequest> request;
        CURL* easy = nullptr;
        curl_slist* headers = nullptr;
        bool tooLong = false;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        // The easy handle goes first because it still refers to the header list, which curl does
        // not copy.
        ~Active() {
            if (easy) curl_easy_cleanup(easy);
            if (headers) curl_slist_free_all(headers);
        }
    };

    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* user) {
        auto* a = static_cast<Active*>(user);
        const std::size_t bytes = size * count;
        std::string& body = a->request->body_;
        // Catches lengths the server did not announce; curl checks announced ones through
        // CURLOPT_MAXFILESIZE_LARGE. With a limit of 10 and 8 bytes held, a block of 3 is refused
        // whole and the body stays at 8.
        if (body.size() + bytes > a->request->options_.maxBodyBytes) {
            a->tooLong = true;
            return 0; // makes curl stop with a write error
        }
        body.append(data, bytes);
        return bytes;
    }

    void Run() {
        std::vector<std::shared_ptr<HttpRequest>> incoming;
        for (;;) {
            bool stopping = false;
            std::chrono::steady_clock::time_point stopAt;
            {
                // The lock covers the swap but no curl work, so a frame that queues a request is
                // not held up by a transfer.
                std::lock_guard lock(mutex_);
                incoming.swap(queue_);
                stopping = stopping_;
                stopAt = stopAt_;
            }
            for (auto& r : incoming)
                Begin(std::move(r));
            incoming.clear();
            // At the deadline this leaves transfers running for Stop to cancel. New requests were
            // begun first, so one posted just before the stop still gets the grace.
            if (stopping && (active_.empty() || std::chrono::steady_clock::now() >= stopAt)) return;

            for (std::size_t i = 0; i < active_.size();) {
                if (active_[i]->request->cancel_.load(std::memory_order_relaxed)) {
                    curl_multi_remove_handle(multi_, active_[i]->easy);
                    Finish(*active_[i], HttpRequest::Result::Cancelled, "cancelled");
                    // The next element moves into this place, so the index stays.
                    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }

            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                for (std::size_t i = 0; i < active_.size(); ++i) {
                    if (active_[i]->easy != msg->easy_handle) continue;
                    // The result is read before the handle is removed, since msg does not outlive
                    // curl_multi_remove_handle.
                    Complete(*active_[i], msg->data.result);
                    curl_multi_remove_handle(multi_, active_[i]->easy);
                    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            if (stopping && active_.empty()) return;
            // Sleeps until a socket is ready, a timer of curl is due, or a
            // request is queued, cancelled or the client stops (wakeup).
            int timeoutMs = 1000;
            if (stopping) {
                // While stopping, the sleep must not pass the deadline: 1500 ms left sleeps up to
                // 1000, 300 left up to 300, and a passed deadline gives 0, after which the loop
                // returns at its top.
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(stopAt - std::chrono::steady_clock::now());
                timeoutMs = static_cast<int>(std::max<long long>(0, std::min<long long>(timeoutMs, left.count())));
            }
            curl_multi_poll(multi_, nullptr, 0, timeoutMs, nullptr);
        }
    }

    void Begin(std::shared_ptr<HttpRequest> request) {
        if (request->cancel_.load(std::memory_order_relaxed)) {
            Finish(*request, HttpRequest::Result::Cancelled, "cancelled");
            return;
        }
        auto a = std::make_unique<Active>();
        a->request = std::move(request);
        HttpRequest& r = *a->request;
        a->easy = curl_easy_init();
        if (!a->easy) {
            Finish(r, HttpRequest::Result::ConnectionError, "the network client could not start a request");
            return;
        }
        CURL* e = a->easy;
        curl_easy_setopt(e, CURLOPT_URL, r.url_.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, a.get());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, a->errorBuffer);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects need their own limit, as the one above covers just the first URL.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.options_.connectTimeout.count()));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(r.options_.totalTimeout.count()));
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.options_.maxBodyBytes));
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Timberholm");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpWorker::OnData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, a.get());
        if (r.method_ == HttpRequest::Method::Post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            // curl keeps only this pointer, so requestBody_ must stay unchanged until the transfer
            // ends.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.requestBody_.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.requestBody_.size()));
            const std::string header = "Content-Type: " + r.contentType_;
            a->headers = curl_slist_append(nullptr, header.c_str());
            // No "Expect: 100-continue" round trip before larger bodies.
            a->headers = curl_slist_append(a->headers, "Expect:");
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, a->headers);
        }
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            Finish(r, HttpRequest::Result::ConnectionError, "the network client could not queue a request");
            return;
        }
        active_.push_back(std::move(a));
    }

    void Complete(Active& a, CURLcode code) {
        HttpRequest& r = *a.request;
        long status = 0;
        curl_easy_getinfo(a.easy, CURLINFO_RESPONSE_CODE, &status);
        // Set for failures too: an exchange that breaks off midway may hold status 200 and still
        // end as ConnectionError.
        r.status_ = status;
        // Tested before the general failure, because a block refused by OnData arrives here as a
        // plain write error.
        if (a.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
            Finish(r, HttpRequest::Result::ConnectionError,
                   "the answer is longer than " + std::to_string(r.options_.maxBodyBytes) + " bytes");
        } else if (code != CURLE_OK) {
            std::string text = curl_easy_strerror(code);
            if (a.errorBuffer[0] != '\0') text += std::string(": ") + a.errorBuffer;
            Finish(r, HttpRequest::Result::ConnectionError, std::move(text));
        } else if (status >= 400) {
            // curl counts this as a completed transfer, so a 404 ends as ProtocolError with its
            // page still in body().
            Finish(r, HttpRequest::Result::ProtocolError, "HTTP status " + std::to_string(status));
        } else {
            Finish(r, HttpRequest::Result::Success, "");
        }
    }

    void Finish(Active& a, HttpRequest::Result result, std::string error) {
        Finish(*a.request, result, std::move(error));
    }
    // The release store publishes error_, status_ and body_, so nothing may write to the request
    // after it. The completion count rises afterwards, so whoever sees the new count also sees the
    // request done.
    void Finish(HttpRequest& r, HttpRequest::Result result, std::string error) {
        r.error_ = std::move(error);
        r.result_.store(result, std::memory_order_release);
        g_completions.fetch_add(1, std::memory_order_release);
        inFlight_.fetch_sub(1, std::memory_order_relaxed);
    }

    CURLM* multi_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<HttpRequest>> queue_;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point stopAt_;
    std::vector<std::unique_ptr<Active>> active_;
    std::atomic<std::size_t> inFlight_{0};
};

namespace {

// A session posted while the game quits gets this long to reach the back end.
constexpr std::chrono::milliseconds kExitGrace{1500};

struct Client {
    std::mutex mutex;
    std::unique_ptr<HttpWorker> worker;
    std::string backendOverride;
    // Joins the worker while holding the mutex; the worker thread never takes this one, so the
    // join cannot deadlock on it.
    ~Client() {
        std::lock_guard lock(mutex);
        if (worker) worker->Stop(kExitGrace);
        worker.reset();
    }
};

Client& TheClient() {
    static Client client;
    return client;
}

std::shared_ptr<HttpRequest> Send(std::shared_ptr<HttpRequest> request) {
    Client& c = TheClient();
    // Held across creation and Submit, so Shutdown cannot take the worker away in between.
    std::lock_guard lock(c.mutex);
    if (!c.worker) c.worker = std::make_unique<HttpWorker>();
    c.worker->Submit(request);
    return request;
}

} // namespace

// Only sets a flag and wakes the worker. The request becomes done later, and may still end with
// another result if its transfer completes first.
void HttpRequest::Cancel() {
    if (isDone()) return;
    cancel_.store(true, std::memory_order_relaxed);
    Client& c = TheClient();
    std::lock_guard lock(c.mutex);
    if (c.worker) c.worker->Wake();
}

std::shared_ptr<HttpRequest> Http::Get(std::string url, const HttpOptions& options) {
    auto r = std::make_shared<HttpRequest>(HttpRequest::Method::Get, std::move(url));
    r->options_ = options;
    return Send(std::move(r));
}

std::shared_ptr<HttpRequest> Http::Post(std::string url, std::string body, std::string_view contentType,
                                        const HttpOptions& options) {
    auto r = std::make_shared<HttpRequest>(HttpRequest::Method::Post, std::move(url));
    r->requestBody_ = std::move(body);
    r->contentType_ = std::string(contentType);
    r->options_ = options;
    return Send(std::move(r));
}

std::size_t Http::InFlight() {
    Client& c = TheClient();
    std::lock_guard lock(c.mutex);
    return c.worker ? c.worker->InFlight() : 0;
}

std::uint64_t Http::Completions() {
    return g_completions.load(std::memory_order_acquire);
}

void Http::Shutdown(std::chrono::milliseconds grace) {
    Client& c = TheClient();
    std::unique_ptr<HttpWorker> worker;
    {
        std::lock_guard lock(c.mutex);
        // Moved out under the lock but stopped outside it, so a Get during the wait starts a new
        // worker at once. InFlight no longer counts the old worker's requests from here on.
        worker = std::move(c.worker);
    }
    if (worker) worker->Stop(grace);
}

void Http::SetBackendOverride(std::string base) {
    TheClient().backendOverride = std::move(base);
}

const std::string& Http::BackendOverride() {
    return TheClient().backendOverride;
}

} // namespace th
