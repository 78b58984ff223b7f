// Sound devices: the default output and input of the machine, opened in the program's one
// format (PCM, 2 channels, 44100 frames per second, 16-bit little-endian, left sample first,
// 4 bytes per frame), driven by buffers that the caller owns and queues. Every buffer that
// has been played (output) or filled (input), or that a reset returns, is handed back once,
// in queue order, through the notice function given at open.
//
// Thread contexts:
//  - GUI thread: every member function of OutputDevice and InputDevice. One device is used by
//    one thread only.
//  - Device callback (PortAudio's thread, or the pacing thread of the null device): copies
//    samples between the device and the front buffer of the queue and moves finished buffers
//    to the notice queue. It never allocates, never takes a lock, never touches the model or
//    the caller's headers other than their state and recorded length.
//  - Notifier thread (one per open device): takes finished buffers from the notice queue and
//    calls the notice function with each, in order. The notice function must only post the
//    header to the owning window (wxQueueEvent, CallAfter; see sound_events.h) and return.
//
// The queue and the notice queue are single-producer, single-consumer rings with atomic
// indices. An output reset is done by the callback itself at its next run (the GUI thread
// waits for it); an input reset and a close stop the callback first (the stop call returns
// only once the callback has finished), so the GUI thread may then take its side of the rings.
//
// When no device can be opened (no sound server, no card), the device falls back to a null
// device that consumes output and produces silent input at the real-time rate, so buffers come
// back and everything driven by them (cursor, gauges, streaming) runs as with a device.
#pragma once

#include <semaphore.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vesk::platform {

// --- The devices to use ------------------------------------------------------------------
// Which input and which output every device of the process opens: the system default, or one
// the user chose from ListSoundDevices. The machine's devices are the process's, as
// PortAudio's own list is, so the choice is one per process and every opener (playback, the
// equalizer preview, streaming, recording) follows it at its next open. A chosen device that
// is not there when a device opens (unplugged, its sound server sink unloaded) is replaced by
// the default for that open, and the fallback notice says so.
//
// Under PulseAudio, PortAudio's ALSA host shows only the "pulse" and "default" plugins; the
// list therefore also holds the sound server's own sinks (outputs) and sources (inputs, the
// sinks' monitors among them), each opened through the pulse plugin by its name.
//
// GUI thread only (the choice is kept under a lock so that a device opened elsewhere reads it
// whole).

enum class DeviceDirection { Input, Output };

struct SoundDeviceEntry {
  std::string id;           // what the settings keep: "<host API>:<name>"
  std::string hostApi;      // PortAudio's host API ("ALSA", ...), or "PulseAudio"
  std::string name;         // PortAudio's device name, or the sound server's
  std::string description;  // the sound server's description (empty for PortAudio's)
  bool isDefault = false;   // the system default of its direction
  std::string monitorOf;    // an input that records an output (a sink's monitor): its id
};

// The host API of the sound server's own sinks and sources.
inline constexpr const char* PulseHostApi = "PulseAudio";

// PortAudio's devices of a direction (those with two channels or more, by host API and name),
// then the sound server's. Empty without PortAudio.
std::vector<SoundDeviceEntry> ListSoundDevices(DeviceDirection direction);

// The choice: an entry's id, or empty for the system default.
void ChooseSoundDevice(DeviceDirection direction, const std::string& id);
std::string ChosenSoundDevice(DeviceDirection direction);

// Called (on the thread that opens the device) when the chosen device of a direction was not
// there and the default was opened instead; id is the device that is gone.
using DeviceFallbackNotice = std::function<void(DeviceDirection direction, const std::string& id)>;
void SetDeviceFallbackNotice(DeviceFallbackNotice notice);

// The entry of the device an open of the direction uses now: the chosen one, or the default's
// (with an empty id) when none is chosen or the chosen one is gone.
SoundDeviceEntry SoundDeviceInUse(DeviceDirection direction);

// True when the input in use records what the output in use plays (it is the monitor of the
// sink the output plays to), as far as the sound server tells; false when it cannot tell.
bool InputRecordsOutput();

constexpr int DeviceSampleRate = 44100;
constexpr int DeviceChannels = 2;
constexpr int DeviceBytesPerFrame = 4;
constexpr int DeviceBytesPerSecond = DeviceSampleRate * DeviceBytesPerFrame;

