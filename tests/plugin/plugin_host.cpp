/*
 * Drives one LV2 plugin through lilv the way a session host would, with fixed port buffers that
 * stay connected for the life of the instance. A block is copied in, queued atoms are forged into
 * the control port, the plugin runs, its notifications are read, finished worker replies are
 * handed over, and the output is copied out. Work the plugin schedules crosses to a second thread
 * through two queues under one mutex, and comes back only when the calling thread delivers it.
 * Control values live in one array that the ports, the setters and the state callbacks share.
 */
#include "tests/plugin/plugin_host.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vesk::plugintest {

// Each thread has its own copy, so code on the worker thread reads false even while the plugin is
// inside run().
thread_local bool InAudioCall = false;

namespace {

constexpr size_t AtomCapacity = 16384;

// Raw bytes: an opaque worker request or reply, or a complete atom with its header.
struct Message {
  std::vector<uint8_t> bytes;
};

}  // namespace

// The feature structs and the connected ports hold pointers into this object, so it must stay at
// one address for as long as the instance lives.
struct PluginHost::Impl {
  // URID mapping, shared by the plugin, lilv and the worker thread.
  std::mutex uridMutex;
  std::map<std::string, LV2_URID> uris;
  // A URID is an index into this list, and uris is the reverse lookup, so both must grow together.
  // Slot 0 is taken from the start because LV2 reserves URID 0: the first URI mapped gets 1, the
  // second 2.
  std::vector<std::string> names{""};
  LV2_URID_Map map{this, &Impl::MapUri};
  LV2_URID_Unmap unmap{this, &Impl::UnmapUri};

  LV2_Log_Log log{this, &Impl::Printf, &Impl::VPrintf};
  mutable std::mutex logMutex;
  std::vector<std::string> logLines;

  LV2_Worker_Schedule schedule{this, &Impl::ScheduleWork};
  // Guards requests, replies, working and stopping.
  std::mutex workMutex;
  std::condition_variable workChanged;
  std::deque<Message> requests, replies;
  // Requests taken off the queue whose work() call has not returned yet. Without it, an empty
  // queue would look idle while a job is still running.
  int working = 0;
  bool stopping = false;
  std::thread worker;
  const LV2_Worker_Interface* workerInterface = nullptr;

  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
  LV2_Feature logFeature{LV2_LOG__log, &log};
  LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
  // LV2 expects the feature list to end with a null pointer. The same list serves instantiation,
  // saving and restoring.
  const LV2_Feature* features[5] = {&mapFeature, &unmapFeature, &logFeature, &scheduleFeature,
                                    nullptr};

  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;
  LilvInstance* instance = nullptr;

  // Sized once, before the ports are connected: the plugin keeps pointers to the elements, so
  // resizing it later would leave them dangling.
  std::vector<float> controls;         // by port index
  std::map<std::string, uint32_t> symbols;
  std::vector<float> buffers[4];       // in left, in right, out left, out right
  // Atoms must start on a 64-bit boundary, hence the alignment of both port buffers.
  alignas(8) uint8_t controlIn[AtomCapacity] = {};
  alignas(8) uint8_t notifyOut[AtomCapacity] = {};
  std::vector<Message> outgoing;       // atoms for the next run's control port
  std::string notified;
  uint32_t controlPort = UINT32_MAX, notifyPort = UINT32_MAX;

  LV2_URID Urid(const char* uri) { return MapUri(this, uri); }

