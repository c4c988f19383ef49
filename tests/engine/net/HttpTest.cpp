/*
 * Runs the Http client against small servers inside the test process and checks how each request
 * ends: its result, status, body and error text. Get and Post hand back a shared request at once,
 * and the exchange goes on in the background, so the tests wait with Finishes before they read the
 * outcome. The client is shared by all tests and starts again by itself after a Shutdown, whereas
 * each test has its own server. The tests at the end check the URL helpers and need no network.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "engine/net/Http.h"
#include "engine/net/LocalServer.h"

namespace th {
namespace {

using namespace std::chrono_literals;
using test::LocalServer;
using test::PollUntil;

// Polls with a time limit, so that a request which never ends fails its test instead of hanging
// the run.
bool Finishes(const std::shared_ptr<HttpRequest>& r, double seconds = 10) {
    return PollUntil([&] { return r->isDone(); }, seconds);
}

TEST(Http, AGetAndAPostBringBackTheBodyAndTheStatus) {
    LocalServer server;
    server.Answer("/hello", 200, "{\"data\":1}");
    server.Answer("/made", 201, "made");
    server.Start();

    auto get = Http::Get(server.Url("/hello?a=1"));
    auto post = Http::Post(server.Url("/made"), "{\"x\":\"é\"}", "application/json");
    ASSERT_TRUE(Finishes(get));
    ASSERT_TRUE(Finishes(post));

    EXPECT_TRUE(get->succeeded());
    EXPECT_EQ(get->status(), 200);
    EXPECT_EQ(get->body(), "{\"data\":1}");
    EXPECT_EQ(get->error(), "");
    EXPECT_TRUE(post->succeeded());
    EXPECT_EQ(post->status(), 201);
    EXPECT_EQ(post->body(), "made");

    // Both requests were under way together, so either may have arrived first; the entries are
    // told apart by method, not by order.
    const auto seen = server.seen(2);
    ASSERT_EQ(seen.size(), 2u);
    const auto& g = seen[0].method == "GET" ? seen[0] : seen[1];
    const auto& p = seen[0].method == "POST" ? seen[0] : seen[1];
    EXPECT_EQ(g.path, "/hello");
    EXPECT_EQ(g.query, "a=1");
    // Also catches two requests with the same method, which the choice above would let through.
    EXPECT_EQ(p.method, "POST");
    EXPECT_EQ(p.contentType, "application/json");
    EXPECT_EQ(p.body, "{\"x\":\"é\"}");
}

// Every way a back end fails ends the request with an error text, and none
// leaves it pending.
TEST(Http, FailuresEndTheRequestWithWhatWentWrong) {
    LocalServer server;
    server.Answer("/fail", 500, "{\"error\":\"down\"}");
    server.Answer("/missing", 404, "no");
    server.Answer("/long", 200, std::string(5000, 'x'), "text/plain");
    server.AnswerLate("/slow", 1500ms, "late");
    server.Start();

    // 300 ms against an answer that takes 1500 ms, so the limit is reached well before the server
    // replies.
    HttpOptions shortWait;
    shortWait.totalTimeout = 300ms;
    HttpOptions small;
    small.maxBodyBytes = 1000;
    // Keeps a lookup that gets no reply well inside the 10 seconds that Finishes waits.
    HttpOptions lookup;
    lookup.connectTimeout = 3000ms;
    struct Case {
        const char* what;
        std::string url;
        HttpOptions options;
        // ProtocolError means a complete answer with a failing status. ConnectionError covers
        // exchanges that did not complete, including a body over the limit and a scheme that is
        // not allowed.
        HttpRequest::Result result;
        // 0 when no status arrived. The overlong body still has 200, because the status comes
        // before the body that breaks the limit.
        long status;
        // A fragment of the expected text. Some leave out the first letter so that upper and lower
        // case both match, as "onnect" does for "Connect" and "connect".
        const char* errorHas;
    };
    const Case cases[] = {
        {"500", server.Url("/fail"), {}, HttpRequest::Result::ProtocolError, 500, "HTTP status 500"},
        {"404", server.Url("/missing"), {}, HttpRequest::Result::ProtocolError, 404, "HTTP status 404"},
        {"refused",
         "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/x",
         {},
         HttpRequest::Result::ConnectionError,
         0,
         "onnect"},
        {"slow past the total timeout", server.Url("/slow"), shortWait, HttpRequest::Result::ConnectionError, 0,
         "imeout"},
        {"longer than allowed", server.Url("/long"), small, HttpRequest::Result::ConnectionError, 200,
         "longer than 1000 bytes"},
        // Without a name server the lookup times out instead; either way it ends.
        {"no host", "http://no-such-host.invalid/x", lookup, HttpRequest::Result::ConnectionError, 0, "esolv"},
        {"not http", "file:///etc/passwd", {}, HttpRequest::Result::ConnectionError, 0, "rotocol"},
    };
    for (const Case& c : cases) {
        auto r = Http::Get(c.url, c.options);
        ASSERT_TRUE(Finishes(r)) << c.what;
        EXPECT_EQ(r->result(), c.result) << c.what;
        EXPECT_FALSE(r->succeeded()) << c.what;
        EXPECT_EQ(r->status(), c.status) << c.what;
        EXPECT_NE(r->error().find(c.errorHas), std::string::npos) << c.what << ": " << r->error();
    }
}

TEST(Http, SendingReturnsBeforeTheBackEndAnswers) {
    LocalServer server;
    server.Answer("/held", 200, "at last");
    server.Hold();
    server.Start();

    auto r = Http::Get(server.Url("/held"));
    // The server holds every answer until released, so a send that waited
    // for the exchange could not have returned yet.
    ASSERT_TRUE(server.WaitForRequests(1));
    // The request has already reached the server; the pause gives a request that wrongly ends
    // early the time to show it.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(r->isDone());
    EXPECT_EQ(r->result(), HttpRequest::Result::Pending);
    server.Release();
    ASSERT_TRUE(Finishes(r));
    EXPECT_EQ(r->body(), "at last");
}

TEST(Http, HostNamesAreResolved) {
    LocalServer server;
    server.Answer("/named", 200, "by name");
    server.Start();
    auto r = Http::Get("http://localhost:" + std::to_string(server.port()) + "/named");
    ASSERT_TRUE(Finishes(r));
    // localhost may resolve to ::1 first, where nothing listens; curl then
    // tries the next address.
    EXPECT_EQ(r->body(), "by name") << r->error();
}

TEST(Http, CancelledAndShutDownRequestsEndCancelled) {
    LocalServer server;
    server.Answer("/held", 200, "never");
    server.Hold();
    server.Start();

    auto cancelled = Http::Get(server.Url("/held"));
    ASSERT_TRUE(server.WaitForRequests(1));
    // The server is still holding its answer, so only the cancel can end this request.
    cancelled->Cancel();
    ASSERT_TRUE(Finishes(cancelled));
    EXPECT_EQ(cancelled->result(), HttpRequest::Result::Cancelled);

    auto atExit = Http::Get(server.Url("/held"));
    // The count covers every request the server has received, so the cancelled one is the first of
    // the two.
    ASSERT_TRUE(server.WaitForRequests(2));
    EXPECT_EQ(Http::InFlight(), 1u);
    // With no grace the held request cannot complete. It must be finished by the time Shutdown
    // returns, which is why isDone is checked next without polling.
    Http::Shutdown(0ms);
    EXPECT_TRUE(atExit->isDone()) << "a stopped client leaves nothing pending";
    EXPECT_EQ(atExit->result(), HttpRequest::Result::Cancelled);
    EXPECT_EQ(Http::InFlight(), 0u);
    // Without the release, the answer to /again below would be held as well.
    server.Release();

    // The client starts again for the next request.
    server.Answer("/again", 200, "again");
    auto next = Http::Get(server.Url("/again"));
    ASSERT_TRUE(Finishes(next));
    EXPECT_EQ(next->body(), "again");
}

TEST(Http, AShutdownGivesTheRequestsInFlightTheirGrace) {
    LocalServer server;
    server.AnswerLate("/session", 200ms, "kept");
    server.Start();
    auto r = Http::Post(server.Url("/session"), "{}", "application/json");
    ASSERT_TRUE(server.WaitForRequests(1));
    // The answer is due after 200 ms, far inside the 5000 ms allowed, so Shutdown has to let the
    // request complete rather than cancel it. Here too the result is read without polling.
    Http::Shutdown(5000ms);
    ASSERT_TRUE(r->isDone());
    EXPECT_TRUE(r->succeeded()) << r->error();
    EXPECT_EQ(r->body(), "kept");
}

// A self-signed certificate for 127.0.0.1, written as PEM files.
struct SelfSigned {
    std::filesystem::path cert, key;
    SelfSigned() {
        // The process id keeps test runs side by side apart. Two objects in one process would
        // share the directory, and the first one destroyed would delete the files of the other.
        const auto dir = std::filesystem::temp_directory_path() / ("th-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        cert = dir / "cert.pem";
        key = dir / "key.pem";
        EVP_PKEY* pkey = EVP_EC_gen("P-256");
        X509* x = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from now for 3600 seconds, so the dates give no reason to refuse it.
        X509_gmtime_adj(X509_getm_notBefore(x), 0);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name and the certificate is signed with its own key,
        // which makes it self-signed. The signature covers the fields set above, so signing comes
        // last.
        X509_set_issuer_name(x, name);
        X509_sign(x, pkey, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "w");
        PEM_write_X509(f, x);
        std::fclose(f);
        f = std::fopen(key.c_str(), "w");
        // No cipher is given, so the key is written unencrypted and the server can load it without
        // a passphrase.
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        // The certificate holds its own reference to the key, so both are freed here.
        X509_free(x);
        EVP_PKEY_free(pkey);
    }
    ~SelfSigned() { std::filesystem::remove_all(cert.parent_path()); }
};

TEST(Http, AServerWhoseCertificateNobodyVouchesForIsRefused) {
    SelfSigned tls;
    httplib::SSLServer server(tls.cert.c_str(), tls.key.c_str());
    ASSERT_TRUE(server.is_valid());
    // Atomic because the handler sets it on a server thread while the test reads it on its own.
    std::atomic<bool> answered{false};
    server.Get("/secret", [&](const httplib::Request&, httplib::Response& res) {
        answered = true;
        res.set_content("secret", "text/plain");
    });
    // Binding before the thread starts makes the port known here, and letting the system choose it
    // avoids clashes with ports in use.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // Waits for the accept loop, so that the request meets a running server and the later stop()
    // has a loop to end.
    while (!server.is_running())
        std::this_thread::sleep_for(1ms);

    auto r = Http::Get("https://127.0.0.1:" + std::to_string(port) + "/secret");
    // The outcome is kept and asserted only after the join: a failing ASSERT returns from the
    // test, and destroying a thread that is still joinable terminates the process.
    const bool finished = Finishes(r);
    server.stop();
    serving.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(r->result(), HttpRequest::Result::ConnectionError);
    EXPECT_EQ(r->body(), "");
    // The handler not having run shows that the exchange ended before the request was served, not
    // merely that its answer was thrown away.
    EXPECT_FALSE(answered) << "nothing may be sent to an unverified peer";
    EXPECT_NE(r->error().find("certificate"), std::string::npos) << r->error();
}

// Letters, digits and - . _ ~ stay as they are; other bytes become % and two hex digits. Encoding
// goes byte by byte, so é, two bytes in UTF-8, gives %C3%A9. A plus is encoded too, since many
// servers read a bare one in a query as a space.
TEST(Http, QueryValuesArePercentEncodedAndOrdinaryOnesReadTheSame) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc-1.2_3~", "abc-1.2_3~"}, {"1-control", "1-control"}, {"", ""},        {"a b&c=d", "a%20b%26c%3Dd"},
        {"x?y#z/", "x%3Fy%23z%2F"},   {"100%", "100%25"},         {"é", "%C3%A9"}, {"+\n", "%2B%0A"},
    };
    for (const auto& [raw, encoded] : cases)
        EXPECT_EQ(UrlEncode(raw), encoded) << raw;
}

TEST(Http, ABackendBaseIsAnHttpAddressEndingInV) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8642/v", true},   {"https://api.example.com/v", true},
        {"http://127.0.0.1:8642/v/", false}, {"http://127.0.0.1:8642/", false},
        {"ftp://127.0.0.1/v", false},        {"http:///v", false},
        {"127.0.0.1:8642/v", false},         {"http://a b/v", false},
        {"http://host/x?y=/v", false},       {"", false},
    };
    for (const auto& [base, ok] : cases)
        EXPECT_EQ(Http::IsBackendBase(base), ok) << base;
}

} // namespace
} // namespace th
