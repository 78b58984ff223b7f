// "Vesk Binaural" (urn:vesk:binaural): the export's block renderer as an LV2 plugin.
//
// Three thread contexts, as LV2 names them:
// - instantiation (instantiate, activate, deactivate, cleanup, save, restore): the host's
//   main thread, never at the same time as run(). The default set is loaded in instantiate and
//   a restored one in restore, directly.
// - audio (run, work_response): the host's process thread(s). Nothing there allocates, locks,
//   logs or reads a file: a new set arrives as a pointer from the worker and is swapped in
//   between two blocks; the old one goes back to the worker to be freed.
// - the host's worker (work): loads and resamples sets, frees old ones, logs.
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "plugin/block_stream.h"
#include "plugin/hrtf_rate.h"

namespace {

using namespace vesk;

constexpr char PluginUri[] = "urn:vesk:binaural";
constexpr char HrtfUri[] = "urn:vesk:binaural#hrtf";
constexpr char LoadUri[] = "urn:vesk:binaural#load";
constexpr char FreeUri[] = "urn:vesk:binaural#free";
constexpr char DefaultSetName[] = "head01.bir";
constexpr size_t MaxPathBytes = 4096;

enum Port : uint32_t {
  InLeft,
  InRight,
  OutLeft,
  OutRight,
  AzimuthPort,
  ElevationPort,
  DistancePort,
  MixPort,
  MinDistancePort,
  DiffusionPort,
  SeparationPort,
  LatencyPort,
  ControlPort,
  NotifyPort,
  PortCount
};

// A set with the file it came from; made and freed by the worker (or instantiate, restore).
struct LoadedSet {
  std::unique_ptr<engine::HrtfSet> set = std::make_unique<engine::HrtfSet>();
  std::string path;
};

// Worker messages. The load request carries its path inline (schedule_work copies it).
struct LoadRequest {
  LV2_Atom atom;  // type: LoadUri, size: the path's bytes with its terminator
  char path[MaxPathBytes];
};
struct FreeRequest {
  LV2_Atom atom;  // type: FreeUri
  LoadedSet* loaded;
};
struct LoadReply {
  LoadedSet* loaded;  // null: the file was refused (the worker has logged why)
};

struct Uris {
  LV2_URID atomPath, atomString, atomUrid, atomObject, atomBlank;
  LV2_URID patchSet, patchGet, patchProperty, patchValue;
  LV2_URID hrtf, load, free;

  void Map(LV2_URID_Map* map) {
    auto m = [map](const char* uri) { return map->map(map->handle, uri); };
    atomPath = m(LV2_ATOM__Path);
    atomString = m(LV2_ATOM__String);
    atomUrid = m(LV2_ATOM__URID);
    atomObject = m(LV2_ATOM__Object);
    atomBlank = m(LV2_ATOM__Blank);
    patchSet = m(LV2_PATCH__Set);
    patchGet = m(LV2_PATCH__Get);
    patchProperty = m(LV2_PATCH__property);
    patchValue = m(LV2_PATCH__value);
    hrtf = m(HrtfUri);
    load = m(LoadUri);
    free = m(FreeUri);
  }
};

struct Plugin {
  double rate = 44100;
  std::filesystem::path bundle;
  LV2_URID_Map* map = nullptr;
  LV2_Worker_Schedule* schedule = nullptr;
  LV2_Log_Logger logger{};
  Uris uris{};
  LV2_Atom_Forge forge{};
  bool forgeReady = false;  // in run(), with the notify port connected and its sequence begun
  LV2_Atom_Forge_Frame notifyFrame{};

  std::array<void*, PortCount> ports{};
  plugin::BlockStream stream;
  LoadedSet* current = nullptr;
  LoadedSet* retired = nullptr;  // a replaced set the worker could not be asked to free
  bool announce = false;    // tell the host the set's path at the next run (after a restore)
  LoadRequest request{};    // built in run(), copied by schedule_work