  static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri) {
    auto* self = static_cast<Impl*>(handle);
    std::lock_guard lock(self->uridMutex);
    // An URI already present keeps its old number and the proposed one is dropped, so mapping is
    // stable: repeating the first URI still returns 1.
    auto [it, added] = self->uris.emplace(uri, static_cast<LV2_URID>(self->names.size()));
    if (added) self->names.push_back(uri);
    return it->second;
  }
  static const char* UnmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    auto* self = static_cast<Impl*>(handle);
    std::lock_guard lock(self->uridMutex);
    return urid < self->names.size() ? self->names[urid].c_str() : nullptr;
  }
  static int VPrintf(LV2_Log_Handle handle, LV2_URID, const char* fmt, va_list ap) {
    auto* self = static_cast<Impl*>(handle);
    char text[2048];
    // Text beyond 2047 characters is cut, while the returned count is the full formatted length,
    // as with printf.
    const int n = std::vsnprintf(text, sizeof text, fmt, ap);
    std::lock_guard lock(self->logMutex);
    self->logLines.emplace_back(InAudioCall ? std::string("[audio thread] ") + text : text);
    return n;
  }
  static int Printf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = VPrintf(handle, type, fmt, ap);
    va_end(ap);
    return n;
  }
  static LV2_Worker_Status ScheduleWork(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                        const void* data) {
    auto* self = static_cast<Impl*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The host's own queue allocates: not the plugin's doing.
    const bool audio = InAudioCall;
    InAudioCall = false;
    {
      std::lock_guard lock(self->workMutex);
      self->requests.push_back({std::vector<uint8_t>(bytes, bytes + size)});
    }
    // The worker and WaitForWorker sleep on the same condition, so waking just one of them could
    // pick the wrong sleeper.
    self->workChanged.notify_all();
    // Puts back the saved value instead of true, since work may also be scheduled outside the
    // audio calls, for example during a state restore.
    InAudioCall = audio;
    return LV2_WORKER_SUCCESS;
  }
  static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, uint32_t size,
                                   const void* data) {
    auto* self = static_cast<Impl*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::lock_guard lock(self->workMutex);
    self->replies.push_back({std::vector<uint8_t>(bytes, bytes + size)});
    return LV2_WORKER_SUCCESS;
  }

  void WorkerLoop() {
    std::unique_lock lock(workMutex);
    for (;;) {
      workChanged.wait(lock, [&] { return stopping || !requests.empty(); });
      // Checked before the queue, so requests still pending at shutdown are dropped; the
      // destructor waits for the worker first.
      if (stopping) return;
      Message m = std::move(requests.front());
      requests.pop_front();
      ++working;
      // work() runs unlocked because Respond takes the same mutex and would otherwise deadlock. It
      // also lets run() schedule more work without waiting for this job.
      lock.unlock();
      workerInterface->work(lilv_instance_get_handle(instance), &Impl::Respond, this,
                            static_cast<uint32_t>(m.bytes.size()), m.bytes.data());
      lock.lock();
      // Replies sent from inside work() are already queued here, so whoever sees working at 0 also
      // sees them.
      --working;
      workChanged.notify_all();
    }
  }

  // Hands the finished replies to the plugin, on the thread that runs it.
  void DeliverReplies() {
    for (;;) {
      Message m;
      {
        // The lock covers just the removal of one reply: work_response() may schedule new work,
        // which locks this mutex again.
        std::lock_guard lock(workMutex);
        if (replies.empty()) return;
        m = std::move(replies.front());
        replies.pop_front();
      }
      InAudioCall = true;
      workerInterface->work_response(lilv_instance_get_handle(instance),
                                     static_cast<uint32_t>(m.bytes.size()), m.bytes.data());
      InAudioCall = false;
    }
  }

  // Rebuilds both atom ports before a run. The input sequence is written even when nothing is
  // queued, since the previous block's events would otherwise be delivered again.
  void PrepareAtomPorts() {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map);
    lv2_atom_forge_set_buffer(&forge, controlIn, sizeof controlIn);
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_sequence_head(&forge, &frame, 0);
    for (const Message& m : outgoing) {
      // Every queued message is stamped frame 0, so the plugin sees them at the start of the
      // block, in the order they were sent.
      lv2_atom_forge_frame_time(&forge, 0);
      lv2_atom_forge_write(&forge, m.bytes.data(), static_cast<uint32_t>(m.bytes.size()));
    }
    lv2_atom_forge_pop(&forge, &frame);
    outgoing.clear();
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyOut);
    // For an output atom port the host states the room for the body: 16384 bytes less the 8-byte
    // header, 16376. The plugin overwrites this header with its own, so it must be set again for
    // each run.
    notify->atom.size = sizeof notifyOut - sizeof(LV2_Atom);
    notify->atom.type = Urid(LV2_ATOM__Chunk);
  }

  void ReadNotifications() {
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(notifyOut);
    // The type is still Chunk if the plugin wrote no sequence in this block.
    if (seq->atom.type != Urid(LV2_ATOM__Sequence)) return;
    LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
      if (ev->body.type != Urid(LV2_ATOM__Object)) continue;
      const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
      if (obj->body.otype != Urid(LV2_PATCH__Set)) continue;
      const LV2_Atom* property = nullptr;
      const LV2_Atom* value = nullptr;
      lv2_atom_object_get(obj, Urid(LV2_PATCH__property), &property, Urid(LV2_PATCH__value),
                          &value, 0);
      // Each match overwrites the last, so the latest path wins. The property only has to be
      // present; its URID is not compared.
      if (property && value && value->type == Urid(LV2_ATOM__Path))
        notified.assign(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
    }
  }

  // patch:Set or patch:Get as an atom.
  Message PatchMessage(const char* otype, const std::string* path) {
    std::vector<uint8_t> buffer(AtomCapacity);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map);
    lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&forge, &frame, 0, Urid(otype));
    // Without a path, as for patch:Get, the object carries nothing but its type.
    if (path) {
      lv2_atom_forge_key(&forge, Urid(LV2_PATCH__property));
      lv2_atom_forge_urid(&forge, Urid("urn:vesk:binaural#hrtf"));
      lv2_atom_forge_key(&forge, Urid(LV2_PATCH__value));
      lv2_atom_forge_path(&forge, path->c_str(), static_cast<uint32_t>(path->size()));
    }
    lv2_atom_forge_pop(&forge, &frame);
    const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer.data());
    // The atom's size leaves out its own header, so that is added before trimming the scratch
    // buffer. A patch:Get has an 8-byte body and becomes a 16-byte message.
    buffer.resize(sizeof(LV2_Atom) + atom->size);
    return {buffer};
  }

  // Called by lilv while saving, to fetch a port's value by symbol; null means the symbol is
  // unknown.
  static const void* GetPortValue(const char* symbol, void* user, uint32_t* size,
                                  uint32_t* type) {
    auto* self = static_cast<Impl*>(user);
    auto it = self->symbols.find(symbol);
    if (it == self->symbols.end()) return nullptr;
    *size = sizeof(float);
    *type = self->Urid(LV2_ATOM__Float);
    return &self->controls[it->second];
  }
  static void SetPortValue(const char* symbol, void* user, const void* value, uint32_t size,
                           uint32_t type) {
    auto* self = static_cast<Impl*>(user);
    auto it = self->symbols.find(symbol);
    if (it == self->symbols.end() || size != sizeof(float) ||
        type != self->Urid(LV2_ATOM__Float))
      return;
    // This is the float the port is connected to, so the plugin reads the restored value in its
    // next run. Values of another type or size were dropped above.
    std::memcpy(&self->controls[it->second], value, sizeof(float));
  }
};

