/*
 * Fetches web addresses with libcurl, either blocking through httpGet or on a worker thread
 * through HttpFetch. During a transfer curl calls onHeader and onBody, which fill the HttpResponse
 * by way of a shared Transfer. The worker stores the finished response in a State shared with its
 * HttpFetch, to be polled with done and collected once with take.
 */
#include "engine/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <mutex>
#include <thread>

namespace sl {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Several workers may arrive here at the same moment, so call_once makes one of them initialise
// curl while the others wait.
void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  HttpResponse* out;
  std::size_t limit;
  bool tooBig = false;
};

// Curl may deliver the body in many pieces, so the limit is tested against the total so far.
// Returning a count other than the bytes offered makes curl stop with an error.
std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * n;
  if (t->out->body.size() + bytes > t->limit) {
    t->tooBig = true;
    return 0;  // aborts the transfer
  }
  t->out->body.append(data, bytes);
  return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * n;
  std::string line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    t->out->headers.clear();  // a new response (after a redirect or 100-continue)
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    // Splits at the first colon, so a value such as a time keeps its own colons. "Retry-After:
    // 120" is stored as "retry-after" with "120"; a repeated header keeps the last value.
    t->out->headers[lower(trim(line.substr(0, colon)))] = trim(line.substr(colon + 1));
  }
  return bytes;
}

}  // namespace

std::string HttpResponse::header(const std::string& name) const {
  auto it = headers.find(lower(name));
  return it == headers.end() ? std::string() : it->second;
}

// A status such as 404 is not an error here: error stays empty and the caller must look at status.
// After a failed transfer the body is cleared, so a partial answer is not mistaken for a whole
// one.
HttpResponse httpGet(const HttpRequest& request) {
  globalInit();
  HttpResponse r;
  CURL* c = curl_easy_init();
  if (!c) {
    r.error = "cannot start an HTTP client";
    return r;
  }
  Transfer t{&r, request.maxBodyBytes};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for timeouts
  // Bounds the whole transfer, redirects included, and not just the wait for a connection.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request.timeoutMs);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  // Only web addresses: no file://, no other schemes, also not through a redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Lets curl refuse early when the server announces its size; onBody covers answers that announce
  // none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  r.status = static_cast<int>(status);
  // Tested first because an abort from onBody also makes rc a failure, whose message would only
  // speak of a write error.
  if (t.tooBig || rc == CURLE_FILESIZE_EXCEEDED) {
    r.error = "answer larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    r.body.clear();
  } else if (rc != CURLE_OK) {
    r.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    r.body.clear();
  }
  curl_easy_cleanup(c);
  return r;
}

struct HttpFetch::State {
  std::mutex m;
  std::optional<HttpResponse> result;
  bool taken = false;
  std::atomic<bool> done{false};
  std::thread worker;
};

HttpFetch::HttpFetch(HttpRequest request) : state_(std::make_shared<State>()) {
  auto s = state_;
  s->worker = std::thread([s, request = std::move(request)] {
    HttpResponse r = httpGet(request);
    std::lock_guard<std::mutex> lock(s->m);
    s->result = std::move(r);
    // Set after the result is stored, so whoever sees done as true finds a result.
    s->done = true;
  });
}

HttpFetch::~HttpFetch() {
  // Destroying a fetch that is still running blocks until its request ends.
  if (state_->worker.joinable()) state_->worker.join();
}

bool HttpFetch::done() const { return state_->done.load(); }

std::optional<HttpResponse> HttpFetch::take() {
  if (!state_->done.load()) return std::nullopt;
  std::lock_guard<std::mutex> lock(state_->m);
  // A moved-from optional still counts as holding a value, so this flag is what makes a second
  // take return nothing.
  if (state_->taken) return std::nullopt;
  state_->taken = true;
  return std::move(state_->result);
}

// Accepts both forms of the header, seconds or a date, and returns seconds to wait. With now at
// 1000, a date at 1120 gives 120 and a past date gives 0.
std::optional<long> parseRetryAfter(const std::string& value, long nowEpochSeconds) {
  std::string v = trim(value);
  if (v.empty()) return std::nullopt;
  if (std::all_of(v.begin(), v.end(), [](unsigned char c) { return std::isdigit(c); })) {
    // Nine digits fit even a 32-bit long, so stol cannot throw for being out of range.
    if (v.size() > 9) return std::nullopt;
    return std::stol(v);
  }
  time_t t = curl_getdate(v.c_str(), nullptr);
  if (t < 0) return std::nullopt;
  return std::max(0L, static_cast<long>(t) - nowEpochSeconds);
}

}  // namespace sl
