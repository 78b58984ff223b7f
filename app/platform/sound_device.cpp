#include "app/platform/sound_device.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(VESK_HAVE_ALSA)
#include <alsa/asoundlib.h>
#include <pa_linux_alsa.h>
#endif
#if defined(VESK_HAVE_PULSE)
#include <pulse/pulseaudio.h>
#endif
#if defined(VESK_HAVE_JACK)
#include <jack/jack.h>
#endif

namespace vesk::platform {
namespace detail {

// Where an open of a direction goes: PortAudio's device, or a sound server device through the
// pulse plugin (alsaName), and whether the chosen one was gone.
struct OpenTarget {
  PaDeviceIndex device = paNoDevice;
  std::string alsaName;
  std::string gone;  // the chosen id that is not there
};
OpenTarget ResolveDevice(DeviceDirection d);
void NoteFallback(DeviceDirection d, const std::string& gone);

namespace {

#if defined(VESK_HAVE_ALSA)
// ALSA reports every card and plugin it probes and fails to find; none of that is the user's
// business, and a machine without a card is an expected setting (the null device takes over).
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif
#if defined(VESK_HAVE_JACK)
void QuietJack(const char*) {}
#endif

// PortAudio is initialised once per process, on first use, and never terminated while the
// process runs: probing the host APIs takes a noticeable time, and devices come and go with
// the dialogs that use them.
bool InitPortAudio() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
#if defined(VESK_HAVE_ALSA)
    snd_lib_error_set_handler(QuietAlsa);
#endif
#if defined(VESK_HAVE_JACK)
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
#endif
    // A JACK server started on our behalf would take the sound card from the desktop.
    setenv("JACK_NO_START_SERVER", "1", 1);
    ok = Pa_Initialize() == paNoError;
  });
  return ok;
}

int OutputCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* user) {
  static_cast<DeviceCore*>(user)->ProcessOutput(static_cast<uint8_t*>(output),
                                                frames * DeviceBytesPerFrame);
  return paContinue;
}

int InputCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                  PaStreamCallbackFlags, void* user) {
  static_cast<DeviceCore*>(user)->ProcessInput(static_cast<const uint8_t*>(input),
                                               frames * DeviceBytesPerFrame);
  return paContinue;
}

// The null device moves this many frames per tick (about 5.8 ms).
constexpr size_t NullTickFrames = 256;

#if defined(VESK_HAVE_ALSA)
// PortAudio keeps the result of each failed step in one variable that all its threads share,
// so a stream failing to open while another device's callback runs can read that thread's
// success, go on, and end the process in one of PortAudio's assertions. An ALSA device is
// therefore opened alone first: one that cannot be opened (no sound server, a card gone)
// never reaches PortAudio. Empty when it opens (or is not ALSA's), else why not.
std::string AlsaOpenError(const std::string& alsaName, bool input) {
  snd_pcm_t* pcm = nullptr;
  const int err = snd_pcm_open(&pcm, alsaName.c_str(),
                               input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                               SND_PCM_NONBLOCK);
  if (err < 0) return snd_strerror(err);
  snd_pcm_close(pcm);
  return {};
}

std::string AlsaOpenError(const PaDeviceInfo& info, bool input) {
  const PaHostApiInfo* api = Pa_GetHostApiInfo(info.hostApi);
  if (!api || api->type != paALSA || !info.name) return {};
  // PortAudio names a card's device "card: device (hw:C,D)" and a plugin by its own name.
  std::string name = info.name;
  if (const size_t open = name.rfind("(hw:"); open != std::string::npos && name.back() == ')')
    name = name.substr(open + 1, name.size() - open - 2);
  return AlsaOpenError(name, input);
}
#endif

}  // namespace

DeviceCore::DeviceCore(bool input) : input_(input) { sem_init(&wake_, 0, 0); }

DeviceCore::~DeviceCore() {
  Close();
  sem_destroy(&wake_);
}

int DeviceCore::OpenPortAudio() {
  openError_.clear();
  if (!InitPortAudio()) {
    openError_ = "PortAudio could not be initialised";
    return DeviceOpenFailed;
  }
  const DeviceDirection direction = input_ ? DeviceDirection::Input : DeviceDirection::Output;
  OpenTarget target = ResolveDevice(direction);
  int r = OpenStream(target);
  if (r != DeviceOk && target.gone.empty() && !ChosenSoundDevice(direction).empty()) {
    // The chosen device is listed but will not open (a card gone since PortAudio looked).
    target = OpenTarget{};
    target.gone = ChosenSoundDevice(direction);
    target.device = input_ ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    r = OpenStream(target);
  }
  if (!target.gone.empty()) NoteFallback(direction, target.gone);
  return r;
}