PluginHost::PluginHost(const std::string& lv2Dir, double rate) : impl_(std::make_unique<Impl>()) {
  Impl& h = *impl_;
  // Must come before the world is loaded, because lilv searches LV2_PATH at that point.
  setenv("LV2_PATH", lv2Dir.c_str(), 1);
  h.world = lilv_world_new();
  lilv_world_load_all(h.world);
  LilvNode* uri = lilv_new_uri(h.world, PluginUri);
  h.plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(h.world), uri);
  lilv_node_free(uri);
  if (!h.plugin) throw std::runtime_error("plugin not found under " + lv2Dir);

  const uint32_t ports = lilv_plugin_get_num_ports(h.plugin);
  h.controls.assign(ports, 0.0f);
  std::vector<float> defaults(ports);
  lilv_plugin_get_port_ranges_float(h.plugin, nullptr, nullptr, defaults.data());
  for (auto& b : h.buffers) b.assign(MaxBlock, 0.0f);

  h.instance = lilv_plugin_instantiate(h.plugin, rate, h.features);
  if (!h.instance) throw std::runtime_error("the plugin did not instantiate");
  h.workerInterface = static_cast<const LV2_Worker_Interface*>(
      lilv_instance_get_extension_data(h.instance, LV2_WORKER__interface));
  // Started only now because the loop reads the instance and its worker interface without a lock.
  // Anything scheduled during instantiation is already queued and is picked up at once.
  h.worker = std::thread([&h] { h.WorkerLoop(); });

  LilvNode* audio = lilv_new_uri(h.world, LV2_CORE__AudioPort);
  LilvNode* control = lilv_new_uri(h.world, LV2_CORE__ControlPort);
  LilvNode* atom = lilv_new_uri(h.world, LV2_ATOM__AtomPort);
  LilvNode* input = lilv_new_uri(h.world, LV2_CORE__InputPort);
  // Slots in buffers: inputs fill 0 and 1, outputs 2 and 3, in port index order, which makes the
  // lower port the left channel.
  int audioIn = 0, audioOut = 2;
  for (uint32_t i = 0; i < ports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(h.plugin, i);
    const bool isInput = lilv_port_is_a(h.plugin, port, input);
    h.symbols[lilv_node_as_string(lilv_port_get_symbol(h.plugin, port))] = i;
    if (lilv_port_is_a(h.plugin, port, audio)) {
      lilv_instance_connect_port(h.instance, i, h.buffers[isInput ? audioIn++ : audioOut++].data());
    } else if (lilv_port_is_a(h.plugin, port, control)) {
      // lilv reports NaN for a port that declares no default.
      h.controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
      lilv_instance_connect_port(h.instance, i, &h.controls[i]);
    } else if (lilv_port_is_a(h.plugin, port, atom)) {
      if (isInput) h.controlPort = i; else h.notifyPort = i;
      lilv_instance_connect_port(h.instance, i, isInput ? h.controlIn : h.notifyOut);
    }
  }
  lilv_node_free(input);
  lilv_node_free(atom);
  lilv_node_free(control);
  lilv_node_free(audio);
  lilv_instance_activate(h.instance);
}