// Device state bits of a header.
constexpr uint32_t HeaderPrepared = 1;  // may be written or added
constexpr uint32_t HeaderQueued = 2;    // in the device's queue
constexpr uint32_t HeaderDone = 4;      // played, filled or returned by a reset

// A buffer header. The caller owns the header and its buffer and keeps both alive while the
// header is queued or its notice may still be pending (until Reset or Close has returned and
// the notices have been taken from the window's queue).
struct BufferHeader {
  uint8_t* data = nullptr;  // interleaved frames, bytes long
  uint32_t bytes = 0;       // a multiple of 4
  uint32_t flags = 0;       // the caller's flags and loop count: kept, not interpreted
  uint32_t loops = 0;
  uintptr_t user = 0;       // free for the caller
  // Device bookkeeping.
  uint32_t bytesRecorded = 0;      // input: bytes filled when the header came back
  std::atomic<uint32_t> state{0};  // Header* bits

  BufferHeader() = default;
  BufferHeader(const BufferHeader&) = delete;
  BufferHeader& operator=(const BufferHeader&) = delete;
};

// Called on the notifier thread with each finished header, in queue order.
using BufferNotice = std::function<void(BufferHeader* header)>;

enum class DeviceBackend {
  Default,  // the machine's default device, or the null device when it cannot be opened
  Null,     // always the null device
};

// Result codes of the device calls.
constexpr int DeviceOk = 1;
constexpr int DeviceRefused = 0;      // wrong state (not open, not prepared, queued, queue full)
constexpr int DeviceOpenFailed = -1;  // Open: not even the null device could start

// Most buffers one device holds at once (queued plus notices not yet delivered).
constexpr size_t DeviceQueueCapacity = 64;

namespace detail {

struct OpenTarget;  // where an open goes (sound_device.cpp)

// Single-producer, single-consumer ring of header pointers. head and tail count pushes and
// pops since creation; slot = count mod capacity.
class HeaderRing {
 public:
  bool Push(BufferHeader* h) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == DeviceQueueCapacity) return false;
    slots_[tail % DeviceQueueCapacity] = h;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }
  BufferHeader* Front() const {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return nullptr;
    return slots_[head % DeviceQueueCapacity];
  }
  void PopFront() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
  BufferHeader* Pop() {
    BufferHeader* h = Front();
    if (h) PopFront();
    return h;
  }

 private:
  std::array<BufferHeader*, DeviceQueueCapacity> slots_{};
  std::atomic<size_t> head_{0};
  std::atomic<size_t> tail_{0};
};

// What the output and input devices share: the queue, the notice queue, the notifier thread
// and the clock (PortAudio stream or null pacing thread).
class DeviceCore {
 public:
  explicit DeviceCore(bool input);
  ~DeviceCore();

  int Open(BufferNotice notice, DeviceBackend backend);
  int Close();
  bool IsOpen() const { return open_; }
  bool IsNull() const { return null_; }

  int Prepare(BufferHeader& h);
  int Unprepare(BufferHeader& h);
  int Queue(BufferHeader& h);
  // Returns every queued header, first the partly played or filled one (with what it holds
  // recorded, for input). restart (output): the clock keeps running; else it stops.
  int Reset(bool restart);
  int StartClock();
  int StopClock();
  void SetPaused(bool paused) { paused_.store(paused, std::memory_order_release); }

  // Device callback: moves frames between the device and the queue. out or in may be null
  // (the null device has no samples to move).
  void ProcessOutput(uint8_t* out, size_t bytes);
  void ProcessInput(const uint8_t* in, size_t bytes);

  uint64_t BytesMoved() const { return bytesMoved_.load(std::memory_order_acquire); }
  // Output: bytes of silence the device played, running and not paused, because its queue was
  // empty. Grows only while the writer is behind (or has nothing more to play).
  uint64_t BytesStarved() const { return bytesStarved_.load(std::memory_order_acquire); }
  // Input: bytes the device delivered while no buffer was queued, and so lost.
  uint64_t BytesDropped() const { return bytesDropped_.load(std::memory_order_acquire); }
  // Why the machine's device did not open (PortAudio's words), empty when it did.
  const std::string& OpenError() const { return openError_; }