int DeviceCore::OpenStream(const OpenTarget& target) {
  openError_.clear();
  PaStreamParameters params{};
  params.device = target.device;
  if (params.device == paNoDevice) {
    openError_ = Pa_GetErrorText(paDeviceUnavailable);
    return DeviceOpenFailed;
  }
  // A sound server device goes through the pulse plugin by name; its latency is the plugin's.
  const PaDeviceIndex described =
      target.alsaName.empty() ? target.device
                              : (input_ ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice());
  const PaDeviceInfo* info = described == paNoDevice ? nullptr : Pa_GetDeviceInfo(described);
  if (target.alsaName.empty() && !info) {
    openError_ = Pa_GetErrorText(paInvalidDevice);
    return DeviceOpenFailed;
  }
#if defined(VESK_HAVE_ALSA)
  PaAlsaStreamInfo alsa;
  if (!target.alsaName.empty()) {
    PaAlsa_InitializeStreamInfo(&alsa);
    alsa.deviceString = target.alsaName.c_str();
    params.hostApiSpecificStreamInfo = &alsa;
  }
  if (std::string why = target.alsaName.empty() ? AlsaOpenError(*info, input_)
                                                 : AlsaOpenError(target.alsaName, input_);
      !why.empty()) {
    openError_ = std::move(why);
    return DeviceOpenFailed;
  }
#endif
  params.channelCount = DeviceChannels;
  params.sampleFormat = paInt16;
  // The high default latency: the program keeps its own queue of buffers in flight, so the
  // device's latency only adds to it, and a short one risks underruns on a busy desktop.
  params.suggestedLatency = !info ? 0.1
                            : input_ ? info->defaultHighInputLatency
                                     : info->defaultHighOutputLatency;
  PaStream* stream = nullptr;
  const PaError err =
      Pa_OpenStream(&stream, input_ ? &params : nullptr, input_ ? nullptr : &params,
                    DeviceSampleRate, paFramesPerBufferUnspecified, paClipOff | paDitherOff,
                    input_ ? InputCallback : OutputCallback, this);
  if (err != paNoError || !stream) {
    openError_ = Pa_GetErrorText(err != paNoError ? err : paInternalError);
    if (err == paUnanticipatedHostError) {
      const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
      if (host && host->errorText && *host->errorText) openError_ += std::string(": ") + host->errorText;
    }
    return DeviceOpenFailed;
  }
  stream_ = stream;
  return DeviceOk;
}