PluginHost::~PluginHost() {
  Impl& h = *impl_;
  if (h.instance) {
    // Must precede deactivation, as it may still call work_response() on the instance.
    WaitForWorker();
    lilv_instance_deactivate(h.instance);
  }
  {
    std::lock_guard lock(h.workMutex);
    // Set under the lock so that the worker cannot test the condition, miss the change and then
    // sleep through the wake-up.
    h.stopping = true;
  }
  h.workChanged.notify_all();
  // The thread has to end before the instance is freed, since work() uses it; the world goes last
  // because the instance came from it.
  if (h.worker.joinable()) h.worker.join();
  if (h.instance) lilv_instance_free(h.instance);
  lilv_world_free(h.world);
}

void PluginHost::SetControl(const std::string& symbol, float value) {
  // An unknown symbol throws std::out_of_range. The value is stored as given, without clamping to
  // the port's range.
  impl_->controls.at(impl_->symbols.at(symbol)) = value;
}

float PluginHost::Control(const std::string& symbol) const {
  // Output ports can be read too, such as the latency the plugin reports; they hold what it last
  // wrote.
  return impl_->controls.at(impl_->symbols.at(symbol));
}

void PluginHost::Run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                     uint32_t frames) {
  Impl& h = *impl_;
  if (frames == 0 || frames > MaxBlock) throw std::invalid_argument("block size");
  std::memcpy(h.buffers[0].data(), inLeft, frames * sizeof(float));
  std::memcpy(h.buffers[1].data(), inRight, frames * sizeof(float));
  h.PrepareAtomPorts();
  InAudioCall = true;
  lilv_instance_run(h.instance, frames);
  InAudioCall = false;
  h.ReadNotifications();
  // Comes after the notifications are read, so whatever the plugin announces because of a reply
  // shows up in the next run at the earliest.
  h.DeliverReplies();
  std::memcpy(outLeft, h.buffers[2].data(), frames * sizeof(float));
  std::memcpy(outRight, h.buffers[3].data(), frames * sizeof(float));
}

