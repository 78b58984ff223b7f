// Recordings on disk: a WAV file that grows while the sound card's input arrives, and its final
// name, built from the UTC time at the stop and the run's recording counter.
//
// The file is written in the program's output format (PCM, 2 channels, 44,100 Hz, 16 bits)
// into a temporary file of the recording folder itself, so the final step is a rename within
// one folder that never copies. Its header sizes are brought up to date after every second of
// audio, after the samples before them have reached the disk: a crash or a power loss leaves
// a readable file holding all but the last second.
//
// Threads: a RecordingFile is used by one thread at a time (the recorder's writer thread while
// recording); the name procedures touch only their arguments and the file system.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vesk::audio {

constexpr int RecordingBytesPerSecond = 176400;
constexpr int RecordingHeaderBytes = 44;
// The RIFF size field is 32 bits: header (less its first 8 bytes) plus data must fit, in whole
// frames.
constexpr uint64_t MaxRecordingDataBytes = (0xFFFFFFFFull - 36) / 4 * 4;

// Results of the recording file and of PlaceRecording.
constexpr int RecordOk = 1;
constexpr int RecordFull = 2;         // the size limit was reached: what fitted was written
constexpr int RecordCreateFailed = -1;  // no temporary file could be made in the folder
constexpr int RecordIoFailed = -2;      // writing, flushing or renaming failed

class RecordingFile {
 public:
  RecordingFile() = default;
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Makes a new temporary file "tmpRec-XXXXXX.wav" in folder (UTF-8) with a header of an
  // empty recording. maxDataBytes: the data length at which Append reports RecordFull (tests
  // use small limits). RecordOk or RecordCreateFailed.
  int Create(const std::string& folder, uint64_t maxDataBytes = MaxRecordingDataBytes);

  // Appends interleaved frames (whole frames; a trailing partial frame is dropped). Returns
  // RecordOk, RecordFull once the limit is reached (the frames that fitted are written; later
  // calls write nothing), or RecordIoFailed (the file keeps what was written before).
  int Append(std::span<const uint8_t> bytes);

  // Final header sizes, flushed to disk, file closed. RecordOk or RecordIoFailed. The file
  // stays at TempPath() for PlaceRecording.
  int Finish();

  // Closes and removes the file: only for a recording that never started.
  void Discard();

  const std::string& TempPath() const { return path_; }
  uint64_t DataBytes() const { return dataBytes_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int UpdateHeader();

  int fd_ = -1;
  std::string path_;
  uint64_t dataBytes_ = 0;
  uint64_t headerBytes_ = 0;  // data length the header last stated
  uint64_t maxDataBytes_ = MaxRecordingDataBytes;
  bool full_ = false;
};

// The UTC time a recording stopped, to the minute.
struct RecordingTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
};

// The machine's clock, in UTC.
RecordingTime RecordingTimeNow();

// "Rec" year month day "_" hour minute "_" counter ".wav", every number in decimal without
// padding: 12 October 2011 09:05, counter 1 -> "Rec20111012_95_1.wav".
std::string RecordingName(const RecordingTime& time, int counter);

// folder joined with name by one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

// Moves the finished temporary file into folder under RecordingName(time, counter), never
// replacing a file: when that name is taken (another run in the same minute, or dates whose
// digits run together such as 11 January and 1 November), the first free name of
// "Rec..._<counter>-2.wav", "-3", ... is used. On RecordOk finalPath holds the new path; on
// RecordIoFailed the recording stays at tempPath.
int PlaceRecording(const std::string& tempPath, const std::string& folder,
                   const RecordingTime& time, int counter, std::string& finalPath);

}  // namespace vesk::audio
