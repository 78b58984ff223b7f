// A file-size limit (ulimit -f) reached while recording or exporting, in a process that did
// nothing about SIGXFSZ, as the editor does not: the write must fail and be reported, not kill
// the process (and every unsaved edit with it).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "audio/recording.h"
#include "audio/wav_writer.h"
#include "tests/unit/audio/audio_fixtures.h"

namespace vesk::audio {
namespace {

using testing::ScratchDir;

// Runs `body` in a child with the default SIGXFSZ action and a 64 KB file-size limit; the
// child's exit code is what body returns, or -signal when a signal ended it.
int UnderFileSizeLimit(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{65536, 65536};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(FileSizeLimit, RecordingAndExportFailInsteadOfEndingTheProgram) {
  ScratchDir dir;
  const std::vector<uint8_t> second(RecordingBytesPerSecond, 9);
  EXPECT_EQ(UnderFileSizeLimit([&] {
              RecordingFile file;
              if (file.Create(dir.path()) != RecordOk) return 10;
              int status = RecordOk;
              for (int s = 0; s < 3 && status == RecordOk; ++s) status = file.Append(second);
              file.Finish();
              return status == RecordIoFailed ? 0 : 11;
            }),
            0);
  const std::string out = (dir / "export.wav");
  EXPECT_EQ(UnderFileSizeLimit([&] {
              return WriteWavData(out, OutputFormat(), second) == WriteIoFailed ? 0 : 12;
            }),
            0);
}

}  // namespace
}  // namespace vesk::audio
