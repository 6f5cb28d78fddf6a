/*
 * Runs the two level jobs of the command line through one shared course: parseJob reads folders
 * and words, rulesOf loads the rule book, UserLevels does the work, and report prints the results
 * and picks the exit status. Both commands gather a result per file or name before printing, so
 * one refusal does not stop the others. A bad command line or unreadable rules end the job with 2
 * before the library is made.
 */
#include "game/levels/import_command.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "game/editor/draft_file.h"
#include "game/levels/user_levels.h"

namespace sl::game::levels {

namespace {

struct Job {
  std::string dataDir, assets;
  std::vector<std::string> words;  // files or names
};

// Accepts an option's value either as the next word or after an equals sign. Nothing is returned
// on a bad line, and the usage text is then already printed, quoting the word at fault.
std::optional<Job> parseJob(const std::vector<std::string>& args, const std::string& dataDir, const std::string& assets,
                            const char* command, std::ostream& err) {
  Job job{dataDir, assets, {}};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* into = nullptr;
    std::string opt;
    // For "--data-dir=/tmp/x" the second test matches, opt becomes "--data-dir", and the value is
    // what follows its 10 characters and the equals sign. A word like "--data-dirs" matches
    // neither form and is refused as unknown.
    for (auto [name, target] : {std::pair{"--data-dir", &job.dataDir}, std::pair{"--assets", &job.assets}})
      if (a == name || a.rfind(std::string(name) + "=", 0) == 0) into = target, opt = name;
    bool ok = true;
    // The bound is tested before i moves on, so an option at the end of the line is refused and
    // not read past the list. An empty value is refused too.
    if (into && a == opt)
      ok = i + 1 < args.size() && !(*into = args[++i]).empty();
    else if (into)
      ok = !(*into = a.substr(opt.size() + 1)).empty();
    else if (a.rfind("--", 0) == 0)
      ok = false;
    else
      job.words.push_back(a);
    if (!ok) {
      err << "usage: stuntline " << command << " [--data-dir DIR] [--assets DIR] "
          << (std::string(command) == "--prove-level" ? "NAME..." : "[FILE...]") << " (at \"" << a << "\")\n";
      return std::nullopt;
    }
  }
  return job;
}

std::optional<RuleBook> rulesOf(const std::string& assets, std::ostream& err) {
  try {
    return RuleBook::load(assets + "/levels/rules.json");
  } catch (const RulesError& e) {
    err << e.what() << "\n";
    return std::nullopt;
  }
}

int report(const std::vector<UserLevels::Saved>& results, const char* done, std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const auto& r : results) {
    if (r.ok)
      out << done << " " << r.name << ": " << r.message << "\n";
    else
      err << "refused: " << r.message << "\n";
    if (!r.ok) status = 1;
  }
  return status;
}

}  // namespace

int importLevelCommand(const std::vector<std::string>& args, const std::string& defaultDataDir,
                       const std::string& defaultAssets, std::ostream& out, std::ostream& err) {
  const auto job = parseJob(args, defaultDataDir, defaultAssets, "--import-level", err);
  if (!job) return 2;
  const auto rules = rulesOf(job->assets, err);
  if (!rules) return 2;
  const UserLevels library(job->dataDir, job->assets, *rules);
  std::vector<UserLevels::Saved> results;
  if (job->words.empty()) {
    results = library.importAll();
    // An empty import folder is no failure: report gets no results and returns 0.
    if (results.empty()) out << "nothing to import in " << library.importFolder() << "\n";
  }
  for (const std::string& f : job->words) results.push_back(library.importFile(f));
  return report(results, "imported", out, err);
}

int proveLevelCommand(const std::vector<std::string>& args, const std::string& defaultDataDir,
                      const std::string& defaultAssets, std::ostream& out, std::ostream& err) {
  const auto job = parseJob(args, defaultDataDir, defaultAssets, "--prove-level", err);
  if (!job || job->words.empty()) {
    // When parseJob has failed it has printed its own usage, so this one is for a valid line
    // without names.
    if (job) err << "usage: stuntline --prove-level [--data-dir DIR] [--assets DIR] NAME...\n";
    return 2;
  }
  const auto rules = rulesOf(job->assets, err);
  if (!rules) return 2;
  const UserLevels library(job->dataDir, job->assets, *rules);
  std::vector<UserLevels::Saved> results;
  for (const std::string& name : job->words) {
    // Checked first because the name becomes part of two file paths below.
    const std::string problem = userLevelNameProblem(name);
    if (!problem.empty()) {
      results.push_back({false, name, problem, {}});
      continue;
    }
    const std::string draft = library.draftsFolder() + "/" + name + ".json";
    const std::string proof = library.draftsFolder() + "/" + name + ".proof.txt";
    try {
      const LevelData level = editor::bake(editor::readDraft(draft, *rules, job->assets));
      std::error_code ec;
      // The size is asked only of a regular file. Should that question fail, file_size gives the
      // largest possible number, which is over the limit, so the proof counts as absent.
      if (!std::filesystem::is_regular_file(proof, ec) || std::filesystem::file_size(proof, ec) > kMaxProofBytes) {
        results.push_back({false, name, proof + ": no proof ride (finish a test ride from the start)", {}});
        continue;
      }
      std::ifstream in(proof, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      results.push_back(library.saveProven(name, level, text.str()));
    } catch (const std::exception& e) {
      // Whatever a draft throws while being read or baked refuses that name alone, and the loop
      // goes on.
      results.push_back({false, name, e.what(), {}});
    }
  }
  return report(results, "proven", out, err);
}

}  // namespace sl::game::levels