int DeviceCore::Open(BufferNotice notice, DeviceBackend backend) {
  if (open_) return DeviceRefused;
  notice_ = std::move(notice);
  callbacks_.store(0);
  openError_.clear();
  null_ = backend == DeviceBackend::Null || OpenPortAudio() != DeviceOk;
  frontOffset_ = 0;
  paused_.store(false);
  notifierStop_.store(false);
  open_ = true;
  notifier_ = std::thread([this] { NotifierLoop(); });
  // Output runs from the start (silence until buffers are written); input waits for Start.
  if (!input_) {
    if (StartClock() != DeviceOk) {
      Close();
      return DeviceOpenFailed;
    }
    // The sound server drops what reaches a stream in its first moments; let a few callbacks
    // of silence pass so that the first buffer written is heard whole.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!null_ && callbacks_.load(std::memory_order_acquire) < 4 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return DeviceOk;
}

int DeviceCore::StartClock() {
  if (!open_) return DeviceRefused;
  if (running_) return DeviceOk;
  if (null_) {
    nullStop_.store(false);
    nullClock_ = std::thread([this] { NullClockLoop(); });
  } else if (const PaError err = Pa_StartStream(static_cast<PaStream*>(stream_)); err != paNoError) {
    // The device went away between open and start: go on without it.
    openError_ = Pa_GetErrorText(err);
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
    null_ = true;
    nullStop_.store(false);
    nullClock_ = std::thread([this] { NullClockLoop(); });
  }
  running_ = true;
  return DeviceOk;
}

int DeviceCore::StopClock() {
  if (!running_) return DeviceOk;
  if (null_) {
    nullStop_.store(true);
    if (nullClock_.joinable()) nullClock_.join();
  } else {
    // Abort returns once the callback has run for the last time.
    Pa_AbortStream(static_cast<PaStream*>(stream_));
  }
  running_ = false;
  return DeviceOk;
}

int DeviceCore::Prepare(BufferHeader& h) {
  if (!open_) return DeviceRefused;
  if (h.state.load() & HeaderQueued) return DeviceRefused;
  h.state.store(HeaderPrepared);
  return DeviceOk;
}

int DeviceCore::Unprepare(BufferHeader& h) {
  if (!open_) return DeviceRefused;
  if (h.state.load() & HeaderQueued) return DeviceRefused;
  h.state.store(h.state.load() & ~HeaderPrepared);
  return DeviceOk;
}

int DeviceCore::Queue(BufferHeader& h) {
  if (!open_) return DeviceRefused;
  const uint32_t state = h.state.load(std::memory_order_acquire);
  if (!(state & HeaderPrepared) || (state & HeaderQueued)) return DeviceRefused;
  if (inFlight_.load(std::memory_order_acquire) >= DeviceQueueCapacity) return DeviceRefused;
  inFlight_.fetch_add(1, std::memory_order_acq_rel);
  h.bytesRecorded = 0;
  h.state.store(HeaderPrepared | HeaderQueued, std::memory_order_release);
  queue_.Push(&h);
  return DeviceOk;
}

void DeviceCore::ReturnQueued() {
  // The clock is stopped: the GUI thread now plays the callback's part of both rings.
  bool first = true;
  while (BufferHeader* h = queue_.Pop()) {
    if (input_) h->bytesRecorded = first ? static_cast<uint32_t>(frontOffset_) : 0;
    first = false;
    Finish(h);
  }
  frontOffset_ = 0;
}

int DeviceCore::Reset(bool restart) {
  if (!open_) return DeviceRefused;
  if (restart && running_) {
    // Output: the callback itself returns the queue at its next run, so the stream keeps
    // running; restarting it would cost time, and the sound server drops the first moments
    // of a restarted stream.
    resetRequest_.store(true, std::memory_order_release);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (resetRequest_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (!resetRequest_.load(std::memory_order_acquire)) return DeviceOk;
    // The callback has stopped coming (a stalled device): stop it for good and do it here.
    // When PortAudio's stream has ended by itself (its device or sound server gone), starting
    // it again would wait forever for a callback thread that fails at once: the device goes on
    // as the null device instead.
    const bool gone = !null_ && Pa_IsStreamActive(static_cast<PaStream*>(stream_)) != 1;
    StopClock();
    resetRequest_.store(false, std::memory_order_relaxed);
    ReturnQueued();
    if (gone) {
      Pa_CloseStream(static_cast<PaStream*>(stream_));
      stream_ = nullptr;
      null_ = true;
      openError_ = "the device stopped";
    }
    return StartClock();
  }
  StopClock();
  ReturnQueued();
  return DeviceOk;
}

int DeviceCore::Close() {
  if (!open_) return DeviceRefused;
  StopClock();
  ReturnQueued();
  if (stream_) {
    Pa_CloseStream(static_cast<PaStream*>(stream_));
    stream_ = nullptr;
  }
  // Deliver every notice still pending, then end the notifier.
  notifierStop_.store(true, std::memory_order_release);
  sem_post(&wake_);
  if (notifier_.joinable()) notifier_.join();
  notice_ = nullptr;
  open_ = false;
  null_ = false;
  return DeviceOk;
}

void DeviceCore::Finish(BufferHeader* h) {
  h->state.store(HeaderPrepared | HeaderDone, std::memory_order_release);
  // Cannot fail: Queue admits no more headers than the ring holds until their notices are out.
  finished_.Push(h);
  sem_post(&wake_);
}

void DeviceCore::ProcessOutput(uint8_t* out, size_t bytes) {
  callbacks_.fetch_add(1, std::memory_order_release);
  if (resetRequest_.load(std::memory_order_acquire)) {
    // The GUI thread waits in Reset: hand back every queued buffer, in order.
    while (BufferHeader* h = queue_.Front()) {
      queue_.PopFront();
      Finish(h);
    }
    frontOffset_ = 0;
    resetRequest_.store(false, std::memory_order_release);
  }
  if (paused_.load(std::memory_order_acquire)) {
    if (out) std::memset(out, 0, bytes);
    return;
  }
  size_t done = 0;
  while (done < bytes) {
    BufferHeader* h = queue_.Front();
    if (!h) {
      // Queue ran dry: silence until the next write.
      if (out) std::memset(out + done, 0, bytes - done);
      bytesStarved_.fetch_add(bytes - done, std::memory_order_release);
      break;
    }
    const size_t n = std::min<size_t>(h->bytes - std::min<size_t>(frontOffset_, h->bytes), bytes - done);
    if (out && n) std::memcpy(out + done, h->data + frontOffset_, n);
    frontOffset_ += n;
    done += n;
    bytesMoved_.fetch_add(n, std::memory_order_release);
    if (frontOffset_ >= h->bytes) {
      queue_.PopFront();
      frontOffset_ = 0;
      Finish(h);
    }
  }
}

void DeviceCore::ProcessInput(const uint8_t* in, size_t bytes) {
  size_t done = 0;
  while (done < bytes) {
    BufferHeader* h = queue_.Front();
    if (!h) {
      // No buffer to fill: the input is dropped.
      bytesDropped_.fetch_add(bytes - done, std::memory_order_release);
      break;
    }
    const size_t n = std::min<size_t>(h->bytes - std::min<size_t>(frontOffset_, h->bytes), bytes - done);
    if (n) {
      if (in) std::memcpy(h->data + frontOffset_, in + done, n);
      else std::memset(h->data + frontOffset_, 0, n);
    }
    frontOffset_ += n;
    done += n;
    bytesMoved_.fetch_add(n, std::memory_order_release);
    if (frontOffset_ >= h->bytes) {
      h->bytesRecorded = h->bytes;
      queue_.PopFront();
      frontOffset_ = 0;
      Finish(h);
    }
  }
}

void DeviceCore::NotifierLoop() {
  for (;;) {
    while (sem_wait(&wake_) != 0) {
    }
    while (BufferHeader* h = finished_.Pop()) {
      if (notice_) notice_(h);
      inFlight_.fetch_sub(1, std::memory_order_acq_rel);
    }
    if (notifierStop_.load(std::memory_order_acquire)) {
      // Close has returned every header before asking us to stop; take what is left.
      while (BufferHeader* h = finished_.Pop()) {
        if (notice_) notice_(h);
        inFlight_.fetch_sub(1, std::memory_order_acq_rel);
      }
      return;
    }
  }
}

void DeviceCore::NullClockLoop() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  uint64_t framesDone = 0;
  const auto tick = std::chrono::microseconds(NullTickFrames * 1000000 / DeviceSampleRate);
  while (!nullStop_.load(std::memory_order_acquire)) {
    // Move as many frames as real time has made due, so sleeping late does not slow the clock.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const uint64_t due = static_cast<uint64_t>(elapsed * DeviceSampleRate);
    while (framesDone + NullTickFrames <= due) {
      if (input_) ProcessInput(nullptr, NullTickFrames * DeviceBytesPerFrame);
      else ProcessOutput(nullptr, NullTickFrames * DeviceBytesPerFrame);
      framesDone += NullTickFrames;
    }
    std::this_thread::sleep_for(tick);
  }
}

}  // namespace detail