  ~Plugin() {
    delete current;
    delete retired;
  }
};

float ControlValue(const Plugin& p, Port port, float fallback) {
  const auto* v = static_cast<const float*>(p.ports[port]);
  return v ? *v : fallback;
}

LoadedSet* LoadSet(Plugin& p, const std::filesystem::path& path) {
  auto loaded = std::make_unique<LoadedSet>();
  std::string error;
  if (!plugin::LoadHrtfSetForRate(path, p.rate, *loaded->set, error)) {
    lv2_log_error(&p.logger, "Vesk Binaural: cannot use the HRTF set %s: %s\n", path.c_str(),
                  error.c_str());
    return nullptr;
  }
  loaded->path = path.string();
  return loaded.release();
}

std::string DefaultSetPath(const Plugin& p) { return (p.bundle / DefaultSetName).string(); }

// Renders one block of input so that every lazily made table of the renderer exists before
// the audio thread runs it.
void WarmUp(Plugin& p) {
  std::vector<float> silence(engine::WindowFrames + engine::RenderFrames, 0.0f);
  std::vector<float> out(silence.size());
  p.stream.Process(*p.current->set, plugin::Controls{}, silence.data(), silence.data(),
                   out.data(), out.data(), static_cast<uint32_t>(silence.size()));
  p.stream.Reset();
}

LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char* bundlePath,
                       const LV2_Feature* const* features) {
  auto p = std::unique_ptr<Plugin>(new (std::nothrow) Plugin());
  if (!p) return nullptr;
  p->rate = rate;
  p->bundle = bundlePath ? bundlePath : "";
  LV2_Log_Log* log = nullptr;
  lv2_features_query(features, LV2_LOG__log, &log, false, LV2_URID__map, &p->map, false,
                     LV2_WORKER__schedule, &p->schedule, false, nullptr);
  lv2_log_logger_init(&p->logger, p->map, log);
  if (p->map) {
    p->uris.Map(p->map);
    lv2_atom_forge_init(&p->forge, p->map);
  }
  p->current = LoadSet(*p, DefaultSetPath(*p));
  if (!p->current) return nullptr;
  WarmUp(*p);
  return p.release();
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* data) {
  auto* p = static_cast<Plugin*>(instance);
  if (port < PortCount) p->ports[port] = data;
}

void Activate(LV2_Handle instance) { static_cast<Plugin*>(instance)->stream.Reset(); }

void Cleanup(LV2_Handle instance) { delete static_cast<Plugin*>(instance); }

// patch:Set of the set's path on the notify port.
void WritePath(Plugin& p, int64_t frame) {
  if (!p.forgeReady || !p.current) return;
  LV2_Atom_Forge& f = p.forge;
  LV2_Atom_Forge_Frame object;
  if (!lv2_atom_forge_frame_time(&f, frame)) return;
  lv2_atom_forge_object(&f, &object, 0, p.uris.patchSet);
  lv2_atom_forge_key(&f, p.uris.patchProperty);
  lv2_atom_forge_urid(&f, p.uris.hrtf);
  lv2_atom_forge_key(&f, p.uris.patchValue);
  lv2_atom_forge_path(&f, p.current->path.c_str(), static_cast<uint32_t>(p.current->path.size()));
  lv2_atom_forge_pop(&f, &object);
}

