// Malformed files given to the real main window the way a user gives them: chosen after the
// keys of the File menu (Ctrl+I, Ctrl+O, and F10 then the arrow keys for the import, which has
// no key), and dropped on the editor. Each one must give its
// message and change nothing (the slots, the curves, the file list); afterwards a good file
// opened the same way plays. The sanitizer build runs this too, so a bad read shows there.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/editor_components.h"
#include "app/main_window.h"
#include "app/platform/resources.h"
#include "app/startup.h"
#include "app/window_commands.h"
#include "audio/convert_load.h"
#include "audio/mp3_import.h"
#include "audio/wav_reader.h"
#include "engine/hrtf_set.h"
#include "location/binary_info.h"
#include "location/curve_edit.h"
#include "location/location_text.h"
#include "location/message.h"
#include "location/resample.h"
#include "shell/commands.h"
#include "tests/support/pulse_capture.h"
#include "tests/support/event_pump.h"

namespace fs = std::filesystem;

namespace {

using vesk::app::MainWindow;
using vesk::shell::FileDialog;

void Pump(int ms = 30) { vesk::testing::PumpEvents(std::chrono::milliseconds(ms)); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
  return vesk::testing::PumpEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// What a malformed file must not change.
struct Snapshot {
  int openCount = 0;
  int currentSlot = 0;
  std::vector<std::string> rows;
  std::vector<std::string> names;
  std::vector<int> frames;
  std::vector<std::vector<int32_t>> times;
  std::vector<std::vector<double>> values;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const vesk::AppState& app, wxListBox* list) {
  Snapshot s;
  s.openCount = app.openCount;
  s.currentSlot = app.currentSlot;
  for (unsigned i = 0; i < list->GetCount(); ++i) s.rows.push_back(list->GetString(i).utf8_string());
  for (const vesk::AudioFile& f : app.files) {
    s.names.push_back(f.occupied ? f.name : "");
    s.frames.push_back(f.occupied ? f.frames : 0);
    for (int p = 0; p < vesk::ParamCount; ++p) {
      const int n = f.occupied ? f.location.points.count[p] : 0;
      s.times.emplace_back(f.location.points.times[p].begin(),
                           f.location.points.times[p].begin() + n);
      s.values.emplace_back(f.location.points.values[p].begin(),
                            f.location.points.values[p].begin() + n);
    }
  }
  return s;
}

struct Shown {
  std::string text, caption;
};

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = fs::temp_directory_path() / ("vesk-bad-input-" + std::to_string(::getpid()));
    fs::remove_all(files_);
    fs::create_directories(files_);
    // The run folder of the build, with its HRTF set, so playback renders as in use.
    vesk::engine::LoadHrtfSet(*editor_.hrtf, VESK_RUN_DIR);
    // The test's own sink, before the window opens its output device.
    sink_.emplace("vesk_bad_input_");
    vesk::InitAppState(app_);
    previous_ = vesk::SetMessageFunction([this](const std::string& text,
                                                const std::string& caption,
                                                vesk::MessageButtons buttons, vesk::MessageIcon) {
      shown_.push_back({text, caption});
      return buttons == vesk::MessageButtons::Ok ? vesk::AnswerOk : vesk::AnswerNo;
    });
    window_ = new MainWindow(editor_, VESK_RUN_DIR);
    window_->Commands().SetPathChooser([this](FileDialog which, std::string& path) {
      asked_.push_back(which);
      if (paths_.empty()) return false;
      path = paths_.front();
      paths_.pop_front();
      return true;
    });
    window_->Show();
    ASSERT_TRUE(WaitFor([this] { return window_->IsShownOnScreen(); }));
    Pump(200);
  }

  void TearDown() override {
    if (window_) window_->Destroy();
    Pump(50);
    vesk::SetMessageFunction(previous_);
    sink_.reset();
    fs::remove_all(files_);
  }

  // The keyboard goes to the main window, as after a click on its title bar.
  void Focus() {
    window_->Raise();
    window_->SetFocus();
    Pump(50);
  }