// --- The devices to use ------------------------------------------------------------------

namespace {

struct Choice {
  std::mutex lock;
  std::string chosen[2];  // by DeviceDirection
  DeviceFallbackNotice notice;
};

Choice& TheChoice() {
  static Choice choice;
  return choice;
}

size_t Slot(DeviceDirection d) { return d == DeviceDirection::Input ? 0 : 1; }

// The sound server's view of its devices, asked anew each time (sinks come and go).
struct PulseDevice {
  std::string name, description, monitorOf;  // monitorOf: a source's sink
};
struct PulseListing {
  bool ok = false;
  std::string defaultSink, defaultSource;  // of this process (PULSE_SINK, PULSE_SOURCE first)
  std::vector<PulseDevice> sinks, sources;
};

#if defined(VESK_HAVE_PULSE)
struct PulseQuery {
  PulseListing* out;
  int pending = 0;
};

PulseListing ListPulse() {
  PulseListing listing;
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return listing;
  pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Vesk device list");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  const auto runUntil = [&](auto done) {
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (pa_mainloop_prepare(loop, 20000) < 0 || pa_mainloop_poll(loop) < 0 ||
          pa_mainloop_dispatch(loop) < 0)
        return false;
    }
    return true;
  };
  if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
      runUntil([&] {
        const pa_context_state_t s = pa_context_get_state(context);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
      }) &&
      pa_context_get_state(context) == PA_CONTEXT_READY) {
    PulseQuery query{&listing, 3};
    pa_operation* ops[3] = {
        pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* user) {
              auto* q = static_cast<PulseQuery*>(user);
              if (info) {
                if (info->default_sink_name) q->out->defaultSink = info->default_sink_name;
                if (info->default_source_name) q->out->defaultSource = info->default_source_name;
              }
              --q->pending;
            },
            &query),
        pa_context_get_sink_info_list(
            context,
            [](pa_context*, const pa_sink_info* info, int eol, void* user) {
              auto* q = static_cast<PulseQuery*>(user);
              if (eol) {
                --q->pending;
              } else if (info && info->name) {
                q->out->sinks.push_back({info->name, info->description ? info->description : "", {}});
              }
            },
            &query),
        pa_context_get_source_info_list(
            context,
            [](pa_context*, const pa_source_info* info, int eol, void* user) {
              auto* q = static_cast<PulseQuery*>(user);
              if (eol) {
                --q->pending;
              } else if (info && info->name) {
                q->out->sources.push_back({info->name, info->description ? info->description : "",
                                           info->monitor_of_sink_name ? info->monitor_of_sink_name : ""});
              }
            },
            &query),
    };
    listing.ok = runUntil([&] { return query.pending <= 0; });
    for (pa_operation* op : ops) {
      if (!op) continue;
      if (!listing.ok) pa_operation_cancel(op);
      pa_operation_unref(op);
    }
    // The streams of this process go where libpulse sends them: its environment first.
    if (const char* sink = std::getenv("PULSE_SINK"); sink && *sink) listing.defaultSink = sink;
    if (const char* source = std::getenv("PULSE_SOURCE"); source && *source)
      listing.defaultSource = source;
  }
  if (context) {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_mainloop_free(loop);
  return listing;
}
#else
PulseListing ListPulse() { return {}; }
#endif

