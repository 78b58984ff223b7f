// The listener's choice of head: the sets in the run folder's hrtf/ (head01 first), the one in
// use, SOFA files imported as new sets, and the choice remembered across runs in a small
// settings file in the user's configuration folder.
//
// The set the editor renders with is one object that playback, export and mixdown hold by
// reference. A new set is read or converted into scratch and validated first; only then are
// the two swapped, in place, and only while nothing renders (the host says when something
// does). A set that fails leaves the current one as it was. GUI thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/hrtf_set.h"
#include "shell/shell_state.h"

namespace vesk::shell {

inline constexpr const char* DefaultHrtfSet = "head01";
constexpr int MaxHrtfSets = 64;

// The names (file names without ".bir") of the sets in dir/hrtf: head01 first, then the others
// in name order, at most MaxHrtfSets. Files whose names could not be typed back as a set name
// (see HrtfSetName) are left out.
std::vector<std::string> ListHrtfSets(const std::filesystem::path& runDir);

// runDir/hrtf/<name>.bir
std::filesystem::path HrtfSetFile(const std::filesystem::path& runDir, const std::string& name);

// The set name an imported file gets: its file name without extension, with every character
// other than letters, digits, '-', '_', '.', ' ' and bytes of UTF-8 sequences replaced by '_',
// no leading dot, at most 64 bytes (cut on a character boundary). "sofa" for an empty result.
std::string HrtfSetName(const std::filesystem::path& sofaFile);

// $XDG_CONFIG_HOME/vesk when that is an absolute path, else $HOME/.config/vesk; empty when
// neither is known.
std::filesystem::path UserConfigFolder();

// The remembered set name from configDir/settings ("hrtf=<name>" line); empty when there is
// none or the file cannot be read.
std::string ReadRememberedSet(const std::filesystem::path& configDir);
// Writes the name into configDir/settings (created with its folder; other lines kept) in one
// atomic replace. False when it cannot be written.
bool RememberSet(const std::filesystem::path& configDir, const std::string& name);

// Status-bar text naming the set in use.
std::string HrtfStatusText(const std::string& name);

// What the choice holds: the sets listed and the one in use.
struct HrtfChoiceState {
  std::vector<std::string> sets;
  std::string current = DefaultHrtfSet;
};

class HrtfChoice {
 public:
  // set: the editor's set (already loaded from head01); runDir holds hrtf/; configDir the
  // settings file (empty: nothing is remembered). state: the editor's (one of its own when
  // null).
  HrtfChoice(engine::HrtfSet& set, std::filesystem::path runDir, std::filesystem::path configDir,
             Ports& host, HrtfChoiceState* state = nullptr);

  // At start-up, after the default set is loaded: lists the sets and puts the remembered one
  // in place; a remembered set that is missing or fails keeps head01 and says so in the status
  // bar's first part.
  void Start();

  const std::vector<std::string>& Sets() const { return sets_; }
  const std::string& Current() const { return current_; }
  // Index of the current set in Sets(), -1 when it is not listed.
  int CurrentIndex() const;

  // Puts set `index` of Sets() in place. True when it is now the current set; false with a
  // message when it fails (current set unchanged), or without one while rendering.
  bool Select(int index);
  // "Import SOFA file...": asks for the file, converts it, writes hrtf/<name>.bir (asking
  // before replacing a set of that name) and selects it. False when cancelled, refused or
  // failed; a refused file gets the converter's message and nothing is written.
  bool Import();
  // The same without the dialog.
  bool ImportFile(const std::filesystem::path& sofa);

 private:
  void Adopt(engine::HrtfSet& loaded, const std::string& name);
  void Refresh();

  engine::HrtfSet& set_;
  std::filesystem::path runDir_;
  std::filesystem::path configDir_;
  Ports& host_;
  std::unique_ptr<HrtfChoiceState> ownState_;
  std::vector<std::string>& sets_;
  std::string& current_;
};

}  // namespace vesk::shell