  // Chooses `path` in the file dialog the key opens.
  void ChooseAfterKey(const fs::path& path, int key, int modifiers, FileDialog expected) {
    Focus();
    asked_.clear();
    paths_ = {path.string()};
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    ASSERT_TRUE(WaitFor([this] { return paths_.empty(); })) << "no file dialog after the key";
    Pump(100);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], expected);
  }

  // "位置情報のインポート..." has no key of its own: F10 opens the File menu and the down arrow
  // walks to the item (the menu says which item is highlighted), then Return.
  void ChooseForImport(const fs::path& path) {
    Focus();
    asked_.clear();
    paths_ = {path.string()};
    int highlighted = -1;
    auto onHighlight = [&](wxMenuEvent& e) {
      highlighted = e.GetMenuId();
      e.Skip();
    };
    window_->Bind(wxEVT_MENU_HIGHLIGHT, onHighlight);
    wxUIActionSimulator sim;
    sim.Char(WXK_F10);
    Pump(300);
    const int importItem = vesk::platform::WxIdOf(vesk::shell::cmd::ImportLocation);
    for (int i = 0; i < 12 && highlighted != importItem; ++i) {
      sim.Char(WXK_DOWN);
      Pump(80);
    }
    window_->Unbind(wxEVT_MENU_HIGHLIGHT, onHighlight);
    ASSERT_EQ(highlighted, importItem) << "the import item was not reached";
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(WaitFor([this] { return paths_.empty(); })) << "no file dialog from the menu";
    Pump(100);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(asked_[0], FileDialog::ImportLocation);
  }

  // A file dropped on the window: what the window's drop target hands on once GTK has taken
  // the drop. (A drag started in this process with the test's pointer never reached the
  // target, so the drop itself is not driven with the mouse here.)
  void Drop(const fs::path& path) {
    window_->DropFile(path.string());
    Pump(200);
  }

  Snapshot Now() { return Take(app_, window_->FileList()); }

  // A 44.1 kHz 16-bit file by sox.
  fs::path Sox(const std::string& name, const std::string& format, double seconds = 0.5) {
    const fs::path p = files_ / name;
    EXPECT_TRUE(Shell("sox -n -r 44100 " + format + " '" + p.string() + "' synth " +
                    std::to_string(seconds) + " sine 440 gain -6"))
        << name;
    return p;
  }

  std::optional<vesk::test_support::PrivateSink> sink_;
  vesk::shell::Editor editor_;
  vesk::AppState& app_ = editor_.app;
  wxWeakRef<MainWindow> window_;
  fs::path files_;
  vesk::MessageFunction previous_;
  std::vector<Shown> shown_;
  std::deque<std::string> paths_;
  std::vector<FileDialog> asked_;
};

enum class Way { OpenAudio, OpenLocation, Import, Drop };

const char* WayName(Way w) {
  switch (w) {
    case Way::OpenAudio: return "Ctrl+I";
    case Way::OpenLocation: return "Ctrl+O";
    case Way::Import: return "the menu's import item";
    case Way::Drop: return "drop";
  }
  return "";
}

