#pragma once
// The editor's drafts on disk. A draft file is a level file (docs/level-format.md) that the
// game and the reader take like any other, with the editor's own profile beside it (straight
// and smooth segments as drawn), so a draft reopens exactly as it was left. The autosave keeps
// one such file up to date while the editor runs; one left behind by a crash is offered back.
#include <optional>
#include <string>

#include "game/editor/editor_model.h"

namespace sl::game::editor {

// The draft as a level file with its profile; reads back the same Draft.
std::string writeDraft(const Draft& d, const levels::RuleBook& rules);
// Reads a draft (or any level file: then every ground point is a straight segment). Refuses
// what the level reader refuses, and a profile that is damaged or does not make the file's
// ground, with LevelFileError naming the file.
Draft parseDraft(const std::string& text, const std::string& name, const levels::RuleBook& rules,
                 const std::string& assetsDir = "");
Draft readDraft(const std::string& path, const levels::RuleBook& rules, const std::string& assetsDir = "");

// Writes beside the file and renames it over: a kill at any moment leaves the old file or the
// new one, never half of one. False (and errno's message in `error`) when it cannot.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error = nullptr);

// Saves the editor's draft every `interval` seconds of editing while it has changes, and when
// the editor is left; after a crash the file is still there to be offered back.
class Autosave {
 public:
  static constexpr double kInterval = 30.0;
  // folder: <data-dir>/levels/drafts; the file in it is autosave.json.
  explicit Autosave(std::string folder, double interval = kInterval);

  // Each editor frame: saves when `interval` has passed since the last save (or the start)
  // and the model has changes. True when it saved.
  bool tick(double seconds, EditorModel& model);
  // Leaving the editor: saves now if there are changes.
  bool leave(EditorModel& model);
  // A draft left by an earlier run, if one is there and reads; `problem` gets the reason a
  // file that is there was refused.
  static std::optional<Draft> pending(const std::string& folder, const levels::RuleBook& rules,
                                      const std::string& assetsDir = "", std::string* problem = nullptr);
  // The player declined it, or saved it under its own name.
  static void discard(const std::string& folder);
  static std::string file(const std::string& folder) { return folder + "/autosave.json"; }
  const std::string& lastError() const { return error_; }

 private:
  bool save(EditorModel& model);
  std::string folder_;
  double interval_, sinceSave_ = 0;
  std::string error_;
};

}  // namespace sl::game::editor
