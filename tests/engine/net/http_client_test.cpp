/*
 * Checks web fetches against a scripted server on the loopback interface, and the two parsers for
 * what such answers carry: Retry-After values and flat JSON objects. Each fetch test scripts the
 * answers first, then sends a request made of a URL, a timeout in milliseconds and a body cap in
 * bytes. An HTTP error status still counts as an answer, while a failed transfer is told by its
 * error text. The parsers are called directly, with no server.
 */
#include "engine/net/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/flat_json.h"
#include "engine/net/loopback_http_server.h"

namespace sl {
namespace {

using sl::testing::LoopbackHttpServer;
using sl::testing::ScriptedAnswer;

TEST(HttpClient, ReturnsStatusHeadersAndBody) {
  LoopbackHttpServer server({{429, "{\"slow\":\"down\"}", {{"Retry-After", "120"}, {"X-Thing", "a b"}}}});
  ASSERT_TRUE(server.running());
  HttpResponse r = httpGet({server.url("/remote"), 2000, 1024});
  EXPECT_EQ(r.status, 429);
  // A 429 is a complete answer: ok() is false because of the status, yet error stays empty and the
  // headers and body are kept.
  EXPECT_TRUE(r.error.empty()) << r.error;
  EXPECT_FALSE(r.ok());
  // Header names match whatever their case: the server sent Retry-After and X-Thing.
  EXPECT_EQ(r.header("retry-after"), "120");
  EXPECT_EQ(r.header("X-THING"), "a b");
  EXPECT_EQ(r.body, "{\"slow\":\"down\"}");
  ASSERT_EQ(server.requestLines().size(), 1u);
  EXPECT_EQ(server.requestLines()[0], "GET /remote HTTP/1.1");
}

TEST(HttpClient, FailuresComeBackAsErrorsNotAnswers) {
  struct Case {
    const char* what;
    ScriptedAnswer answer;
    long timeoutMs;
    std::size_t cap;
  };
  // The first body is 5000 bytes against a cap of 4096; the second answer waits 1500 ms against a
  // timeout of 300.
  const Case cases[] = {
      {"body over the cap", {200, std::string(5000, 'x')}, 2000, 4096},
      {"server slower than the timeout", {200, "{}", {}, 1500}, 300, 4096},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server({c.answer});
    HttpResponse r = httpGet({server.url(), c.timeoutMs, c.cap});
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    // What arrived before the failure is not handed out, so a caller can't take a cut-off body for
    // a whole one.
    EXPECT_TRUE(r.body.empty()) << c.what;
  }
  HttpResponse refused =
      httpGet({"http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refusedPort()) + "/", 1000, 64});
  // No server answered, so there is no HTTP status to report and it stays 0.
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());
}

TEST(HttpClient, RefusesSchemesOtherThanWeb) {
  HttpResponse r = httpGet({"file:///etc/hostname", 1000, 4096});
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.error.empty());
  EXPECT_TRUE(r.body.empty());
}

TEST(HttpClient, AsyncFetchHandsTheAnswerOverOnce) {
  LoopbackHttpServer server({{200, "{\"a\":1}", {}, 200}});
  HttpFetch fetch({server.url(), 2000, 1024});
  EXPECT_FALSE(fetch.done());  // the server waits 200 ms before answering
  // Polls for at least 3 s, longer than the request's own 2 s timeout, so a failed fetch should
  // also be done by the end.
  for (int i = 0; i < 300 && !fetch.done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fetch.done());
  auto r = fetch.take();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "{\"a\":1}");
  // The first take moved the answer out; a later one gets an empty optional, not a copy.
  EXPECT_FALSE(fetch.take().has_value());
}

TEST(HttpClient, RetryAfterSecondsAndDates) {
  EXPECT_EQ(parseRetryAfter("120", 0), 120);
  EXPECT_EQ(parseRetryAfter(" 7 ", 0), 7);
  // 1 Jan 2030 00:00:10 UTC is 1893456010.
  EXPECT_EQ(parseRetryAfter("Tue, 01 Jan 2030 00:00:10 GMT", 1893456000), 10);
  // The date is 990 s before the given now, and a wait is never negative, so it reads as 0.
  EXPECT_EQ(parseRetryAfter("Tue, 01 Jan 2030 00:00:10 GMT", 1893457000), 0);
  EXPECT_FALSE(parseRetryAfter("soon", 0).has_value());
  EXPECT_FALSE(parseRetryAfter("", 0).has_value());
  // A number too large is refused, not clamped to some longest wait.
  EXPECT_FALSE(parseRetryAfter("99999999999999", 0).has_value());
}

TEST(FlatJson, AcceptsOneObjectOfScalarsOnly) {
  auto ok = parseFlatJsonObject(R"({"ShowAdsAndroid": false, "n": 2.5, "s": "x"})");
  ASSERT_TRUE(ok.values.has_value()) << ok.error;
  EXPECT_EQ(std::get<bool>(ok.values->at("ShowAdsAndroid")), false);
  EXPECT_EQ(std::get<double>(ok.values->at("n")), 2.5);
  EXPECT_EQ(std::get<std::string>(ok.values->at("s")), "x");
  using namespace std::string_literals;
  // A raw NUL ends the text for the parser: whatever follows it must not slip through.
  const std::string bads[] = {"",
                              "{",
                              "[true]",
                              "true",
                              R"({"a": {"b": 1}})",
                              R"({"a": [1]})",
                              R"({"a": null})",
                              "{} x",
                              "{\"ShowAdsAndroid\": false}\0junk"s,
                              "{\"ShowAdsAndroid\": true}\0"s,
                              "{\"ShowAdsAndroid\": true}\n\0\0\0"s,
                              "\0{\"ShowAdsAndroid\": true}"s,
                              "{\"s\": \"a\0b\"}"s};
  for (const std::string& bad : bads) {
    auto r = parseFlatJsonObject(bad);
    EXPECT_FALSE(r.values.has_value()) << bad;
    EXPECT_FALSE(r.error.empty()) << bad;
  }
  // An escaped NUL is a character like any other.
  auto escaped = parseFlatJsonObject(R"({"s": "a\u0000b"})");
  ASSERT_TRUE(escaped.values.has_value()) << escaped.error;
  // The s suffix keeps all three characters; a plain literal would end at the NUL and compare as
  // just "a".
  EXPECT_EQ(std::get<std::string>(escaped.values->at("s")), "a\0b"s);
}

}  // namespace
}  // namespace sl
