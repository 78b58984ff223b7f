// The recorder: the machine's default input written into a recording file as it arrives.
//
// Thread contexts:
//  - GUI thread: Start, Stop, Status, DataBytes. Start opens the input device, queues every
//    buffer on it and starts it; from then on the writer thread alone uses the device, until
//    Stop has joined it.
//  - Notifier thread (the input device's): hands each filled buffer to the writer through a
//    single-producer, single-consumer ring and wakes it. Nothing else.
//  - Writer thread: appends each filled buffer to the file and queues it on the device again;
//    at the stop it resets and closes the device, writes what the reset returned, and
//    finishes the file.
// The buffers are allocated once at construction, so memory stays the same however long a
// recording runs; three seconds of them let the writer wait for a slow disk without a gap.
#pragma once

#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/platform/sound_device.h"
#include "audio/recording.h"
#include "engine/levels.h"

namespace vesk::platform {

class InputRecorder {
 public:
  static constexpr int BufferCount = 64;  // the most a device queue holds
  static constexpr uint32_t BufferBytes = 8192;  // 2,048 frames, about 46 ms; 3 s in all
  static constexpr int FirstDataTimeoutMs = 3000;
  static_assert(BufferCount <= static_cast<int>(DeviceQueueCapacity));

  struct Result {
    int status = audio::RecordOk;  // RecordOk, RecordFull or RecordIoFailed
    std::string tempPath;          // the finished temporary file
    uint64_t dataBytes = 0;
  };

  // maxDataBytes: where the file stops growing (tests use small limits).
  explicit InputRecorder(uint64_t maxDataBytes = audio::MaxRecordingDataBytes);
  // A recording still running is stopped and its file finished (it stays at its temporary
  // name).
  ~InputRecorder();
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // 1 recording; -1 the input device did not open (only the null device would have: there is
  // no sound server or card) or sent nothing within FirstDataTimeoutMs, error says why; -2 no
  // file could be made in folder. Returns once the first samples have arrived.
  int Start(const std::string& folder, std::string& error);
  // Records tailMs more, stops and finishes the file. Only after a successful Start.
  Result Stop(int tailMs);
  bool Running() const { return writer_.joinable(); }
  // RecordOk while the writer writes; RecordFull or RecordIoFailed once it has stopped
  // writing by itself (the device keeps running until Stop).
  int Status() const { return status_.load(std::memory_order_acquire); }
  uint64_t DataBytes() const { return dataBytes_.load(std::memory_order_acquire); }
  // The input's highest peaks since the last call (the writer feeds them buffer by buffer).
  engine::StereoPeaks TakePeaks() { return levels_.Take(); }

 private:
  void WriterLoop();
  void Write(const BufferHeader& h);

  const uint64_t maxDataBytes_;
  InputDevice device_;
  std::array<BufferHeader, BufferCount> headers_;
  std::vector<uint8_t> memory_;
  detail::HeaderRing filled_;
  sem_t wake_{};
  std::thread writer_;
  std::atomic<bool> stop_{false};
  std::atomic<int> status_{audio::RecordOk};
  std::atomic<uint64_t> dataBytes_{0};
  engine::PeakHold levels_;
  int finishStatus_ = audio::RecordOk;
  audio::RecordingFile file_;
};

}  // namespace vesk::platform