TEST_F(BadInput, EveryMalformedFileIsRefusedAndChangesNothingThenAGoodFilePlays) {
  if (!vesk::test_support::PulseAudioRunning())
    GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
  // A file to keep: opened, with an edited curve and its location saved.
  const fs::path base = Sox("base.wav", "-c 2 -b 16", 1.0);
  ChooseAfterKey(base, 'I', wxMOD_CONTROL, FileDialog::OpenAudio);
  ASSERT_EQ(app_.openCount, 1);
  {
    vesk::AudioFile& f = app_.files[app_.currentSlot];
    vesk::PointEdit edit{1, vesk::DirectInsert, 2000, 8000};
    vesk::PlacePoint(vesk::Azimuth, f.location.points, 100, app_.views[app_.currentSlot],
                     app_.graphWidth, edit);
    vesk::ResampleAround(1, vesk::Azimuth, f.location.points, f.location.blocks);
  }
  const fs::path goodBbi = files_ / "good.bbi";
  ASSERT_EQ(vesk::WriteBinaryInfo(goodBbi.string(), app_, app_.currentSlot), 1);
  const std::vector<uint8_t> bbi = ReadAll(goodBbi);
  const std::vector<uint8_t> wav = ReadAll(base);

  // The corpus, made from good files.
  auto cut = [](std::vector<uint8_t> b, size_t n) { b.resize(std::min(n, b.size())); return b; };
  auto patched = [](std::vector<uint8_t> b, size_t at, uint32_t v) { Put32(b, at, v); return b; };
  WriteAll(files_ / "cut-header.wav", cut(wav, 30));
  WriteAll(files_ / "riff-only.wav", cut(wav, 12));
  WriteAll(files_ / "not-a-wav.wav", std::vector<uint8_t>(200, 'x'));
  WriteAll(files_ / "no-samples.wav", patched(cut(wav, 44), 40, 0));
  WriteAll(files_ / "zero-channels.wav", [&] { auto b = wav; b[22] = 0; b[23] = 0; return b; }());
  // Files of other formats that libsndfile cannot read, and one it does not read at all.
  WriteAll(files_ / "broken.flac", {'f', 'L', 'a', 'C', 0, 0, 0, 34, 1, 2, 3});
  WriteAll(files_ / "broken.ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0});
  Shell("ffmpeg -v error -nostdin -y -i '" + base.string() + "' -c:a aac '" +
        (files_ / "song.m4a").string() + "'");
  WriteAll(files_ / "junk.mp3", std::vector<uint8_t>(300, 'j'));
  {
    std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};  // 256 MB tag
    tag.resize(100, 0);
    WriteAll(files_ / "lying-tag.mp3", tag);
  }
  WriteAll(files_ / "cut.bbi", cut(bbi, bbi.size() / 2));
  WriteAll(files_ / "lying-count.bbi", [&] {
    // The azimuth curve's breakpoint count: after the marker, version, file count, path size,
    // the path, seven length and format words and the 16-byte format record.
    auto b = bbi;
    const uint32_t pathBytes = b[12] | (b[13] << 8) | (b[14] << 16) | (uint32_t{b[15]} << 24);
    Put32(b, 60 + pathBytes, 1000000);
    return b;
  }());
  WriteAll(files_ / "empty.bbi", {});
  const struct {
    const char* text;
  } texts[] = {{"1 0:0:0:500 90\n7 0:0:1:0 10\n"}, {"2 0:0:0:500 high\n"}, {"%\n1 -5 90\n"},
               {"1 0:0:-1:0 45\n"}, {"3 0:0:0:100"}};
  for (size_t i = 0; i < std::size(texts); ++i)
    std::ofstream(files_ / ("bad" + std::to_string(i) + ".txt")) << texts[i].text;

  const struct {
    const char* file;
    Way way;
    const char* message;  // nullptr: any message with the file-open caption
  } cases[] = {
      {"cut-header.wav", Way::OpenAudio, vesk::audio::WavDamagedText},
      {"riff-only.wav", Way::OpenAudio, vesk::audio::WavDamagedText},
      {"not-a-wav.wav", Way::OpenAudio, vesk::audio::WavNotWaveText},
      {"no-samples.wav", Way::OpenAudio, nullptr},
      {"zero-channels.wav", Way::OpenAudio, nullptr},
      {"broken.flac", Way::OpenAudio, nullptr},
      {"broken.ogg", Way::OpenAudio, nullptr},
      {"song.m4a", Way::OpenAudio, vesk::audio::M4aRefusedText},
      {"junk.mp3", Way::OpenAudio, vesk::audio::Mp3NotMp3Text},
      {"lying-tag.mp3", Way::OpenAudio, vesk::audio::Mp3NotMp3Text},
      {"cut-header.wav", Way::Drop, vesk::audio::WavDamagedText},
      {"broken.flac", Way::Drop, nullptr},
      {"junk.mp3", Way::Drop, vesk::audio::Mp3NotMp3Text},
      {"cut.bbi", Way::OpenLocation, nullptr},
      {"lying-count.bbi", Way::OpenLocation, nullptr},
      {"empty.bbi", Way::OpenLocation, nullptr},
      {"cut.bbi", Way::Import, nullptr},
      {"bad0.txt", Way::Import, vesk::LocationTextErrorText},
      {"bad1.txt", Way::Import, vesk::LocationTextErrorText},
      {"bad2.txt", Way::Import, vesk::LocationTextErrorText},
      {"bad3.txt", Way::Import, vesk::LocationTextErrorText},
      {"bad4.txt", Way::Import, vesk::LocationTextErrorText},
  };
  const Snapshot before = Now();
  for (const auto& c : cases) {
    const std::string where = std::string(c.file) + " by " + WayName(c.way);
    shown_.clear();
    const fs::path path = files_ / c.file;
    switch (c.way) {
      case Way::OpenAudio: ChooseAfterKey(path, 'I', wxMOD_CONTROL, FileDialog::OpenAudio); break;
      case Way::OpenLocation: ChooseAfterKey(path, 'O', wxMOD_CONTROL, FileDialog::OpenLocation); break;
      case Way::Import: ChooseForImport(path); break;
      case Way::Drop: Drop(path); break;
    }
    ASSERT_EQ(shown_.size(), 1u) << where;
    if (c.message)
      EXPECT_EQ(shown_[0].text, c.message) << where;
    else
      EXPECT_FALSE(shown_[0].text.empty()) << where;
    EXPECT_TRUE(Now() == before) << where << ": the editor's files or curves changed";
  }

  // Still working: a good file dropped opens, Enter plays it, and it is heard.
  const fs::path good = Sox("good.wav", "-c 2 -b 16", 1.5);
  shown_.clear();
  Drop(good);
  ASSERT_EQ(app_.openCount, 2) << "the dropped file did not open";
  EXPECT_TRUE(shown_.empty());
  vesk::test_support::MonitorCapture capture(files_ / "heard.raw", sink_->Monitor());
  ASSERT_TRUE(capture.Ok());
  Focus();
  wxUIActionSimulator().Char(WXK_RETURN);
  WaitFor([] { return false; }, 1500);
  const std::vector<int16_t> heard = capture.Stop();
  double energy = 0;
  for (int16_t s : heard) energy += static_cast<double>(s) * s;
  EXPECT_GT(heard.size(), 44100u);
  EXPECT_GT(std::sqrt(energy / std::max<size_t>(1, heard.size())), 100.0) << "nothing heard";
}

}  // namespace