 private:
  void Finish(BufferHeader* h);  // callback side: header to the notice queue
  void NotifierLoop();
  void NullClockLoop();
  int OpenPortAudio();
  int OpenStream(const OpenTarget& target);
  void ReturnQueued();

  const bool input_;
  bool open_ = false;
  bool null_ = false;
  bool running_ = false;
  BufferNotice notice_;
  HeaderRing queue_;
  HeaderRing finished_;
  size_t frontOffset_ = 0;  // callback side: bytes of the front header already moved
  std::atomic<size_t> inFlight_{0};
  std::atomic<bool> paused_{false};
  std::atomic<bool> notifierStop_{false};
  std::atomic<bool> nullStop_{false};
  std::atomic<uint64_t> bytesMoved_{0};
  std::atomic<uint64_t> bytesStarved_{0};
  std::atomic<uint64_t> bytesDropped_{0};
  std::atomic<uint32_t> callbacks_{0};
  std::atomic<bool> resetRequest_{false};  // output Reset waiting for the callback
  sem_t wake_{};
  std::thread notifier_;
  std::thread nullClock_;
  void* stream_ = nullptr;  // PaStream*
  std::string openError_;
};

}  // namespace detail

// Output, in calling order: Open, Prepare, Write (repeatedly), Pause/Restart, Reset,
// Unprepare, Close. Write queues a prepared header; queued buffers play in order without gaps
// while the queue is not empty (silence otherwise). Reset stops at once and returns every
// queued header, each with its notice, and leaves the device open and as paused or running as
// it was. Pause suspends output and keeps the queue; Restart resumes it.
class OutputDevice {
 public:
  OutputDevice() : core_(false) {}
  ~OutputDevice() { Close(); }
  OutputDevice(const OutputDevice&) = delete;
  OutputDevice& operator=(const OutputDevice&) = delete;

  int Open(BufferNotice done, DeviceBackend backend = DeviceBackend::Default) {
    return core_.Open(std::move(done), backend);
  }
  bool IsOpen() const { return core_.IsOpen(); }
  // True when the null device stands in for a real one.
  bool IsNull() const { return core_.IsNull(); }
  int Prepare(BufferHeader& h) { return core_.Prepare(h); }
  int Unprepare(BufferHeader& h) { return core_.Unprepare(h); }
  int Write(BufferHeader& h) { return core_.Queue(h); }
  int Reset() { return core_.Reset(true); }
  int Pause();
  int Restart();
  // Returns every queued header (with notices), delivers every pending notice, then closes.
  int Close() { return core_.Close(); }
  // Bytes taken from written buffers so far (tests and diagnostics).
  uint64_t BytesPlayed() const { return core_.BytesMoved(); }
  // Bytes of silence played because no buffer was queued (not counting a pause).
  uint64_t BytesStarved() const { return core_.BytesStarved(); }

 private:
  detail::DeviceCore core_;
};

// Input, in calling order: Open, Prepare, AddBuffer, Start, (a notice per filled header),
// Reset, Unprepare, Close. A header comes back when it is full (bytesRecorded = bytes) or
// when a reset returns it (bytesRecorded = what it holds). Reset also stops input; Start
// resumes it.
class InputDevice {
 public:
  InputDevice() : core_(true) {}
  ~InputDevice() { Close(); }
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  int Open(BufferNotice data, DeviceBackend backend = DeviceBackend::Default) {
    return core_.Open(std::move(data), backend);
  }
  bool IsOpen() const { return core_.IsOpen(); }
  bool IsNull() const { return core_.IsNull(); }
  int Prepare(BufferHeader& h) { return core_.Prepare(h); }
  int Unprepare(BufferHeader& h) { return core_.Unprepare(h); }
  int AddBuffer(BufferHeader& h) { return core_.Queue(h); }
  int Start() { return core_.StartClock(); }
  int Reset() { return core_.Reset(false); }
  int Close() { return core_.Close(); }
  uint64_t BytesRecorded() const { return core_.BytesMoved(); }
  // Bytes lost because no buffer was queued when they came (the owner late to add one).
  uint64_t BytesDropped() const { return core_.BytesDropped(); }
  // Why the machine's input did not open (then IsNull() is true), empty when it did.
  const std::string& OpenError() const { return core_.OpenError(); }

 private:
  detail::DeviceCore core_;
};

}  // namespace vesk::platform
