#pragma once
// Analytics as the game uses it: named events with a few parameters. The desktop build writes
// them as JSON lines to a file in the data folder; a phone build puts its service behind the
// same interface.
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sl::game {

using AnalyticsParam = std::pair<std::string, std::variant<long, double, std::string>>;

class AnalyticsSink {
 public:
  virtual ~AnalyticsSink() = default;
  virtual void logEvent(const std::string& name, const std::vector<AnalyticsParam>& params) = 0;
};

// Appends {"event": name, "params": {...}, "time": seconds} lines to a file.
class JsonLinesAnalytics : public AnalyticsSink {
 public:
  explicit JsonLinesAnalytics(std::string path) : path_(std::move(path)) {}
  void logEvent(const std::string& name, const std::vector<AnalyticsParam>& params) override;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The event names and parameter names that analytics services predefine.
namespace analytics_names {
inline constexpr const char* kLogin = "login";
inline constexpr const char* kPostScore = "post_score";
inline constexpr const char* kScore = "score";
inline constexpr const char* kJoinGroup = "join_group";
inline constexpr const char* kGroupId = "group_id";
}  // namespace analytics_names

std::string jsonQuote(const std::string& s);

}  // namespace sl::game
