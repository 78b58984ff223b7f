/*
 * Lists the HRTF sets stored as .bir files in the hrtf folder, switches between them and adds new
 * ones converted from SOFA files. Start brings back the remembered set, Select takes one by its
 * index in the list, and Import leads to ImportFile, which writes a new .bir file. Each reads or
 * converts into a separate set and swaps it into set_ only after success, so a failure leaves the
 * set in use untouched. Select and ImportFile finish in Adopt, which also stores the name in the
 * settings and refreshes the host.
 */
#include "shell/hrtf_choice.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <span>
#include <system_error>

#include "base/atomic_file.h"
#include "base/settings.h"
#include "base/text.h"
#include "engine/sofa_import.h"
#include "location/location_files.h"
#include "location/message.h"

namespace vesk::shell {

namespace fs = std::filesystem;

namespace {

constexpr base::CatalogText Caption{base::TrNoop("HRTF set")};
constexpr const char* SettingsName = "settings";
constexpr const char* HrtfKey = "hrtf=";
// Counted in bytes, not characters. Listing and HrtfSetName share this limit, so an imported name
// is not rejected when the folder is listed.
constexpr size_t MaxNameBytes = 64;

// Bytes from 0x80 up pass so that UTF-8 letters survive. Neither slash nor backslash passes, so a
// name cannot contain a path separator.
bool NameByteAllowed(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_' || c == '.' || c == ' ' || c >= 0x80;
}

}  // namespace

// A missing hrtf folder sets ec and gives an empty list, not an exception.
std::vector<std::string> ListHrtfSets(const fs::path& runDir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(runDir / "hrtf", ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() != ".bir" || !it->is_regular_file(ec)) continue;
    const std::string name = p.stem().string();
    // Only names the import could have made, so every listed name maps back to its file.
    if (name.empty() || name.size() > MaxNameBytes || name[0] == '.' ||
        !std::all_of(name.begin(), name.end(),
                     [](char c) { return NameByteAllowed(static_cast<unsigned char>(c)); }))
      continue;
    names.push_back(name);
  }
  // The default set goes first and the others follow in byte order. Sorting comes before the cut
  // to MaxHrtfSets, so the default set, when present, is not cut off.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if ((a == DefaultHrtfSet) != (b == DefaultHrtfSet)) return a == DefaultHrtfSet;
    return a < b;
  });
  if (names.size() > static_cast<size_t>(MaxHrtfSets)) names.resize(MaxHrtfSets);
  return names;
}

fs::path HrtfSetFile(const fs::path& runDir, const std::string& name) {
  return runDir / "hrtf" / (name + ".bir");
}

