/*
 * Lets a client be tested over real sockets with answers known in advance. The constructor binds,
 * listens and starts one thread, which takes connections one at a time: it reads the request up to
 * the blank line, records its first line, picks the answer by request index, sends it and closes.
 * The test thread reads the port, an atomic request count and a list of request lines guarded by a
 * mutex. A stop flag checked around each wait lets the destructor join the thread before it closes
 * the socket.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 and an ephemeral port, for tests. It answers each request
// with the next scripted answer (the last one repeats), serves a bounded number of
// connections and stops when destroyed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sl::testing {

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  int delayMs = 0;  // wait before answering (in-flight and timeout tests)
};

class LoopbackHttpServer {
 public:
  // Needs at least one answer, because the last index is computed as size() - 1.
  explicit LoopbackHttpServer(std::vector<ScriptedAnswer> answers, int maxConnections = 32)
      : answers_(std::move(answers)), maxConnections_(maxConnections) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel pick a free port, which getsockname reads back below.
    a.sin_port = 0;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0) {
      ::close(fd_);
      // Marks the failure for running(). No thread has been started, so the destructor has nothing
      // to join or close.
      fd_ = -1;
      return;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackHttpServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  bool running() const { return fd_ >= 0; }
  int port() const { return port_; }
  std::string url(const std::string& path = "/config.json") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int requestCount() const { return requests_.load(); }
  std::vector<std::string> requestLines() const {
    std::lock_guard<std::mutex> l(m_);
    return lines_;
  }

  // A port on which nothing listens (bound, then closed at once).
  static int refusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }

 private:
  void serve() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int served = 0;
    while (!stop_ && served < maxConnections_ && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      // The short wait of 20 ms is what lets the loop notice stop_ soon while no client connects.
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      ++served;
      handle(c);
      ::close(c);
    }
  }

  void handle(int c) {
    std::string req;
    char buf[2048];
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (req.find("\r\n\r\n") == std::string::npos && req.size() < 16384 && std::chrono::steady_clock::now() < until) {
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      // A client that hangs up before its request is complete uses up no scripted answer, though
      // it does count toward maxConnections_.
      if (n <= 0) return;
      req.append(buf, static_cast<std::size_t>(n));
    }
    int index = requests_++;
    {
      std::lock_guard<std::mutex> l(m_);
      // Recorded before the answer goes out, so a client that has its answer can already find its
      // line in requestLines().
      lines_.push_back(req.substr(0, req.find("\r\n")));
    }
    // With two answers, requests 0, 1, 2 and 3 get answers 0, 1, 1 and 1.
    const ScriptedAnswer& a = answers_[std::min<std::size_t>(static_cast<std::size_t>(index), answers_.size() - 1)];
    // Sleeps in slices of 10 ms so that a long scripted delay does not hold up the destructor.
    for (int waited = 0; waited < a.delayMs && !stop_; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string out = "HTTP/1.1 " + std::to_string(a.status) + " Scripted\r\nContent-Type: application/json\r\n";
    for (auto& [k, v] : a.headers) out += k + ": " + v + "\r\n";
    out += "Content-Length: " + std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body;
    std::size_t sent = 0;
    while (sent < out.size() && !stop_) {
      // May send only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
      // already gone, as after a timeout, into an error return instead of a SIGPIPE that would end
      // the process.
      ssize_t n = ::send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
  }

  std::vector<ScriptedAnswer> answers_;
  int maxConnections_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  mutable std::mutex m_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

}  // namespace sl::testing
