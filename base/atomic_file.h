// Replacing a file so that a crash, a kill or a full disk never leaves a mix of old and new.
//
// The bytes go to a new temporary file beside the target (same folder, so the rename stays on
// one file system), created exclusively under a name no other writer uses; the file is synced,
// renamed over the target, and the folder is synced so the new name survives a power cut. Until
// the rename the target is untouched; after it the target holds the whole new content.
//
// Temporary names look like ".NAME.PID-N.vesk-tmp": hidden, never ending in an extension the
// program opens, and carrying the writer's process id, so a file left by a killed process is
// recognised as such (IsTemporaryName): every write removes those of dead processes in its
// folder before it starts, and those of its own target again once it has committed.
//
// Threads: any thread; an AtomicFile belongs to the thread that uses it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vesk::base {

// Which step of a write failed.
enum class WriteStep {
  None,    // nothing failed
  Create,  // no temporary file could be made beside the target (folder missing, no permission)
  Write,   // writing the bytes failed (disk full, file-size limit, I/O error)
  Sync,    // the data could not be flushed to disk
  Rename,  // the temporary file could not be moved over the target
};

struct WriteResult {
  WriteStep failed = WriteStep::None;
  int error = 0;  // errno of the failed step, 0 when there is none

  bool ok() const { return failed == WriteStep::None; }
  // One line for a message box, in the program's language: what failed, then the system's
  // reason. Empty when the write succeeded.
  std::string Reason() const;
};

// A file being written in place of `target`. Nothing under the target name changes before
// Commit succeeds; destroying an uncommitted AtomicFile removes its temporary file.
class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. False (see result()) when it cannot be made.
  bool Open();
  // Appends bytes. False once any write has failed; later calls do nothing.
  bool Write(const void* data, size_t bytes);
  bool Write(std::span<const uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
  // Overwrites bytes already written (a header whose sizes are known only at the end).
  bool WriteAt(uint64_t offset, const void* data, size_t bytes);
  // Syncs, renames over the target and syncs the folder. On failure the temporary file is
  // removed and the target is as it was.
  WriteResult Commit();
  // Drops the temporary file; the target stays as it was.
  void Abandon();

  const WriteResult& result() const { return result_; }
  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temp_; }
  uint64_t bytesWritten() const { return written_; }

 private:
  void Fail(WriteStep step, int error);
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  uint64_t written_ = 0;
  WriteResult result_;
};

// Replaces (or creates) `target` (UTF-8 path) with `bytes` in one step.
WriteResult WriteFileAtomically(const std::string& target, std::span<const uint8_t> bytes);

// A write past a file-size limit (ulimit -f) raises SIGXFSZ, whose default action kills the
// process and every unsaved edit with it. Once this has run, such a write fails with EFBIG
// instead and the writer reports it like a full disk. Every writer of the program's files calls
// it before its first write (the atomic writer does so itself).
void IgnoreFileSizeSignal();

// True for a file name (no folder) that only the atomic writer makes. Folder listings use it
// to skip temporary files of writes in progress or of killed writers.
bool IsTemporaryName(std::string_view name);

// Removes the temporary files beside `target` that were left by processes no longer running.
// Called after every successful commit; returns how many were removed.
int RemoveStaleTemporaries(const std::string& target);

// Removes every temporary file in `folder` ("" or "dir/"; "dir" works too) left by a process no
// longer running, whatever file it was for; a live writer's is kept. Called when a write
// opens; returns how many were removed.
int RemoveStaleTemporariesIn(const std::string& folder);

}  // namespace vesk::base
