#pragma once
// A small HTTP(S) GET client. Blocking calls for worker threads, and an asynchronous form
// that runs the request on its own thread and is polled from the main loop.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sl {

struct HttpRequest {
  std::string url;
  long timeoutMs = 5000;              // whole request, connection included
  std::size_t maxBodyBytes = 64 * 1024;  // a longer body fails the request
};

struct HttpResponse {
  int status = 0;                                // 0 when no answer arrived
  std::map<std::string, std::string> headers;    // names in lower case
  std::string body;
  std::string error;                             // empty when an answer arrived in full
  bool ok() const { return error.empty() && status >= 200 && status < 300; }
  // A header value, or "" when absent (name in any case).
  std::string header(const std::string& name) const;
};

// Blocks until the answer, the timeout or an error.
HttpResponse httpGet(const HttpRequest& request);

// One request in flight on a thread of its own. Destroying it waits for that thread, which
// the request's timeout bounds.
class HttpFetch {
 public:
  explicit HttpFetch(HttpRequest request);
  ~HttpFetch();
  HttpFetch(const HttpFetch&) = delete;
  HttpFetch& operator=(const HttpFetch&) = delete;

  bool done() const;
  // The answer once done; the first call after completion hands it over, later calls return none.
  std::optional<HttpResponse> take();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Seconds from a Retry-After value (delta-seconds or an HTTP date), or none if unreadable.
std::optional<long> parseRetryAfter(const std::string& value, long nowEpochSeconds);

}  // namespace sl
