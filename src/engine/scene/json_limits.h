#pragma once
// Limits on what the game's JSON readers accept before the document is parsed, so that
// hostile or broken content fails with a message instead of exhausting the stack later
// (building objects, copying or printing values all recurse).
#include <string>

namespace sl {

// Arrays and objects nested deeper than this are refused. The deepest real content is a
// dozen levels.
constexpr int kMaxJsonDepth = 100;

// "" when the text nests at most maxDepth levels, else what and where ("nested deeper
// than 100 levels at line 3, column 17"). Brackets inside strings do not count.
std::string jsonNestingProblem(const std::string& text, int maxDepth = kMaxJsonDepth);

}  // namespace sl
