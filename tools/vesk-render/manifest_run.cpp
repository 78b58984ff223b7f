#include "tools/vesk-render/manifest_run.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_read.h"
#include "base/manifest.h"
#include "base/number.h"
#include "base/same_file.h"
#include "base/sha256.h"
#include "base/text.h"
#include "engine/hrtf_set.h"
#include "engine/renderer.h"

namespace vesk::tools {
namespace {

namespace fs = std::filesystem;
using base::ManifestColumn;
using base::ManifestEntry;

constexpr char Tool[] = "vesk-render";

// The option that a manifest column stands for.
struct ColumnOption {
  ManifestColumn column;
  const char* option;
  bool path;  // relative to the manifest's folder
};
constexpr ColumnOption ColumnOptions[] = {
    {ManifestColumn::Location, "--location", true},
    {ManifestColumn::Hrtf, "--hrtf", true},
    {ManifestColumn::MinDistance, "--min-distance", false},
    {ManifestColumn::Diffusion, "--diffusion", false},
    {ManifestColumn::Separation, "--separation", false},
    {ManifestColumn::Volume, "--volume", false},
    {ManifestColumn::Pan, "--pan", false},
};

std::string ColumnName(ManifestColumn c) {
  return std::string(base::ManifestColumnNames[static_cast<int>(c)]);
}

std::string Resolve(const fs::path& folder, const std::string& text) {
  const fs::path p(text);
  return p.is_absolute() ? text : (folder / p).string();
}

// Paths compared without touching the file system, for checks across all lines of a manifest
// that every task of a job array makes (a million stats per task would load a shared disk).
std::string LexicalKey(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) p = path;
  return p.lexically_normal().string();
}

// What the render prints on stderr while it runs, so that each message can be given the line
// number it belongs to.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = file_ ? ::dup(STDERR_FILENO) : -1;
    if (saved_ >= 0) ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() { Restore(); }
  // The lines written since the capture started; stderr is the terminal's again.
  std::vector<std::string> Finish() {
    Restore();
    std::vector<std::string> lines;
    if (!file_) return lines;
    std::rewind(file_);
    std::string line;
    for (int c; (c = std::fgetc(file_)) != EOF;) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(file_);
    file_ = nullptr;
    return lines;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

struct Counts {
  int done = 0, skipped = 0, failed = 0;
};

class ManifestRun {
 public:
  ManifestRun(const RenderOptions& options, int argc, const char* const* argv,
              const RenderOne& render)
      : options_(options), render_(render) {
    // The command line's render options, without the manifest's own, open every line.
    args_.push_back(argc > 0 ? argv[0] : Tool);
    BatchOptions scratch;
    std::string error;
    for (int i = 1; i < argc; ++i) {
      const int used = TakeBatchOption(argc, argv, i, scratch, error);
      if (used > 0) {
        i += used - 1;
        continue;
      }
      args_.push_back(argv[i]);
    }
  }

  int Run(int task, int tasks) {
    base::Manifest manifest;
    const std::string& path = options_.batch.manifest;
    if (!base::ReadManifestFile(path, manifest)) {
      std::fprintf(stderr, "%s: %s: %s\n", Tool, path.c_str(), manifest.error.c_str());
      return ExitBadInput;
    }
    std::error_code ec;
    folder_ = fs::absolute(path, ec).parent_path();
    if (ec) folder_ = fs::path(path).parent_path();
    NoteSharedPaths(manifest);

    Counts counts;
    int lines = 0;
    int status = ExitOk;
    for (const ManifestEntry& entry : manifest.entries) {
      if (entry.number % tasks != task) continue;
      const Outcome outcome = Interrupted() ? Outcome::Interrupted : RunLine(entry);
      if (outcome == Outcome::Interrupted) {
        std::fprintf(stderr, base::Tr("%s: interrupted at line %d: it and the lines after it were not "
                                      "rendered\n"), Tool, entry.line);
        status = ExitInterrupted;
        break;
      }
      ++lines;
      if (outcome == Outcome::Done) ++counts.done;
      if (outcome == Outcome::Skipped) ++counts.skipped;
      if (outcome == Outcome::Failed) ++counts.failed;
    }
    PrintSummary(task, tasks, lines, counts);
    if (status != ExitOk) return status;
    return counts.failed > 0 ? ExitLinesFailed : ExitOk;
  }

 private:
  enum class Outcome { Done, Skipped, Failed, Interrupted };

  // Outputs of earlier lines and every line's files, for the checks across lines.
  void NoteSharedPaths(const base::Manifest& manifest) {
    for (const ManifestEntry& entry : manifest.entries) {
      if (!entry.problem.empty()) continue;
      for (ManifestColumn c : {ManifestColumn::Input, ManifestColumn::Location, ManifestColumn::Hrtf})
        if (entry.given(c))
          inputOf_.emplace(LexicalKey(Resolve(folder_, entry.field(c))), entry.line);
      outputOf_.emplace(LexicalKey(Resolve(folder_, entry.field(ManifestColumn::Output))),
                        entry.line);
    }
  }

  Outcome Fail(const ManifestEntry& entry, const std::string& reason) {
    std::fprintf(stderr, base::Tr("%s: line %d: %s\n"), Tool, entry.line, reason.c_str());
    return Outcome::Failed;
  }

  // The line's render options, checked as the command line's are: each column alone first, so
  // that the message names the column whose value is wrong.
  bool LineOptions(const ManifestEntry& entry, RenderOptions& line, std::string& problem) {
    const std::string input = Resolve(folder_, entry.field(ManifestColumn::Input));
    const std::string output = Resolve(folder_, entry.field(ManifestColumn::Output));
    std::vector<std::string> args = args_;
    args.insert(args.end(), {input, "-o", output});
    for (const ColumnOption& c : ColumnOptions) {
      if (!entry.given(c.column)) continue;
      const std::string value =
          c.path ? Resolve(folder_, entry.field(c.column)) : entry.field(c.column);
      std::string error;
      if (!Parse({args_[0], input, "-o", output, c.option, value}, line, error)) {
        problem = ColumnName(c.column) + " \"" + entry.field(c.column) + "\": " + error;
        return false;
      }
      args.insert(args.end(), {c.option, value});
    }
    std::string error;
    if (!Parse(args, line, error)) {
      problem = error;
      return false;
    }
    // One progress bar per line would flood a job's log; the summary says how far it got.
    line.quiet = true;
    if (line.threads == 0) line.threads = TaskCores();
    return true;
  }

  static bool Parse(const std::vector<std::string>& args, RenderOptions& options,
                    std::string& error) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseRenderOptions(static_cast<int>(argv.size()), argv.data(), options, error) &&
           options.batch.manifest.empty();
  }

  // The checks that need the file system, in the order a user would fix them.
  bool CheckFiles(const ManifestEntry& entry, const RenderOptions& line, std::string& problem) {
    struct Named {
      const char* what;
      const std::string& path;
    };
    std::vector<Named> inputs = {{base::TrNoop("input"), line.input}};
    if (!line.location.empty()) inputs.push_back({base::TrNoop("location file"), line.location});
    if (!line.hrtf.empty()) inputs.push_back({base::TrNoop("HRTF set"), line.hrtf});
    for (const Named& n : inputs) {
      struct stat st {};
      if (::stat(n.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
          ::access(n.path.c_str(), R_OK) != 0) {
        problem = base::Fill(base::Tr("cannot open the {1} {2} (missing, not a file, or not readable)"),
                             {base::Tr(n.what), n.path});
        return false;
      }
    }
    inputs.push_back({base::TrNoop("manifest"), options_.batch.manifest});
    for (const Named& n : inputs) {
      if (base::IsSameFile(n.path, line.output)) {
        problem = base::Fill(base::Tr("the output {1} is the line's {2}"), {line.output, base::Tr(n.what)});
        return false;
      }
    }
    const std::string key = LexicalKey(line.output);
    // The first line that names an output keeps it.
    if (auto other = outputOf_.find(key); other != outputOf_.end() && other->second < entry.line) {
      problem = base::Fill(base::Tr("the output {1} is also the output of line {2}"),
                           {line.output, std::to_string(other->second)});
      return false;
    }
    if (auto other = inputOf_.find(key); other != inputOf_.end()) {
      problem = base::Fill(base::Tr("the output {1} is read by line {2}"),
                           {line.output, std::to_string(other->second)});
      return false;
    }
    std::error_code ec;
    if (fs::is_directory(line.output, ec)) {
      problem = base::Fill(base::Tr("the output {1} is a folder"), {line.output});
      return false;
    }
    // A library's outputs often mirror its folders: missing ones are made (not in a dry run).
    const fs::path dir = fs::path(line.output).parent_path();
    if (!options_.batch.dryRun && !dir.empty() && !fs::is_directory(dir, ec)) {
      fs::create_directories(dir, ec);
      if (!fs::is_directory(dir)) {
        problem = base::Fill(base::Tr("cannot make the output's folder {1}: {2}"), {dir.string(), ec.message()});
        return false;
      }
    }
    return true;
  }

  // The set a render with these options reads, in the order the render looks for it.
  static std::string HrtfFileOf(const RenderOptions& line) {
    if (!line.hrtf.empty()) return line.hrtf;
    std::vector<fs::path> candidates = {engine::BinaryHrtfPath};
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back(exe.parent_path() / "hrtf" / "head01.bir");
    for (const fs::path& p : candidates)
      if (fs::exists(p, ec)) return p.string();
    return {};
  }

  std::string DigestOf(const std::string& path) {
    if (auto known = digests_.find(path); known != digests_.end()) return known->second;
    std::string hex;
    if (!base::Sha256OfFile(path, hex)) hex = "unreadable";
    return digests_.emplace(path, hex).first->second;
  }

  // Everything of the record but the output, taken before the render: an input changed while
  // it renders leaves a record that no longer agrees, and the next run renders it again.
  bool RecordBefore(const ManifestEntry& entry, const RenderOptions& line,
                    base::RenderRecord& record, std::string& problem) {
    struct stat st {};
    if (::stat(line.input.c_str(), &st) != 0) {
      problem = "cannot open the input " + line.input;
      return false;
    }
    record.input.path = entry.field(ManifestColumn::Input);
    record.input.size = static_cast<uint64_t>(st.st_size);
    record.input.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (!line.location.empty()) {
      // The location file and the set are small: their content, not their dates, is recorded.
      record.location = base::RenderRecord::Source{
          entry.given(ManifestColumn::Location) ? entry.field(ManifestColumn::Location)
                                                : line.location,
          {}, {}, DigestOf(line.location)};
    }
    const std::string hrtf = HrtfFileOf(line);
    if (!hrtf.empty()) {
      record.hrtf = base::RenderRecord::Source{
          entry.given(ManifestColumn::Hrtf) ? entry.field(ManifestColumn::Hrtf)
                                            : (line.hrtf.empty() ? hrtf : line.hrtf),
          {}, {}, DigestOf(hrtf)};
    }
    for (size_t i = 1; i < args_.size(); ++i) {
      const std::string& a = args_[i];
      if (a == "--threads") {
        ++i;
        continue;
      }
      if (a != "--quiet" && a != "-q" && a != "--times") record.arguments.push_back(a);
    }
    for (const ColumnOption& c : ColumnOptions) {
      if (!entry.given(c.column)) continue;
      record.arguments.push_back(c.option);
      record.arguments.push_back(entry.field(c.column));
    }
    record.options = {
        {"min_distance", line.minDistance ? base::JsonNumber(*line.minDistance) : "null"},
        {"diffusion", std::to_string(engine::DiffusionAngleDeg[line.diffusionIndex])},
        {"separation", std::to_string(engine::SeparationAngleDeg[line.separationIndex])},
        {"volume_db", base::JsonNumber(line.volume / 10)},
        {"pan", base::JsonNumber(line.pan)},
    };
    return true;
  }

  static bool CompleteRecord(const std::string& output, base::RenderRecord& record) {
    struct stat st {};
    if (::stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    record.outputSize = static_cast<uint64_t>(st.st_size);
    return base::Sha256OfFile(output, record.outputSha256);
  }

  // The output is there, whole, and was made from these files with these options.
  static bool UpToDate(const std::string& output, base::RenderRecord record) {
    std::vector<uint8_t> onDisk;
    if (base::ReadWholeFile(base::RenderRecordPath(output), onDisk, 1 << 20) !=
        base::ReadResult::Ok)
      return false;
    if (!CompleteRecord(output, record)) return false;
    const std::string expected = base::RenderRecordText(record);
    return std::string(onDisk.begin(), onDisk.end()) == expected;
  }

  Outcome RunLine(const ManifestEntry& entry) {
    if (!entry.problem.empty()) return Fail(entry, entry.problem);
    RenderOptions line;
    std::string problem;
    if (!LineOptions(entry, line, problem) || !CheckFiles(entry, line, problem))
      return Fail(entry, problem);
    base::RenderRecord record;
    if (!RecordBefore(entry, line, record, problem)) return Fail(entry, problem);
    const bool quiet = options_.quiet;
    if (!options_.batch.force && UpToDate(line.output, record)) {
      if (!quiet)
        std::fprintf(stderr, "%s: line %d: %s is up to date\n", Tool, entry.line,
                     line.output.c_str());
      return Outcome::Skipped;
    }
    if (options_.batch.dryRun) {
      if (!quiet)
        std::fprintf(stderr, "%s: line %d: would render %s\n", Tool, entry.line,
                     line.output.c_str());
      return Outcome::Done;
    }

    StderrCapture capture;
    const int status = render_(line);
    const std::vector<std::string> said = capture.Finish();
    const std::string prefix = std::string(Tool) + ": ";
    for (const std::string& s : said) {
      const bool own = s.compare(0, prefix.size(), prefix) == 0;
      std::fprintf(stderr, base::Tr("%sline %d: %s\n"), prefix.c_str(), entry.line,
                   (own ? s.substr(prefix.size()) : s).c_str());
    }
    if (status == ExitInterrupted) return Outcome::Interrupted;
    if (status != ExitOk) {
      if (said.empty())
        Fail(entry, base::Fill(base::Tr("the render failed (exit status {1})"), {std::to_string(status)}));
      return Outcome::Failed;
    }
    if (!CompleteRecord(line.output, record))
      return Fail(entry, base::Fill(base::Tr("the output {1} cannot be read back"), {line.output}));
    const std::string text = base::RenderRecordText(record);
    const base::WriteResult written = base::WriteFileAtomically(
        base::RenderRecordPath(line.output),
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!written.ok())
      return Fail(entry, base::Fill(base::Tr("cannot write {1}: {2}"),
                                    {base::RenderRecordPath(line.output), written.Reason()}));
    if (!quiet)
      std::fprintf(stderr, base::Tr("%s: line %d: wrote %s\n"), Tool, entry.line, line.output.c_str());
    return Outcome::Done;
  }

  void PrintSummary(int task, int tasks, int lines, const Counts& counts) const {
    std::string who = tasks > 1 ? base::Fill(base::Tr("task {1} of {2}, "),
                                             {std::to_string(task), std::to_string(tasks)})
                                : std::string();
    if (options_.batch.dryRun)
      std::printf(base::Tr("%s: %s%d lines: %d to render, %d up to date, %d failed\n"), Tool, who.c_str(),
                  lines, counts.done, counts.skipped, counts.failed);
    else
      std::printf(base::Tr("%s: %s%d lines: %d done, %d skipped, %d failed\n"), Tool, who.c_str(), lines,
                  counts.done, counts.skipped, counts.failed);
    std::fflush(stdout);
  }

  const RenderOptions& options_;
  const RenderOne& render_;
  std::vector<std::string> args_;
  fs::path folder_;
  std::map<std::string, int> inputOf_, outputOf_;
  std::map<std::string, std::string> digests_;
};

bool EnvironmentNumber(const char* name, int64_t& value, int64_t minimum) {
  const char* text = std::getenv(name);
  return text && base::ParseInteger(text, value, minimum, 100000000);
}

}  // namespace

bool TaskFromEnvironment(int& task, int& tasks, std::string& error) {
  task = 0;
  tasks = 1;
  if (!std::getenv("SLURM_ARRAY_TASK_ID")) return true;
  int64_t id = 0, count = 0, first = 0, step = 1;
  if (!EnvironmentNumber("SLURM_ARRAY_TASK_ID", id, 0) ||
      !EnvironmentNumber("SLURM_ARRAY_TASK_COUNT", count, 1)) {
    error = base::Tr("SLURM_ARRAY_TASK_ID is set, but SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT "
                     "make no task number: give --task and --tasks");
    return false;
  }
  // An array need not start at 0 nor go in steps of 1 (--array=1-7:2): its tasks are counted.
  if (std::getenv("SLURM_ARRAY_TASK_MIN") && !EnvironmentNumber("SLURM_ARRAY_TASK_MIN", first, 0))
    first = -1;
  if (std::getenv("SLURM_ARRAY_TASK_STEP") && !EnvironmentNumber("SLURM_ARRAY_TASK_STEP", step, 1))
    step = 0;
  if (first < 0 || step < 1 || id < first || (id - first) % step != 0 ||
      (id - first) / step >= count) {
    error = base::Fill(base::Tr("the job array's task {1} is not one of an evenly spaced array of {2} "
                                "tasks: give --task and --tasks"),
                       {std::to_string(id), std::to_string(count)});
    return false;
  }
  task = static_cast<int>((id - first) / step);
  tasks = static_cast<int>(count);
  return true;
}

int TaskCores() {
  int64_t cpus = 0;
  if (EnvironmentNumber("SLURM_CPUS_PER_TASK", cpus, 1)) return static_cast<int>(std::min<int64_t>(cpus, 256));
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return std::min(CPU_COUNT(&set), 256);
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 256u));
}

int RunManifest(const RenderOptions& options, int argc, const char* const* argv,
                const RenderOne& render) {
  int task = 0, tasks = 1;
  if (options.batch.task) {
    task = *options.batch.task;
    tasks = *options.batch.tasks;
  } else if (std::string error; !TaskFromEnvironment(task, tasks, error)) {
    std::fprintf(stderr, "%s: %s\n", Tool, error.c_str());
    return ExitUsage;
  }
  ManifestRun run(options, argc, argv, render);
  return run.Run(task, tasks);
}

}  // namespace vesk::tools
