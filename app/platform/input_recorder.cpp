#include "app/platform/input_recorder.h"

#include <cerrno>
#include <chrono>
#include <span>

namespace vesk::platform {

InputRecorder::InputRecorder(uint64_t maxDataBytes)
    : maxDataBytes_(maxDataBytes), memory_(static_cast<size_t>(BufferCount) * BufferBytes) {
  sem_init(&wake_, 0, 0);
  for (size_t i = 0; i < headers_.size(); ++i) {
    headers_[i].data = memory_.data() + i * BufferBytes;
    headers_[i].bytes = BufferBytes;
    headers_[i].user = i;
  }
}

InputRecorder::~InputRecorder() {
  if (Running()) Stop(0);
  sem_destroy(&wake_);
}

int InputRecorder::Start(const std::string& folder, std::string& error) {
  levels_.Clear();
  if (Running()) return -1;
  if (file_.Create(folder, maxDataBytes_) != audio::RecordOk) return -2;
  while (filled_.Pop()) {
  }
  const int opened = device_.Open([this](BufferHeader* h) {
    filled_.Push(h);
    sem_post(&wake_);
  });
  // The null device would record silence and call it a recording.
  auto refuse = [&](const char* fallback) {
    error = device_.OpenError();
    if (error.empty()) error = fallback;
    device_.Close();
    while (filled_.Pop()) {
    }
    file_.Discard();
    return -1;
  };
  if (opened != DeviceOk || device_.IsNull()) return refuse("no input device");
  for (BufferHeader& h : headers_) {
    device_.Prepare(h);
    device_.AddBuffer(h);
  }
  if (device_.Start() != DeviceOk || device_.IsNull()) return refuse("no input device");
  // A sound server can take a second to deliver the first samples of a new stream: the
  // recording (and its clock) begins when they come. What arrives meanwhile waits in the
  // ring for the writer.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(FirstDataTimeoutMs);
  while (device_.BytesRecorded() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (device_.BytesRecorded() == 0) return refuse("the input device sends no sound");
  stop_.store(false, std::memory_order_release);
  status_.store(audio::RecordOk, std::memory_order_release);
  dataBytes_.store(0, std::memory_order_release);
  writer_ = std::thread([this] { WriterLoop(); });
  return 1;
}

InputRecorder::Result InputRecorder::Stop(int tailMs) {
  Result r;
  if (!Running()) return r;
  if (tailMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(tailMs));
  stop_.store(true, std::memory_order_release);
  sem_post(&wake_);
  writer_.join();
  r.tempPath = file_.TempPath();
  r.dataBytes = DataBytes();
  r.status = Status();
  if (finishStatus_ != audio::RecordOk) r.status = audio::RecordIoFailed;
  return r;
}

void InputRecorder::Write(const BufferHeader& h) {
  levels_.Feed(engine::BlockPeaks(reinterpret_cast<const int16_t*>(h.data),
                                  h.bytesRecorded / DeviceBytesPerFrame));
  if (status_.load(std::memory_order_relaxed) != audio::RecordOk) return;
  const int r = file_.Append(std::span<const uint8_t>(h.data, h.bytesRecorded));
  dataBytes_.store(file_.DataBytes(), std::memory_order_release);
  if (r != audio::RecordOk) status_.store(r, std::memory_order_release);
}

void InputRecorder::WriterLoop() {
  for (;;) {
    while (sem_wait(&wake_) != 0 && errno == EINTR) {
    }
    const bool stopping = stop_.load(std::memory_order_acquire);
    while (BufferHeader* h = filled_.Pop()) {
      Write(*h);
      if (!stopping) device_.AddBuffer(*h);
    }
    if (stopping) break;
  }
  // The reset hands back the partly filled buffer with what it holds; closing delivers every
  // notice still pending, so the ring then holds the last of the recording, in order.
  device_.Reset();
  device_.Close();
  while (BufferHeader* h = filled_.Pop()) Write(*h);
  finishStatus_ = file_.Finish();
}

}  // namespace vesk::platform
