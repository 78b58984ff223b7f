/*
 * Reads a SOFA file through libmysofa into per-measurement left and right responses. The file
 * passes a signature test, the library's load and check, and then tests of data type, dimensions
 * and sampling rate before its arrays are indexed. Delays are converted to samples at the
 * requested rate, the responses are resampled, and each is copied behind its delay into a buffer
 * of common length. Last, the nearest measurement to each KEMAR direction is looked up. The
 * library converts positions in place, so the spherical and Cartesian steps must keep their order.
 */
#include "engine/sofa_reader.h"

#include <mysofa.h>

#include "base/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

namespace vesk::engine {
namespace {

// Lets unique_ptr release the library's C objects on every early return of ReadSofaFile.
struct HrtfDeleter {
  void operator()(MYSOFA_HRTF* h) const { mysofa_free(h); }
};
struct LookupDeleter {
  void operator()(MYSOFA_LOOKUP* l) const { mysofa_lookup_free(l); }
};

// Serves load, check and resample errors alike; a code without a case keeps its number in the
// message.
std::string LoadError(int err) {
  switch (err) {
    case MYSOFA_READ_ERROR: return base::Tr("the file cannot be read");
    case MYSOFA_NO_MEMORY: return base::Tr("out of memory");
    case MYSOFA_INVALID_FORMAT: return base::Tr("it is not a valid SOFA file");
    case MYSOFA_UNSUPPORTED_FORMAT: return base::Tr("its HDF5 layout is not supported");
    case MYSOFA_INVALID_ATTRIBUTES: return base::Tr("its attributes are not those of HRIR data");
    case MYSOFA_INVALID_DIMENSIONS:
    case MYSOFA_INVALID_DIMENSION_LIST: return base::Tr("its dimensions are inconsistent");
    case MYSOFA_INVALID_COORDINATE_TYPE: return base::Tr("it uses an unknown coordinate type");
    case MYSOFA_ONLY_EMITTER_WITH_ECI_SUPPORTED: return base::Tr("it has more than one emitter");
    case MYSOFA_ONLY_DELAYS_WITH_IR_OR_MR_SUPPORTED: return base::Tr("its delays have an unknown shape");
    case MYSOFA_ONLY_THE_SAME_SAMPLING_RATE_SUPPORTED: return base::Tr("it mixes sampling rates");
    case MYSOFA_RECEIVERS_WITH_RCI_SUPPORTED:
    case MYSOFA_RECEIVERS_WITH_CARTESIAN_SUPPORTED:
    case MYSOFA_INVALID_RECEIVER_POSITIONS:
      return base::Tr("its ear positions are not usable (the first receiver must be the left ear, at "
                      "positive y)");
    case MYSOFA_ONLY_SOURCES_WITH_MC_SUPPORTED: return base::Tr("its source positions have an unknown shape");
    default: return base::Fill(base::Tr("libmysofa error {1}"), {std::to_string(err)});
  }
}

// Returns null when the attribute is absent but an empty string when it is present without a
// value, so the caller can report the two differently. The text belongs to the list and lives only
// as long as it does.
const char* Attribute(MYSOFA_ATTRIBUTE* list, const char* name) {
  for (MYSOFA_ATTRIBUTE* a = list; a; a = a->next)
    if (a->name && std::strcmp(a->name, name) == 0) return a->value ? a->value : "";
  return nullptr;
}

// SOFA files are HDF5 files; libmysofa is not meant for arbitrary bytes, so anything without
// the HDF5 signature at the start is turned away before it gets there.
bool HasHdf5Signature(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = base::Tr("cannot open the file");
    return false;
  }
  char head[8] = {};
  in.read(head, sizeof head);
  static const char signature[8] = {'\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n'};
  // The count test catches files shorter than 8 bytes, whose remaining head bytes would still be
  // zero.
  if (in.gcount() != 8 || std::memcmp(head, signature, 8) != 0) {
    error = base::Tr("it is not a SOFA file (no HDF5 signature)");
    return false;
  }
  return true;
}

}  // namespace

