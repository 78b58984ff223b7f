// The tools speak the language of the locale, as gettext chooses it: English, and Japanese
// under a Japanese locale, in --help, in their own messages and in the readers' messages they
// pass on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/tool_run.h"

namespace vesk::tooltest {
namespace {

const std::string Render = VESK_RENDER_TOOL;
const std::string Eq = VESK_EQ_TOOL;
const std::string Hrtf = VESK_HRTF_TOOL;

// Runs tool with args under the given locale variables (the others unset).
RunResult RunUnder(const std::vector<std::string>& locale, const std::string& tool,
                   const std::vector<std::string>& args, const TempDir& dir) {
  // LANGUAGE is cleared along with the others because gettext lets it outrank even LC_ALL, so a
  // value left in the developer's environment could change the language under test.
  std::vector<std::string> command = {"-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANG",
                                      "-u", "LANGUAGE"};
  // env reads its arguments in a fixed order: the -u options, then NAME=value pairs, then the
  // program and its arguments. A -u placed after a pair would be taken for the program to run.
  // With an empty locale the tool starts with none of the four variables set.
  command.insert(command.end(), locale.begin(), locale.end());
  command.push_back(tool);
  command.insert(command.end(), args.begin(), args.end());
  return RunTool("/usr/bin/env", command, dir.path());
}

TEST(ToolLanguage, HelpAndMessagesFollowTheLocale) {
  TempDir dir;
  // 63 characters, more than the 44 bytes of a plain WAV header, so the complaint is about the
  // contents and not about a short file. The SOFA cases use the same text as their bad input.
  WriteText(dir / "text.wav", "this is no WAV file, only text that is long enough for a header");
  WriteText(dir / "m.tsv", "input\toutput\nmissing.wav\tout.wav\n");
  // LC_ALL alone is enough, as it overrides LC_MESSAGES and LANG; the cases about precedence spell
  // out their own variables.
  const std::vector<std::string> ja = {"LC_ALL=ja_JP.UTF-8"};
  const std::vector<std::string> en = {"LC_ALL=en_US.UTF-8"};
  // A complete list of 15 values, so that the vesk-eq cases get past their options and fail on the
  // file names instead.
  const std::string bands = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,3";
  const struct {
    const char* what;
    std::vector<std::string> locale;
    std::string tool;
    std::vector<std::string> args;
    int exitCode;
    // An empty list leaves that stream unchecked; it does not require it to be silent.
    std::vector<std::string> out, err;  // each must appear
  } cases[] = {
      {"render help", en, Render, {"--help"}, 0, {"Usage: vesk-render", "Exit status:"}, {}},
      {"render help ja", ja, Render, {"--help"}, 0, {"使い方: vesk-render", "終了ステータス:"}, {}},
      {"eq help ja", ja, Eq, {"--help"}, 0, {"使い方: vesk-eq", "15 バンド"}, {}},
      {"hrtf help ja", ja, Hrtf, {"--help"}, 0, {"使い方: vesk-hrtf convert"}, {}},
      {"hrtf help, no locale", {}, Hrtf, {"--help"}, 0, {"Usage: vesk-hrtf convert"}, {}},
      // LC_ALL first, then LC_MESSAGES, then LANG.
      {"LANG", {"LANG=ja_JP.UTF-8"}, Hrtf, {"--help"}, 0, {"使い方:"}, {}},
      {"LC_MESSAGES over LANG", {"LANG=en_US.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"}, Hrtf,
       {"--help"}, 0, {"使い方:"}, {}},
      {"LC_ALL over LC_MESSAGES", {"LC_MESSAGES=ja_JP.UTF-8", "LC_ALL=en_US.UTF-8"}, Hrtf,
       {"--help"}, 0, {"Usage:"}, {}},
      {"unknown option", en, Render, {"in.wav", "-o", "out.wav", "--loud"}, 2, {},
       {"vesk-render: unknown option --loud\n(see vesk-render --help)\n"}},
      {"unknown option ja", ja, Render, {"in.wav", "-o", "out.wav", "--loud"}, 2, {},
       {"vesk-render: 不明なオプション --loud\n（vesk-render --help を参照してください）\n"}},
      {"missing input ja", ja, Eq, {"none.wav", "-o", "out.wav", "--bands", bands}, 3, {},
       {"vesk-eq: none.wav を開けません\n"}},
      {"not a WAV", en, Render, {"text.wav", "-o", "out.wav"}, 3, {},
       {"vesk-render: File open error: This file cannot be opened. It is not a WAV file.\n",
        "vesk-render: text.wav not loaded; nothing written\n"}},
      {"not a WAV ja", ja, Render, {"text.wav", "-o", "out.wav"}, 3, {},
       {"vesk-render: ファイルオープンエラー: このファイルは開けません。wavファイルではありません。\n",
        "vesk-render: text.wav を読み込めなかったため、何も書き出していません\n"}},
      {"option value ja", ja, Render, {"in.wav", "-o", "out.wav", "--volume", "99"}, 2, {},
       {"vesk-render: --volume には -20 から 20 までのデシベル値が必要です\n"}},
      {"option value", en, Render, {"in.wav", "-o", "out.wav", "--volume", "99"}, 2, {},
       {"vesk-render: --volume needs decibels from -20 to 20\n"}},
      {"manifest options ja", ja, Render, {"--task", "1"}, 2, {},
       {"--task、--tasks、--force、--dry-run は --manifest と一緒に使います"}},
      {"SOFA reader ja", ja, Hrtf, {"convert", "text.wav", "-o", "out.bir"}, 3, {},
       {"SOFAファイルではありません（HDF5の署名がありません）"}},
      {"SOFA reader", en, Hrtf, {"convert", "text.wav", "-o", "out.bir"}, 3, {},
       {"it is not a SOFA file (no HDF5 signature)"}},
      {"manifest line ja", ja, Render, {"--manifest", "m.tsv", "--dry-run"}, 5,
       {"vesk-render: 1 行: 書き出し予定 0、最新 0、失敗 1\n"},
       {"vesk-render: 2 行目: 入力 ", "missing.wav を開けません（ないか、ファイルでないか、読めません）\n"}},
      {"output is the input ja", ja, Eq, {"text.wav", "-o", "text.wav", "--bands", bands}, 2,
       {}, {"vesk-eq: 出力 text.wav は入力 text.wav を置き換えてしまいます。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases run in order in one folder, so one that changed text.wav would upset those after
    // it. in.wav is never made: the cases naming it expect exit code 2, for a bad option, not 3
    // for an unreadable input.
    const RunResult r = RunUnder(c.locale, c.tool, c.args, dir);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    for (const std::string& text : c.out) EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    // A failed expectation does not end the loop, so one run shows every case that is wrong.
    for (const std::string& text : c.err) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace vesk::tooltest
