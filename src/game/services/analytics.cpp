/*
 * Turns each event into one JSON object on a line of its own and appends it to the file at path_.
 * logEvent builds the whole line in memory first, passing names and text values through jsonQuote,
 * and then opens, writes and flushes the file within the same call.
 */
#include "game/services/analytics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/core/log.h"

namespace sl::game {

std::string jsonQuote(const std::string& s) {
  std::string out = "\"";
  // Reading bytes as unsigned keeps UTF-8 bytes above 0x7f from looking negative and being escaped
  // as control characters.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void JsonLinesAnalytics::logEvent(const std::string& name, const std::vector<AnalyticsParam>& params) {
  std::string line = "{\"event\":" + jsonQuote(name) + ",\"params\":{";
  bool first = true;
  for (auto& [k, v] : params) {
    if (!first) line += ",";
    first = false;
    line += jsonQuote(k) + ":";
    if (auto* l = std::get_if<long>(&v)) {
      line += std::to_string(*l);
    } else if (auto* d = std::get_if<double>(&v)) {
      char buf[32];
      // JSON cannot express NaN or infinity, so they are written as 0. Fifteen digits keep 0.4 as
      // 0.4.
      std::snprintf(buf, sizeof buf, "%.15g", std::isfinite(*d) ? *d : 0.0);
      line += buf;
    } else {
      line += jsonQuote(std::get<std::string>(v));
    }
  }
  double t = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  char tbuf[32];
  std::snprintf(tbuf, sizeof tbuf, "%.3f", t);
  line += std::string("},\"time\":") + tbuf + "}\n";
  std::ofstream out(path_, std::ios::app | std::ios::binary);
  out << line;
  out.flush();
  // A failed open also ends up here, since writes to a failed stream do nothing; the event is then
  // lost and the game carries on.
  if (!out) log::error("analytics: cannot write " + path_);
}

}  // namespace sl::game