// A failure after the output vectors are sized leaves out partly filled, so its contents count
// only when true is returned.
bool ReadSofaFile(const std::string& path, SofaResponses& out, std::string& error, double rate) {
  if (!HasHdf5Signature(path, error)) return false;
  int err = 0;
  std::unique_ptr<MYSOFA_HRTF, HrtfDeleter> hrtf(mysofa_load(path.c_str(), &err));
  if (!hrtf || err != MYSOFA_OK) {
    error = LoadError(err);
    return false;
  }
  const char* dataType = Attribute(hrtf->attributes, "DataType");
  if (!dataType || std::strcmp(dataType, "FIR") != 0) {
    error = base::Fill(base::Tr("it holds no FIR responses (DataType {1})"),
                       {dataType ? dataType : base::Tr("missing")});
    return false;
  }
  err = mysofa_check(hrtf.get());
  if (err != MYSOFA_OK) {
    error = LoadError(err);
    return false;
  }
  // M is the number of measurements, R of receivers and N of samples per response.
  const unsigned M = hrtf->M, R = hrtf->R, N = hrtf->N;
  if (R != 2) {
    error = base::Fill(base::Tr("it has {1} receivers; two ears are needed"), {std::to_string(R)});
    return false;
  }
  // The loops below index these arrays by M, R and N alone, so their lengths must match exactly:
  // one response per measurement and receiver, and three coordinates per measurement.
  if (M == 0 || N == 0 || hrtf->DataIR.elements != M * R * N ||
      hrtf->SourcePosition.elements != M * 3 || hrtf->DataSamplingRate.elements != 1) {
    error = base::Tr("its dimensions are inconsistent");
    return false;
  }
  const double fileRate = hrtf->DataSamplingRate.values[0];
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(fileRate >= 8000 && fileRate <= 384000)) {
    error = base::Tr("its sampling rate is not usable");
    return false;
  }

  // Receiver 0 is the left ear: SOFA puts it at positive y, and mysofa_check has turned away
  // files whose ears are placed otherwise.
  constexpr unsigned LeftEar = 0;

  // Delays in samples at the file's rate, per measurement or one for all; read before the
  // responses are resampled.
  const double rateFactor = rate / fileRate;
  std::vector<int> delay(static_cast<size_t>(M) * R, 0);
  const unsigned delays = hrtf->DataDelay.elements;
  if (delays == R || delays == M * R) {
    for (unsigned m = 0; m < M; ++m)
      for (unsigned r = 0; r < R; ++r) {
        // With R values the receiver alone selects the delay; with M * R values the measurement
        // does as well. For a single measurement both forms give the same index.
        const float d = hrtf->DataDelay.values[delays == R ? r : m * R + r];
        // The upper limit applies after scaling to the output rate; it bounds the buffer length
        // and keeps the conversion to int in range.
        if (!std::isfinite(d) || d < 0 || d * rateFactor > 4096) {
          error = base::Tr("its delays are not usable");
          return false;
        }
        delay[m * R + r] = static_cast<int>(std::lround(d * rateFactor));
      }
  } else if (delays != 0) {
    error = base::Tr("its delays have an unknown shape");
    return false;
  }

  if (fileRate != rate) {
    err = mysofa_resample(hrtf.get(), static_cast<float>(rate));
    if (err != MYSOFA_OK) {
      error = base::Fill(base::Tr("its responses cannot be resampled to {1} Hz ({2})"),
                         {std::to_string(static_cast<int>(rate)), LoadError(err)});
      return false;
    }
  }
  // Read again because resampling changes the response length; N from above would be the length at
  // the old rate.
  const unsigned taps = hrtf->N;
  // Every response gets the same length, so a delayed ear keeps as many taps as the other.
  int maxDelay = 0;
  for (int d : delay) maxDelay = std::max(maxDelay, d);

  // From here each position is azimuth and elevation in degrees, then radius, which is the form
  // the loop reads.
  mysofa_tospherical(hrtf.get());
  out.fileRate = fileRate;
  out.measurements.resize(M);
  out.left.assign(M, {});
  out.right.assign(M, {});
  float radius = 1;
  for (unsigned m = 0; m < M; ++m) {
    const float* p = hrtf->SourcePosition.values + 3 * m;
    // SOFA's spherical azimuth turns counter-clockwise from the front, toward the left, which
    // is the editor's convention as well.
    out.measurements[m] = {p[0], p[1]};
    // The first measurement's radius places all the lookup points below; 1 stands in when it is
    // not positive.
    if (m == 0) radius = p[2] > 0 ? p[2] : 1;
    for (unsigned r = 0; r < R; ++r) {
      std::vector<float>& ir = r == LeftEar ? out.left[m] : out.right[m];
      const int d = delay[m * R + r];
      // With delays of 3 and 7 and 256 taps, both buffers hold 263 values: the first response
      // starts at 3 and is followed by 4 zeros, the second starts at 7 and ends the buffer.
      ir.assign(static_cast<size_t>(maxDelay) + taps, 0.0f);
      // Responses lie one after another, receiver by receiver within each measurement.
      const float* src = hrtf->DataIR.values + (static_cast<size_t>(m) * R + r) * taps;
      for (unsigned j = 0; j < taps; ++j) {
        if (!std::isfinite(src[j])) {
          error = base::Tr("its responses hold values that are not finite");
          return false;
        }
        ir[d + j] = src[j];
      }
    }
  }

  // Nearest measurement of every direction of the KEMAR grid, for files whose own grid does
  // not form rows.
  mysofa_tocartesian(hrtf.get());
  // The search compares Cartesian points, so the positions are converted back first. Being
  // declared after hrtf, the lookup is also freed before it.
  std::unique_ptr<MYSOFA_LOOKUP, LookupDeleter> lookup(mysofa_lookup_init(hrtf.get()));
  if (!lookup) {
    error = base::Tr("its source positions cannot be searched");
    return false;
  }
  out.kemarNearest.clear();
  for (const GridRow& row : KemarGrid()) {
    for (const GridDirection& d : row.directions) {
      float c[3] = {static_cast<float>(d.azimuthDeg), static_cast<float>(row.elevationDeg),
                    radius};
      // Converts c in place from azimuth, elevation and radius to x, y and z, matching the stored
      // positions.
      mysofa_s2c(c);
      const int index = mysofa_lookup(lookup.get(), c);
      // A miss is stored as -1 rather than skipped, so that entry i still belongs to the i-th
      // direction of KemarGrid().
      out.kemarNearest.push_back(index >= 0 && static_cast<unsigned>(index) < M ? index : -1);
    }
  }
  return true;
}

}  // namespace vesk::engine
