#include "game/levels/import_command.h"

#include "game/levels/user_levels.h"

namespace sl::game::levels {

int importLevelCommand(const std::vector<std::string>& args, const std::string& defaultDataDir,
                       const std::string& defaultAssets, std::ostream& out, std::ostream& err) {
  std::string dataDir = defaultDataDir, assets = defaultAssets;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const std::string& opt, std::string& into) {
      if (a == opt) {
        if (i + 1 >= args.size()) return false;
        into = args[++i];
        return true;
      }
      into = a.substr(opt.size() + 1);
      return true;
    };
    bool ok = true;
    if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0)
      ok = value("--data-dir", dataDir);
    else if (a == "--assets" || a.rfind("--assets=", 0) == 0)
      ok = value("--assets", assets);
    else if (a.rfind("--", 0) == 0)
      ok = false;
    else
      files.push_back(a);
    if (!ok || (a.rfind("--", 0) == 0 && (dataDir.empty() || assets.empty()))) {
      err << "usage: stuntline --import-level [--data-dir DIR] [--assets DIR] [FILE...] (at \"" << a << "\")\n";
      return 2;
    }
  }
  RuleBook rules;
  try {
    rules = RuleBook::load(assets + "/levels/rules.json");
  } catch (const RulesError& e) {
    err << e.what() << "\n";
    return 2;
  }
  const UserLevels library(dataDir, assets, rules);
  std::vector<UserLevels::Saved> results;
  if (files.empty()) {
    results = library.importAll();
    if (results.empty()) out << "nothing to import in " << library.importFolder() << "\n";
  }
  for (const std::string& f : files) results.push_back(library.importFile(f));
  int status = 0;
  for (const auto& r : results) {
    (r.ok ? out : err) << (r.ok ? "imported " + r.name + ": " : std::string("refused: ")) << r.message << "\n";
    if (!r.ok) status = 1;
  }
  return status;
}

}  // namespace sl::game::levels
