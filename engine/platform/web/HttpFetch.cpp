// The HTTP client in the browser: emscripten's fetch (the browser's own
// XMLHttpRequest) in place of libcurl's worker thread. Sending only starts
// the request; the browser runs it outside the frame and calls back on the
// main thread between frames, where the request's outcome is fixed.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/net/Http.h"

namespace th {

HttpRequest::HttpRequest(Method method, std::string url) : method_(method), url_(std::move(url)) {}

// Named so that Http.h's friendship gives it the request's fields.
class HttpWorker {
public:
    struct Flight {
        std::shared_ptr<HttpRequest> request;
        const char* headers[3] = {nullptr, nullptr, nullptr};
    };

    static HttpWorker& The() {
        static HttpWorker worker;
        return worker;
    }

    std::shared_ptr<HttpRequest> Send(std::shared_ptr<HttpRequest> r) {
        auto* flight = new Flight{r};
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, r->method_ == HttpRequest::Method::Post ? "POST" : "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        // The browser has no separate connect limit: the whole exchange's one holds.
        attr.timeoutMSecs = static_cast<unsigned long>(std::max<long long>(0, r->options_.totalTimeout.count()));
        attr.userData = flight;
        attr.onsuccess = &HttpWorker::Ended;
        attr.onerror = &HttpWorker::Ended;
        if (r->method_ == HttpRequest::Method::Post) {
            attr.requestData = r->requestBody_.data();
            attr.requestDataSize = r->requestBody_.size();
            if (!r->contentType_.empty()) {
                flight->headers[0] = "Content-Type";
                flight->headers[1] = r->contentType_.c_str();
                attr.requestHeaders = flight->headers;
            }
        }
        flights_.push_back(flight);
        if (!emscripten_fetch(&attr, r->url_.c_str())) {
            // The fetch machinery refused at once (a malformed URL): it ends now.
            Forget(flight);
            Finish(*r, HttpRequest::Result::ConnectionError, 0, "the browser refused the request");
            delete flight;
        }
        return r;
    }

    std::size_t InFlight() const { return flights_.size(); }

    // Nothing can wait in the browser's main thread: what is still out ends cancelled.
    void CancelAll() {
        for (Flight* f : flights_)
            if (!f->request->isDone()) Finish(*f->request, HttpRequest::Result::Cancelled, 0, "cancelled");
    }

    static void Finish(HttpRequest& r, HttpRequest::Result result, long status, std::string error) {
        if (r.isDone()) return;
        r.status_ = status;
        r.error_ = std::move(error);
        r.result_.store(result, std::memory_order_release);
        completions.fetch_add(1, std::memory_order_acq_rel);
    }

    static inline std::atomic<std::uint64_t> completions{0};
    std::string backendOverride;

private:
    void Forget(Flight* flight) {
        flights_.erase(std::remove(flights_.begin(), flights_.end(), flight), flights_.end());
    }

    static void Ended(emscripten_fetch_t* fetch) {
        auto* flight = static_cast<Flight*>(fetch->userData);
        HttpRequest& r = *flight->request;
        The().Forget(flight);
        if (!r.isDone()) {
            if (r.cancel_.load(std::memory_order_relaxed)) {
                Finish(r, HttpRequest::Result::Cancelled, 0, "cancelled");
            } else if (fetch->status == 0) {
                Finish(r, HttpRequest::Result::ConnectionError, 0,
                       std::string("no answer from ") + r.url_ + " (" + fetch->statusText + ")");
            } else if (static_cast<std::size_t>(fetch->numBytes) > r.options_.maxBodyBytes) {
                Finish(r, HttpRequest::Result::ConnectionError, fetch->status,
                       "the answer is longer than " + std::to_string(r.options_.maxBodyBytes) + " bytes");
            } else {
                r.body_.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
                if (fetch->status >= 400)
                    Finish(r, HttpRequest::Result::ProtocolError, fetch->status,
                           "HTTP status " + std::to_string(fetch->status));
                else
                    Finish(r, HttpRequest::Result::Success, fetch->status, "");
            }
        }
        emscripten_fetch_close(fetch);
        delete flight;
    }

    std::vector<Flight*> flights_;
};

void HttpRequest::Cancel() {
    if (isDone()) return;
    cancel_.store(true, std::memory_order_relaxed);
    // The browser may still finish the exchange; its answer is dropped.
    HttpWorker::Finish(*this, Result::Cancelled, 0, "cancelled");
}

std::shared_ptr<HttpRequest> Http::Get(std::string url, const HttpOptions& options) {
    auto r = std::make_shared<HttpRequest>(HttpRequest::Method::Get, std::move(url));
    r->options_ = options;
    return HttpWorker::The().Send(std::move(r));
}

std::shared_ptr<HttpRequest> Http::Post(std::string url, std::string body, std::string_view contentType,
                                        const HttpOptions& options) {
    auto r = std::make_shared<HttpRequest>(HttpRequest::Method::Post, std::move(url));
    r->requestBody_ = std::move(body);
    r->contentType_ = std::string(contentType);
    r->options_ = options;
    return HttpWorker::The().Send(std::move(r));
}

std::size_t Http::InFlight() {
    return HttpWorker::The().InFlight();
}

std::uint64_t Http::Completions() {
    return HttpWorker::completions.load(std::memory_order_acquire);
}

void Http::Shutdown(std::chrono::milliseconds) {
    HttpWorker::The().CancelAll();
}

void Http::SetBackendOverride(std::string base) {
    HttpWorker::The().backendOverride = std::move(base);
}

const std::string& Http::BackendOverride() {
    return HttpWorker::The().backendOverride;
}

} // namespace th