// Both inputs need the same length, and the output vectors must not be the input ones, since they
// are cleared first. The list of sizes must not be empty unless the signal is.
void PluginHost::RunAll(const std::vector<float>& inLeft, const std::vector<float>& inRight,
                        std::vector<float>& outLeft, std::vector<float>& outRight,
                        const std::vector<uint32_t>& sizes) {
  const size_t n = inLeft.size();
  outLeft.assign(n, 0.0f);
  outRight.assign(n, 0.0f);
  size_t done = 0, k = 0;
  while (done < n) {
    // The sizes repeat and the last block is cut to fit: 10000 frames with sizes 1, 4096, 333 and
    // 8192 run as 1, 4096, 333 and 5570.
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(sizes[k++ % sizes.size()], n - done));
    Run(inLeft.data() + done, inRight.data() + done, outLeft.data() + done,
        outRight.data() + done, count);
    done += count;
  }
}

void PluginHost::Reactivate() {
  lilv_instance_deactivate(impl_->instance);
  lilv_instance_activate(impl_->instance);
}

void PluginHost::SendHrtfPath(const std::string& path) {
  // Only queues the message; several sent before one run all arrive in that block.
  impl_->outgoing.push_back(impl_->PatchMessage(LV2_PATCH__Set, &path));
}

void PluginHost::SendGet() { impl_->outgoing.push_back(impl_->PatchMessage(LV2_PATCH__Get, nullptr)); }

// Waits and delivers replies but never calls run(), so a notification written in run() needs
// another block afterwards.
void PluginHost::WaitForWorker() {
  Impl& h = *impl_;
  // One deadline for all rounds together, so a chain of replies that keeps scheduling work cannot
  // extend the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    {
      std::unique_lock lock(h.workMutex);
      h.workChanged.wait_until(lock, until, [&] { return h.requests.empty() && h.working == 0; });
      // Returns when idle with nothing to deliver, or silently once the time is up. Otherwise the
      // lock is released first, because DeliverReplies takes it itself.
      if (h.replies.empty() || std::chrono::steady_clock::now() > until) return;
    }
    // A reply may schedule more work (freeing the set it replaced).
    h.DeliverReplies();
  }
}

const std::string& PluginHost::notifiedPath() const { return impl_->notified; }

std::string PluginHost::SaveState() {
  Impl& h = *impl_;
  LilvState* state = lilv_state_new_from_instance(h.plugin, h.instance, &h.map, nullptr, nullptr,
                                                  nullptr, nullptr, &Impl::GetPortValue, &h, 0,
                                                  h.features);
  if (!state) throw std::runtime_error("no state");
  char* text = lilv_state_to_string(h.world, &h.map, &h.unmap, state, "urn:vesk:test-state",
                                    nullptr);
  std::string turtle = text ? text : "";
  lilv_free(text);
  lilv_state_free(state);
  return turtle;
}

void PluginHost::RestoreState(const std::string& turtle) {
  Impl& h = *impl_;
  LilvState* state = lilv_state_new_from_string(h.world, &h.map, turtle.c_str());
  // Text that does not parse throws before the instance or its controls are touched.
  if (!state) throw std::runtime_error("state does not parse");
  lilv_state_restore(state, h.instance, &Impl::SetPortValue, &h, 0, h.features);
  lilv_state_free(state);
}

void PluginHost::RestoreDefaultState() {
  Impl& h = *impl_;
  LilvNode* uri = lilv_new_uri(h.world, PluginUri);
  LilvState* state = lilv_state_new_from_world(h.world, &h.map, uri);
  lilv_node_free(uri);
  if (!state) throw std::runtime_error("the bundle has no default state");
  lilv_state_restore(state, h.instance, &Impl::SetPortValue, &h, 0, h.features);
  lilv_state_free(state);
}

std::vector<std::string> PluginHost::Log() const {
  // The worker thread may be adding lines, so the caller gets a copy made under the lock.
  std::lock_guard lock(impl_->logMutex);
  return impl_->logLines;
}

}  // namespace vesk::plugintest
