// A small LV2 host over lilv for the plugin's tests: finds the bundle through the build's LV2
// folder, instantiates "Vesk Binaural" at a given rate with URID mapping, a log and a worker,
// runs host blocks of any size, sends patch:Set messages for the HRTF set and reads the
// notifications, and saves and restores state through lilv as a host's session does.
//
// The worker runs on its own thread, as a host's does: a request scheduled in run() is
// worked off that thread, and its reply is handed to the plugin after the next run() call
// that finds it finished (WaitForWorker waits for it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk::plugintest {

constexpr char PluginUri[] = "urn:vesk:binaural";

// True on the thread that runs the plugin while it is in run() or work_response(): the audio
// thread's calls (tests count what happens there).
extern thread_local bool InAudioCall;

class PluginHost {
 public:
  // lv2Dir: the folder holding vesk.lv2. Throws std::runtime_error when the plugin is not
  // found or does not instantiate.
  PluginHost(const std::string& lv2Dir, double rate);
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  void SetControl(const std::string& symbol, float value);
  float Control(const std::string& symbol) const;

  // One run() of frames frames (1 .. MaxBlock): input and output are planar, left then right.
  static constexpr uint32_t MaxBlock = 8192;
  void Run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
           uint32_t frames);

  // Runs a whole stereo signal (planar) through in host blocks whose sizes repeat sizes.
  void RunAll(const std::vector<float>& inLeft, const std::vector<float>& inRight,
              std::vector<float>& outLeft, std::vector<float>& outRight,
              const std::vector<uint32_t>& sizes);

  // Deactivates and activates the instance again, as a host does after a stop or a change of
  // its buffer size.
  void Reactivate();

  // A patch:Set of the HRTF set on the control port, sent with the next run().
  void SendHrtfPath(const std::string& path);
  // A patch:Get of it.
  void SendGet();
  // Runs silent blocks until the worker has nothing left to do (at most a few seconds).
  void WaitForWorker();
  // The path of the last patch:Set the plugin wrote on its notify port ("" if none).
  const std::string& notifiedPath() const;

  // The plugin's state as Turtle (what a host writes into its session), and back into this
  // instance.
  std::string SaveState();
  void RestoreState(const std::string& turtle);
  // The plugin's default state from its bundle (what a host applies for "default settings").
  void RestoreDefaultState();

  // What the plugin logged (errors and warnings), one line each; a line logged from the audio
  // thread's calls begins with "[audio thread]".
  std::vector<std::string> Log() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesk::plugintest
