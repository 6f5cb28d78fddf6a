#pragma once
// The level jobs of the command line, which ride proofs on the real game, headless:
// `stuntline --import-level [FILE...]` imports shared files (without a FILE, every .stuntlevel
// in <data-dir>/import/, each imported one taken away from there); `stuntline --prove-level
// NAME...` saves the editor's draft <data-dir>/levels/drafts/NAME.json as a proven level when
// its proof beside it (NAME.proof.txt) finishes it. One line per file or name: "imported NAME:
// ..." or "proven NAME: ..." on out, "refused: ..." on err. Returns 0 when every one came in, 1
// when one was refused, 2 for a bad command line.
#include <ostream>
#include <string>
#include <vector>

namespace sl::game::levels {

// Arguments: [--data-dir DIR] [--assets DIR] [FILE...]; the defaults without the options.
int importLevelCommand(const std::vector<std::string>& args, const std::string& defaultDataDir,
                       const std::string& defaultAssets, std::ostream& out, std::ostream& err);
// Arguments: [--data-dir DIR] [--assets DIR] NAME...
int proveLevelCommand(const std::vector<std::string>& args, const std::string& defaultDataDir,
                      const std::string& defaultAssets, std::ostream& out, std::ostream& err);

}  // namespace sl::game::levels
