#pragma once
// The remote-configuration client as the game uses it: a dependency check, local defaults,
// a fetch whose completion arrives on the main thread, the last fetch's status and the
// activated values. HttpRemoteConfig is the implementation over HTTP(S).
#include <functional>
#include <memory>
#include <string>

#include "engine/net/flat_json.h"

namespace sl {
class HttpFetch;
}

namespace sl::game {

enum class DependencyStatus { Available, UnavailableOther };
const char* dependencyStatusName(DependencyStatus s);

enum class FetchTaskState { Completed, Faulted, Canceled };
enum class LastFetchStatus { Success, Pending, Failure };
enum class FetchFailureReason { None, Throttled, Error };

struct FetchInfo {
  FetchTaskState task = FetchTaskState::Completed;
  LastFetchStatus status = LastFetchStatus::Success;
  FetchFailureReason reason = FetchFailureReason::None;
  double fetchTime = 0;         // seconds since the epoch of the last successful fetch
  double throttledEndTime = 0;  // seconds since the epoch when a throttle ends
  std::string detail;           // why a fetch failed, for the log
};

class RemoteConfigService {
 public:
  using Completion = std::function<void(const FetchInfo&)>;
  virtual ~RemoteConfigService() = default;
  // False when the build or the command line gives no server: the remote switch is off.
  virtual bool hasAddress() const { return true; }
  virtual DependencyStatus checkAndFixDependencies() = 0;
  virtual void setDefaults(const FlatObject& defaults) = 0;
  // Asks the server unless the last fetch is younger than cacheExpirySeconds. The completion
  // runs on the main thread, from poll().
  virtual void fetch(double cacheExpirySeconds, Completion done) = 0;
  // Makes the last fetched values the active ones.
  virtual bool activate() = 0;
  virtual bool getBool(const std::string& key) const = 0;
  virtual const FetchInfo& info() const = 0;
  // Main thread, once a frame: delivers completions.
  virtual void poll() = 0;
};

// Fetches one JSON object of remote keys with a GET. 429 with Retry-After is a throttle;
// every other failure, and an answer that is malformed, too large or has a key of another
// type than its default, is an error that changes no value.
class HttpRemoteConfig : public RemoteConfigService {
 public:
  HttpRemoteConfig(std::string url, long timeoutMs, std::size_t maxBytes);
  ~HttpRemoteConfig() override;

  bool hasAddress() const override { return !url_.empty(); }
  DependencyStatus checkAndFixDependencies() override;
  void setDefaults(const FlatObject& defaults) override;
  void fetch(double cacheExpirySeconds, Completion done) override;
  bool activate() override;
  bool getBool(const std::string& key) const override;
  const FetchInfo& info() const override { return info_; }
  void poll() override;
  bool inFlight() const { return fetch_ != nullptr; }

  // The wall clock, replaceable in tests (seconds since the epoch).
  std::function<double()> now;

 private:
  void finish(FetchInfo result);
  std::string url_;
  long timeoutMs_;
  std::size_t maxBytes_;
  FlatObject defaults_, fetched_, active_;
  bool hasFetched_ = false;
  FetchInfo info_;
  std::unique_ptr<HttpFetch> fetch_;
  std::vector<Completion> waiting_;                      // completions of the fetch in flight
  std::vector<std::pair<Completion, FetchInfo>> ready_;  // answered without the network
};

}  // namespace sl::game