void HandleMessage(Plugin& p, const LV2_Atom_Event* ev) {
  if (ev->body.type != p.uris.atomObject && ev->body.type != p.uris.atomBlank) return;
  const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
  if (obj->body.otype == p.uris.patchGet) {
    WritePath(p, ev->time.frames);
    return;
  }
  if (obj->body.otype != p.uris.patchSet) return;
  const LV2_Atom* property = nullptr;
  const LV2_Atom* value = nullptr;
  lv2_atom_object_get(obj, p.uris.patchProperty, &property, p.uris.patchValue, &value, 0);
  if (!property || property->type != p.uris.atomUrid ||
      reinterpret_cast<const LV2_Atom_URID*>(property)->body != p.uris.hrtf)
    return;
  if (!value || (value->type != p.uris.atomPath && value->type != p.uris.atomString)) return;
  // Without a worker the file cannot be read off this thread: the set stays.
  if (!p.schedule || value->size == 0 || value->size > MaxPathBytes) return;
  const char* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
  std::memcpy(p.request.path, text, value->size);
  p.request.path[value->size - 1] = '\0';
  p.request.atom.type = p.uris.load;
  p.request.atom.size = value->size;
  p.schedule->schedule_work(p.schedule->handle, sizeof(LV2_Atom) + value->size, &p.request);
}

void Run(LV2_Handle instance, uint32_t frames) {
  auto* p = static_cast<Plugin*>(instance);
  if (auto* latency = static_cast<float*>(p->ports[LatencyPort]))
    *latency = static_cast<float>(plugin::LatencyFrames);

  auto* notify = static_cast<LV2_Atom_Sequence*>(p->ports[NotifyPort]);
  p->forgeReady = false;
  if (notify && p->map) {
    lv2_atom_forge_set_buffer(&p->forge, reinterpret_cast<uint8_t*>(notify), notify->atom.size);
    p->forgeReady = lv2_atom_forge_sequence_head(&p->forge, &p->notifyFrame, 0) != 0;
  }
  if (p->announce) {
    WritePath(*p, 0);
    p->announce = false;
  }
  if (const auto* control = static_cast<const LV2_Atom_Sequence*>(p->ports[ControlPort]);
      control && p->map) {
    LV2_ATOM_SEQUENCE_FOREACH(control, ev) { HandleMessage(*p, ev); }
  }

  const auto* inL = static_cast<const float*>(p->ports[InLeft]);
  const auto* inR = static_cast<const float*>(p->ports[InRight]);
  auto* outL = static_cast<float*>(p->ports[OutLeft]);
  auto* outR = static_cast<float*>(p->ports[OutRight]);
  if (!inL || !inR || !outL || !outR || !p->current) {
    p->forgeReady = false;
    return;
  }
  plugin::Controls c;
  c.azimuthDeg = ControlValue(*p, AzimuthPort, c.azimuthDeg);
  c.elevationDeg = ControlValue(*p, ElevationPort, c.elevationDeg);
  c.distanceM = ControlValue(*p, DistancePort, c.distanceM);
  c.mixPercent = ControlValue(*p, MixPort, c.mixPercent);
  c.minDistanceM = ControlValue(*p, MinDistancePort, c.minDistanceM);
  c.diffusionDeg = ControlValue(*p, DiffusionPort, c.diffusionDeg);
  c.separationDeg = ControlValue(*p, SeparationPort, c.separationDeg);
  p->stream.Process(*p->current->set, c, inL, inR, outL, outR, frames);
  p->forgeReady = false;
}