const std::vector<PulseDevice>& PulseSide(const PulseListing& l, DeviceDirection d) {
  return d == DeviceDirection::Input ? l.sources : l.sinks;
}

const PulseDevice* FindPulse(const PulseListing& l, DeviceDirection d, const std::string& name) {
  for (const PulseDevice& p : PulseSide(l, d))
    if (p.name == name) return &p;
  return nullptr;
}

std::string PulseId(const std::string& name) { return std::string(PulseHostApi) + ":" + name; }

bool ReachesPulse(const std::string& id) {
  return id.rfind(std::string(PulseHostApi) + ":", 0) == 0;
}

std::string PulseNameOf(const std::string& id) {
  return id.substr(std::string(PulseHostApi).size() + 1);
}

SoundDeviceEntry PulseEntry(const PulseListing& l, DeviceDirection d, const PulseDevice& p) {
  SoundDeviceEntry e;
  e.id = PulseId(p.name);
  e.hostApi = PulseHostApi;
  e.name = p.name;
  e.description = p.description;
  e.isDefault = p.name == (d == DeviceDirection::Input ? l.defaultSource : l.defaultSink);
  if (!p.monitorOf.empty()) e.monitorOf = PulseId(p.monitorOf);
  return e;
}

int Channels(const PaDeviceInfo& info, DeviceDirection d) {
  return d == DeviceDirection::Input ? info.maxInputChannels : info.maxOutputChannels;
}

std::vector<SoundDeviceEntry> PortAudioEntries(DeviceDirection d) {
  std::vector<SoundDeviceEntry> entries;
  if (!detail::InitPortAudio()) return entries;
  const PaDeviceIndex def = d == DeviceDirection::Input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (!info || !info->name || Channels(*info, d) < DeviceChannels) continue;
    const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
    SoundDeviceEntry e;
    e.hostApi = api && api->name ? api->name : "?";
    e.name = info->name;
    e.id = e.hostApi + ":" + e.name;
    e.isDefault = i == def;
    entries.push_back(std::move(e));
  }
  return entries;
}

// Whether a PortAudio device of this id plays to or records from the sound server's default
// (the pulse plugin, or ALSA's default while the server runs).
bool PortAudioReachesPulseDefault(const std::string& id) {
  return id.empty() || id == "ALSA:pulse" || id == "ALSA:default";
}

}  // namespace

std::vector<SoundDeviceEntry> ListSoundDevices(DeviceDirection direction) {
  std::vector<SoundDeviceEntry> entries = PortAudioEntries(direction);
  bool pulsePlugin = false;
  for (const SoundDeviceEntry& e : entries) pulsePlugin = pulsePlugin || e.id == "ALSA:pulse";
  if (pulsePlugin) {
    const PulseListing pulse = ListPulse();
    for (const PulseDevice& p : PulseSide(pulse, direction))
      entries.push_back(PulseEntry(pulse, direction, p));
  }
  return entries;
}