// Makes a name that ListHrtfSets accepts: "room(1).sofa" becomes "room_1_", and a stem of dots
// alone ends up as "sofa". Different files can give the same name, which is why ImportFile asks
// before replacing.
std::string HrtfSetName(const fs::path& sofaFile) {
  std::string name = sofaFile.stem().string();
  for (char& c : name)
    if (!NameByteAllowed(static_cast<unsigned char>(c))) c = '_';
  while (!name.empty() && name[0] == '.') name.erase(0, 1);
  if (name.size() > MaxNameBytes) {
    // name[cut] is the first byte to be dropped. If a two-byte character fills bytes 63 and 64,
    // byte 64 is a continuation byte, so cut steps back to 63 and the whole character goes.
    size_t cut = MaxNameBytes;
    // Back to the start of a UTF-8 sequence, so the cut name stays valid text.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? std::string("sofa") : name;
}

fs::path UserConfigFolder() {
  // The folder of the one settings file the editor keeps.
  const std::string file = base::Settings::DefaultPath();
  // An empty result means there is no settings folder; ReadRememberedSet then returns no name and
  // RememberSet returns false.
  return file.empty() ? fs::path() : fs::path(file).parent_path();
}

std::string ReadRememberedSet(const fs::path& configDir) {
  if (configDir.empty()) return {};
  std::ifstream in(configDir / SettingsName);
  std::string line, name;
  while (std::getline(in, line)) {
    // A file with CRLF line ends would otherwise leave the carriage return in the name, and no
    // listed set would match it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The search is anchored at position 0, so it tests for a prefix. When several lines match,
    // the last one wins.
    if (line.rfind(HrtfKey, 0) == 0) name = line.substr(std::char_traits<char>::length(HrtfKey));
  }
  return name;
}

// Rewrites the whole file: other lines keep their order, former hrtf= lines are dropped and the
// new one goes last. An error from create_directories is not examined, since the write then fails
// and gives false.
bool RememberSet(const fs::path& configDir, const std::string& name) {
  if (configDir.empty()) return false;
  std::error_code ec;
  fs::create_directories(configDir, ec);
  const fs::path file = configDir / SettingsName;
  std::string kept;
  {
    // The inner scope closes the reader before the file is replaced.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(HrtfKey, 0) != 0) kept += line + "\n";
  }
  const std::string text = kept + HrtfKey + name + "\n";
  return base::WriteFileAtomically(
             file.string(),
             std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
      .ok();
}

std::string HrtfStatusText(const std::string& name) { return std::string(Caption) + ": " + name; }

// ownState_ is filled only when the caller passes no state. The initialisers of sets_ and current_
// read it, so the class must declare it before them.
HrtfChoice::HrtfChoice(engine::HrtfSet& set, fs::path runDir, fs::path configDir,
                       Ports& host, HrtfChoiceState* state)
    : set_(set),
      runDir_(std::move(runDir)),
      configDir_(std::move(configDir)),
      host_(host),
      ownState_(state ? nullptr : std::make_unique<HrtfChoiceState>()),
      sets_((state ? *state : *ownState_).sets),
      current_((state ? *state : *ownState_).current) {}

// Gives -1 when the current set is not in the list, for instance after its file was deleted.
int HrtfChoice::CurrentIndex() const {
  const auto it = std::find(sets_.begin(), sets_.end(), current_);
  return it == sets_.end() ? -1 : static_cast<int>(it - sets_.begin());
}

// sets_ is replaced before SetsChanged, so a host that reads the list in that call gets the new
// one. Indexes passed to Select refer to this latest list.
void HrtfChoice::Refresh() {
  sets_ = ListHrtfSets(runDir_);
  host_.SetsChanged();
  host_.SetHrtfStatus(HrtfStatusText(current_));
}

// Nothing is loaded for the default set: set_ must already hold it when this is called. If the
// remembered set fails, its name stays in the settings, so the next start tries it again.
void HrtfChoice::Start() {
  current_ = DefaultHrtfSet;
  std::string note;
  const std::string remembered = ReadRememberedSet(configDir_);
  if (!remembered.empty() && remembered != DefaultHrtfSet) {
    // Only a listed name: a settings file edited by hand cannot point outside hrtf/.
    const std::vector<std::string> listed = ListHrtfSets(runDir_);
    auto loaded = std::make_unique<engine::HrtfSet>();
    std::string error;
    const bool isListed = std::find(listed.begin(), listed.end(), remembered) != listed.end();
    if (isListed && engine::LoadHrtfSetFile(HrtfSetFile(runDir_, remembered), *loaded, error)) {
      std::swap(set_, *loaded);
      current_ = remembered;
    } else if (isListed) {
      // There but refused: say why, so the file can be mended or removed.
      note = base::Fill(
          base::Tr("The HRTF set \"{1}\" cannot be read; using {2} ({1}.bir: {3})"),
          {remembered, DefaultHrtfSet, error});
    } else {
      note = base::Fill(base::Tr("The HRTF set \"{1}\" was not found; using {2}"),
                        {remembered, DefaultHrtfSet});
    }
  }
  Refresh();
  if (!note.empty()) host_.ShowStartNote(note);
}

// After the swap, loaded holds the former set, which the caller's pointer then frees. The result
// of RememberSet is ignored: the choice holds for this run even when the settings cannot be
// written.
void HrtfChoice::Adopt(engine::HrtfSet& loaded, const std::string& name) {
  std::swap(set_, loaded);
  current_ = name;
  RememberSet(configDir_, name);
  Refresh();
}

bool HrtfChoice::Select(int index) {
  if (host_.Rendering() || index < 0 || index >= static_cast<int>(sets_.size())) return false;
  const std::string name = sets_[static_cast<size_t>(index)];
  auto loaded = std::make_unique<engine::HrtfSet>();
  std::string error;
  if (!engine::LoadHrtfSetFile(HrtfSetFile(runDir_, name), *loaded, error)) {
    ShowMessage(base::Fill(base::Tr("The HRTF set \"{1}\" cannot be read. The current HRTF set "
                                    "({2}) stays.\n{1}.bir: {3}"),
                           {name, current_, error}),
                Caption, MessageButtons::Ok, MessageIcon::Warning);
    // The file may have gone: list what is there now.
    Refresh();
    return false;
  }
  Adopt(*loaded, name);
  return true;
}

bool HrtfChoice::Import() {
  if (host_.Rendering()) return false;
  std::string path;
  if (!host_.AskSofaPath(path) || path.empty()) return false;
  return ImportFile(path);
}

bool HrtfChoice::ImportFile(const fs::path& sofa) {
  // Asked again after Import, because rendering may have begun while the path was being chosen.
  if (host_.Rendering()) return false;
  auto converted = std::make_unique<engine::HrtfSet>();
  const engine::SofaConversion c = engine::ConvertSofaFile(sofa, engine::SofaOptions{}, *converted);
  if (!c.ok) {
    ShowMessage(base::Fill(base::Tr("The SOFA file cannot be converted.\n{1}: {2}"),
                           {sofa.filename().string(), c.error}),
                Caption, MessageButtons::Ok, MessageIcon::Warning);
    return false;
  }
  const std::string name = HrtfSetName(sofa);
  const fs::path target = HrtfSetFile(runDir_, name);
  std::error_code ec;
  const bool exists = fs::exists(target, ec);
  // The limit applies only to new names; replacing an existing file adds no row, so it is allowed
  // with a full list.
  if (!exists && sets_.size() >= static_cast<size_t>(MaxHrtfSets)) {
    ShowMessage(base::Fill(base::Tr("At most {1} HRTF sets can be listed. Please remove some .bir "
                                    "files from the hrtf folder."),
                           {std::to_string(MaxHrtfSets)}),
                Caption, MessageButtons::Ok, MessageIcon::Warning);
    return false;
  }
  // Asked only after the conversion succeeded, so a file that cannot be used never raises the
  // question.
  if (exists &&
      ShowMessage(base::Fill(base::Tr("The HRTF set \"{1}\" already exists. Replace it?"), {name}),
                  ConfirmCaption, MessageButtons::YesNo, MessageIcon::Warning) != AnswerYes)
    return false;
  fs::create_directories(target.parent_path(), ec);
  // The file is written before Adopt, so a failed write changes neither the set in use nor the
  // remembered name.
  const base::WriteResult written = base::WriteFileAtomically(
      target.string(), engine::SerializeHrtfSet(*converted, converted->headerValue));
  if (!written.ok()) {
    ShowMessage(base::Fill(base::Tr("The HRTF set cannot be written.\n{1}\n{2}"),
                           {target.string(), written.Reason()}),
                Caption, MessageButtons::Ok, MessageIcon::Warning);
    return false;
  }
  // Done after serialising, so the file is made from the set as converted, and before Adopt, so
  // the set is complete when it goes into use.
  engine::BuildDiffusedVersions(*converted);
  Adopt(*converted, name);
  return true;
}

}  // namespace vesk::shell
