// Small HRTF sets built in code for the engine tests: impulses with known delays and gains.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/hrtf_set.h"
#include "engine/renderer.h"
#include "location/message.h"
#include "location/model.h"

namespace vesk::engine::testing {

// Rows at the given elevations (the last gets one direction at azimuth 0), azimuths every
// stepDeg from 0. Direction (r, i): left ear an impulse of gain LeftGain(r, i) at delay
// LeftDelay(r, i), right ear likewise; taps long.
inline int LeftDelay(int r, int i) { return (3 * r + i) % 11; }
inline int RightDelay(int r, int i) { return (5 * r + 2 * i) % 13 + 1; }
inline double LeftGain(int r, int i) { return 0.25 + 0.05 * ((r + i) % 10); }
inline double RightGain(int r, int i) { return 0.9 - 0.04 * ((r * 3 + i) % 10); }

inline std::unique_ptr<HrtfSet> MakeImpulseSet(const std::vector<int>& elevations, int stepDeg,
                                               int taps = 128) {
  auto set = std::make_unique<HrtfSet>();
  set->headerValue = 7;
  set->rowCount = static_cast<int>(elevations.size());
  set->directionCount.assign(set->rowCount, 0);
  for (int r = 0; r < set->rowCount; ++r) {
    const bool last = r + 1 == set->rowCount;
    const int count = last ? 1 : 360 / stepDeg;
    set->directionCount[r] = count;
    for (int i = 0; i < count; ++i) {
      set->azimuthDeg[r][i] = i * stepDeg;
      set->elevationDeg[r][i] = elevations[r];
      set->tapCount[r][i] = taps;
      auto& l = set->irLeft[0][r][i];
      auto& rr = set->irRight[0][r][i];
      l.assign(taps, 0.0);
      rr.assign(taps, 0.0);
      l[LeftDelay(r, i) % taps] = LeftGain(r, i) * QuantisationDivisor;
      rr[RightDelay(r, i) % taps] = RightGain(r, i) * QuantisationDivisor;
    }
  }
  return set;
}

// Random responses (for comparisons between convolution paths and with a reference sum).
inline void FillRandomTaps(HrtfSet& set, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-30000.0, 30000.0);
  for (int r = 0; r < set.rowCount; ++r)
    for (int i = 0; i < set.directionCount[r]; ++i)
      for (auto* ir : {&set.irLeft[0][r][i], &set.irRight[0][r][i]})
        for (double& t : *ir) t = dist(rng);
}

// Block curves of a file of blockCount blocks with constant values.
inline CurveSet ConstantBlocks(int blockCount, double azimuth, double elevation,
                               double distance, double rate) {
  CurveSet blocks;
  const double values[4] = {azimuth, elevation, distance, rate};
  for (int p = 0; p < ParamCount; ++p) {
    blocks.times[p].resize(blockCount);
    blocks.values[p].assign(blockCount, values[p]);
    for (int k = 0; k < blockCount; ++k) blocks.times[p][k] = k * BlockBytes;
    blocks.count[p] = blockCount;
  }
  return blocks;
}

// A fresh empty directory under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("vesk-engine-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories((path_ / name).parent_path());
    std::ofstream(path_ / name, std::ios::binary) << text;
  }

 private:
  std::filesystem::path path_;
};

// Records every message shown while it lives.
class MessageRecorder {
 public:
  struct Message {
    std::string text, caption;
  };
  MessageRecorder() {
    previous_ = SetMessageFunction([this](const std::string& text, const std::string& caption,
                                          MessageButtons, MessageIcon) {
      messages.push_back({text, caption});
      return AnswerOk;
    });
  }
  ~MessageRecorder() { SetMessageFunction(previous_); }
  std::vector<Message> messages;

 private:
  MessageFunction previous_;
};

}  // namespace vesk::engine::testing