void ChooseSoundDevice(DeviceDirection direction, const std::string& id) {
  Choice& c = TheChoice();
  std::lock_guard<std::mutex> hold(c.lock);
  c.chosen[Slot(direction)] = id;
}

std::string ChosenSoundDevice(DeviceDirection direction) {
  Choice& c = TheChoice();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.chosen[Slot(direction)];
}

void SetDeviceFallbackNotice(DeviceFallbackNotice notice) {
  Choice& c = TheChoice();
  std::lock_guard<std::mutex> hold(c.lock);
  c.notice = std::move(notice);
}

namespace detail {


OpenTarget ResolveDevice(DeviceDirection d) {
  OpenTarget t;
  const std::string chosen = ChosenSoundDevice(d);
  const PaDeviceIndex def = d == DeviceDirection::Input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
  t.device = def;
  if (chosen.empty()) return t;
  if (ReachesPulse(chosen)) {
#if defined(VESK_HAVE_ALSA)
    const PulseListing pulse = ListPulse();
    if (Pa_HostApiTypeIdToHostApiIndex(paALSA) >= 0 && FindPulse(pulse, d, PulseNameOf(chosen))) {
      t.device = paUseHostApiSpecificDeviceSpecification;
      t.alsaName = "pulse:DEVICE=" + PulseNameOf(chosen);
      return t;
    }
#endif
    t.gone = chosen;
    return t;
  }
  for (const SoundDeviceEntry& e : PortAudioEntries(d)) {
    if (e.id != chosen) continue;
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      const PaHostApiInfo* api = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
      if (info && info->name && api && api->name && e.name == info->name && e.hostApi == api->name) {
        t.device = i;
        return t;
      }
    }
  }
  t.gone = chosen;
  return t;
}

void NoteFallback(DeviceDirection d, const std::string& gone) {
  DeviceFallbackNotice notice;
  {
    Choice& c = TheChoice();
    std::lock_guard<std::mutex> hold(c.lock);
    notice = c.notice;
  }
  if (notice) notice(d, gone);
}

}  // namespace detail

SoundDeviceEntry SoundDeviceInUse(DeviceDirection direction) {
  const std::string chosen = ChosenSoundDevice(direction);
  const std::vector<SoundDeviceEntry> all = ListSoundDevices(direction);
  if (!chosen.empty())
    for (const SoundDeviceEntry& e : all)
      if (e.id == chosen) return e;
  // The default: the sound server's default device when PortAudio's default reaches it.
  SoundDeviceEntry def;
  for (const SoundDeviceEntry& e : all)
    if (e.isDefault && e.hostApi != PulseHostApi) def = e;
  const bool pulseDefault = def.id.empty() || PortAudioReachesPulseDefault(def.id);
  for (const SoundDeviceEntry& e : all)
    if (pulseDefault && e.isDefault && e.hostApi == PulseHostApi) def = e;
  def.id.clear();
  return def;
}

bool InputRecordsOutput() {
  const std::string in = ChosenSoundDevice(DeviceDirection::Input);
  const std::string out = ChosenSoundDevice(DeviceDirection::Output);
  if (!(ReachesPulse(in) || PortAudioReachesPulseDefault(in)) ||
      !(ReachesPulse(out) || PortAudioReachesPulseDefault(out)))
    return false;
  const PulseListing pulse = ListPulse();
  if (!pulse.ok) return false;
  // A chosen device that is gone is replaced by the default at the open.
  const auto name = [&](const std::string& id, DeviceDirection d, const std::string& def) {
    if (ReachesPulse(id) && FindPulse(pulse, d, PulseNameOf(id))) return PulseNameOf(id);
    return def;
  };
  const PulseDevice* source =
      FindPulse(pulse, DeviceDirection::Input, name(in, DeviceDirection::Input, pulse.defaultSource));
  return source && !source->monitorOf.empty() &&
         source->monitorOf == name(out, DeviceDirection::Output, pulse.defaultSink);
}

int OutputDevice::Pause() {
  if (!core_.IsOpen()) return DeviceRefused;
  core_.SetPaused(true);
  return DeviceOk;
}

int OutputDevice::Restart() {
  if (!core_.IsOpen()) return DeviceRefused;
  core_.SetPaused(false);
  return DeviceOk;
}

}  // namespace vesk::platform