LV2_Worker_Status Work(LV2_Handle instance, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
  auto* p = static_cast<Plugin*>(instance);
  if (size < sizeof(LV2_Atom)) return LV2_WORKER_ERR_UNKNOWN;
  const auto* atom = static_cast<const LV2_Atom*>(data);
  if (atom->type == p->uris.free && size >= sizeof(FreeRequest)) {
    FreeRequest request;  // copied out: the host's buffer need not be aligned for a pointer
    std::memcpy(&request, data, sizeof request);
    delete request.loaded;
    return LV2_WORKER_SUCCESS;
  }
  if (atom->type != p->uris.load || atom->size == 0 || size < sizeof(LV2_Atom) + atom->size)
    return LV2_WORKER_ERR_UNKNOWN;
  const char* text = static_cast<const char*>(data) + sizeof(LV2_Atom);
  const std::string path(text, strnlen(text, atom->size));
  LoadReply reply{LoadSet(*p, path)};
  respond(handle, sizeof reply, &reply);
  return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status WorkResponse(LV2_Handle instance, uint32_t size, const void* data) {
  auto* p = static_cast<Plugin*>(instance);
  if (size != sizeof(LoadReply)) return LV2_WORKER_ERR_UNKNOWN;
  LoadReply reply;
  std::memcpy(&reply, data, sizeof reply);
  if (!reply.loaded) return LV2_WORKER_SUCCESS;  // refused: the set in use stays
  FreeRequest old{{sizeof(LoadedSet*), p->uris.free}, p->current};
  p->current = reply.loaded;
  if (p->schedule->schedule_work(p->schedule->handle, sizeof old, &old) != LV2_WORKER_SUCCESS) {
    // Freeing here would be freeing on the audio thread: kept until cleanup instead (one set;
    // a host whose worker queue keeps overflowing loses the memory of older ones).
    if (!p->retired) p->retired = old.loaded;
  }
  // Told at the start of the next run(), where the notify port is the plugin's to write.
  p->announce = true;
  return LV2_WORKER_SUCCESS;
}

LV2_State_Status Save(LV2_Handle instance, LV2_State_Store_Function store,
                      LV2_State_Handle handle, uint32_t, const LV2_Feature* const* features) {
  auto* p = static_cast<Plugin*>(instance);
  if (!p->map || !p->current) return LV2_STATE_ERR_NO_FEATURE;
  // The bundle's own set is not stored: a session restores it from wherever the plugin is
  // installed then.
  if (p->current->path == DefaultSetPath(*p)) return LV2_STATE_SUCCESS;
  const auto* mapPath =
      static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
  std::string stored = p->current->path;
  if (mapPath) {
    char* abstract = mapPath->abstract_path(mapPath->handle, p->current->path.c_str());
    if (abstract) {
      stored = abstract;
      const auto* freePath =
          static_cast<const LV2_State_Free_Path*>(lv2_features_data(features, LV2_STATE__freePath));
      if (freePath)
        freePath->free_path(freePath->handle, abstract);
      else
        std::free(abstract);
    }
  }
  return store(handle, p->uris.hrtf, stored.c_str(), stored.size() + 1, p->uris.atomPath,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const* features) {
  auto* p = static_cast<Plugin*>(instance);
  if (!p->map) return LV2_STATE_ERR_NO_FEATURE;
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* value = retrieve(handle, p->uris.hrtf, &size, &type, &flags);
  // No path: saved with the bundle's own set.
  std::string path = DefaultSetPath(*p);
  if (value) {
    if (type != p->uris.atomPath && type != p->uris.atomString) return LV2_STATE_ERR_BAD_TYPE;
    path.assign(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(lv2_features_data(features, LV2_STATE__mapPath));
    if (char* absolute = mapPath ? mapPath->absolute_path(mapPath->handle, path.c_str()) : nullptr) {
      path = absolute;
      const auto* freePath = static_cast<const LV2_State_Free_Path*>(
          lv2_features_data(features, LV2_STATE__freePath));
      if (freePath)
        freePath->free_path(freePath->handle, absolute);
      else
        std::free(absolute);
    }
  }
  if (p->current && p->current->path == path) return LV2_STATE_SUCCESS;
  // Not concurrent with run(): the set is loaded and replaced here. A set that cannot be used
  // leaves the one in use (the log says why).
  LoadedSet* loaded = LoadSet(*p, path);
  if (!loaded) return LV2_STATE_ERR_UNKNOWN;
  delete p->current;
  p->current = loaded;
  p->announce = true;
  return LV2_STATE_SUCCESS;
}

const void* ExtensionData(const char* uri) {
  static const LV2_State_Interface state = {Save, Restore};
  static const LV2_Worker_Interface worker = {Work, WorkResponse, nullptr};
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
  if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &worker;
  return nullptr;
}

const LV2_Descriptor Descriptor = {PluginUri, Instantiate, ConnectPort, Activate, Run,
                                   nullptr,   Cleanup,     ExtensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &Descriptor : nullptr;
}
