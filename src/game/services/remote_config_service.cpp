/*
 * Keeps remote values in three maps: defaults set by the caller, the last good answer, and the
 * activated copy that getBool reads first. A fetch either starts one HTTP request or queues an
 * answer made locally, and poll delivers both kinds to their completions. New values take effect
 * only after activate, and a failed fetch leaves all three maps unchanged.
 */
#include "game/services/remote_config_service.h"

#include <chrono>
#include <cmath>

#include "engine/net/http_client.h"

namespace sl::game {

const char* dependencyStatusName(DependencyStatus s) {
  switch (s) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "?";
}

HttpRemoteConfig::HttpRemoteConfig(std::string url, long timeoutMs, std::size_t maxBytes)
    : url_(std::move(url)), timeoutMs_(timeoutMs), maxBytes_(maxBytes) {
  now = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
}

HttpRemoteConfig::~HttpRemoteConfig() = default;

DependencyStatus HttpRemoteConfig::checkAndFixDependencies() {
  // The only dependency of this client is an address to ask.
  return url_.empty() ? DependencyStatus::UnavailableOther : DependencyStatus::Available;
}

void HttpRemoteConfig::setDefaults(const FlatObject& defaults) {
  for (auto& [k, v] : defaults) defaults_[k] = v;
}

void HttpRemoteConfig::fetch(double cacheExpirySeconds, Completion done) {
  double t = now();
  // Even the immediate answers below go through ready_, so a completion never runs inside the
  // fetch call itself.
  if (fetch_) {
    // One request at a time; this caller learns that the earlier one is still out.
    FetchInfo pending = info_;
    pending.task = FetchTaskState::Completed;
    pending.status = LastFetchStatus::Pending;
    pending.reason = FetchFailureReason::None;
    ready_.emplace_back(std::move(done), pending);
    return;
  }
  // Until the throttle ends, callers get the stored failure again and no request goes out.
  if (info_.reason == FetchFailureReason::Throttled && t < info_.throttledEndTime) {
    FetchInfo again = info_;
    again.task = FetchTaskState::Faulted;
    ready_.emplace_back(std::move(done), again);
    return;
  }
  // The age counts from the last success, as failures keep fetchTime. With an expiry of 60 and a
  // success at 1000, a call at 1030 gets the cached result, while one at 1060 goes to the network.
  if (hasFetched_ && cacheExpirySeconds > 0 && t - info_.fetchTime < cacheExpirySeconds) {
    FetchInfo cached = info_;
    cached.task = FetchTaskState::Completed;
    cached.status = LastFetchStatus::Success;
    ready_.emplace_back(std::move(done), cached);
    return;
  }
  waiting_.push_back(std::move(done));
  fetch_ = std::make_unique<HttpFetch>(HttpRequest{url_, timeoutMs_, maxBytes_});
}

void HttpRemoteConfig::poll() {
  // The list is moved out first because a completion may call fetch and append to ready_; such an
  // answer waits for the next poll.
  auto ready = std::move(ready_);
  ready_.clear();
  for (auto& [done, info] : ready)
    if (done) done(info);
  if (!fetch_ || !fetch_->done()) return;
  std::optional<HttpResponse> r = fetch_->take();
  // Released before the completions run, so that one of them can start a new fetch instead of
  // being told that this one is pending.
  fetch_.reset();
  double t = now();
  // Starts from the previous result so that a failure keeps the time of the last success.
  FetchInfo out = info_;
  out.detail.clear();
  auto fail = [&](FetchFailureReason reason, std::string why) {
    out.task = FetchTaskState::Faulted;
    out.status = LastFetchStatus::Failure;
    out.reason = reason;
    out.detail = std::move(why);
  };
  if (!r) {
    fail(FetchFailureReason::Error, "no answer");
  } else if (r->status == 429 && r->error.empty() && parseRetryAfter(r->header("Retry-After"), static_cast<long>(t))) {
    fail(FetchFailureReason::Throttled, "throttled by the server");
    // The parsed wait is added to the current time: 120 seconds at time 1000 blocks requests until
    // 1120.
    out.throttledEndTime = t + static_cast<double>(*parseRetryAfter(r->header("Retry-After"), static_cast<long>(t)));
  } else if (!r->error.empty()) {
    fail(FetchFailureReason::Error, r->error);
  } else if (!r->ok()) {
    fail(FetchFailureReason::Error, "HTTP status " + std::to_string(r->status));
  } else {
    FlatJsonResult doc = parseFlatJsonObject(r->body);
    if (!doc.values) {
      fail(FetchFailureReason::Error, "malformed answer: " + doc.error);
    } else {
      // A key known here must keep the type of its default; a number where a switch belongs
      // is a broken answer, not a value.
      bool typesOk = true;
      // One mismatched key rejects the whole answer before fetched_ is touched. Keys without a
      // default pass with whatever type they have.
      for (auto& [k, v] : *doc.values) {
        auto d = defaults_.find(k);
        if (d != defaults_.end() && d->second.index() != v.index()) {
          fail(FetchFailureReason::Error, "\"" + k + "\" has the wrong type");
          typesOk = false;
          break;
        }
      }
      if (typesOk) {
        fetched_ = std::move(*doc.values);
        hasFetched_ = true;
        out.task = FetchTaskState::Completed;
        out.status = LastFetchStatus::Success;
        out.reason = FetchFailureReason::None;
        out.fetchTime = t;
      }
    }
  }
  finish(std::move(out));
}

void HttpRemoteConfig::finish(FetchInfo result) {
  // Stored before the completions run, so info() already shows them the new result.
  info_ = std::move(result);
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting)
    if (done) done(info_);
}

bool HttpRemoteConfig::activate() {
  if (!hasFetched_) return false;
  // Replaces the whole map, so a key missing from the newest answer falls back to its default
  // rather than to its earlier value.
  active_ = fetched_;
  return true;
}

bool HttpRemoteConfig::getBool(const std::string& key) const {
  // An activated value wins over a default, and a key in neither map reads as false. Numbers other
  // than 0 count as true; of the strings, only "true" and "1" do.
  for (const FlatObject* src : {&active_, &defaults_}) {
    auto it = src->find(key);
    if (it == src->end()) continue;
    if (auto* b = std::get_if<bool>(&it->second)) return *b;
    if (auto* d = std::get_if<double>(&it->second)) return *d != 0;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s == "true" || *s == "1";
  }
  return false;
}

}  // namespace sl::game
