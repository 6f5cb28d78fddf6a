/*
 * Counts open brackets in one pass, without recursion, and stops at the first one past maxDepth;
 * other syntax errors are left to the parser.
 */
#include "engine/scene/json_limits.h"

namespace sl {

std::string jsonNestingProblem(const std::string& text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  long line = 1, column = 0;
  for (char c : text) {
    ++column;
    if (c == '\n') {
      ++line;
      column = 0;
    }
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth)
        return "nested deeper than " + std::to_string(maxDepth) + " levels at line " + std::to_string(line) +
               ", column " + std::to_string(column);
    } else if (c == ']' || c == '}') {
      // Stray closers cannot take depth below zero, so "]][" ends at 1 and later nesting is still
      // counted in full.
      if (depth > 0) --depth;
    }
  }
  return "";
}

}  // namespace sl
