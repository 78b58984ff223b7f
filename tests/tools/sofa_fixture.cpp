/*
 * Builds test SOFA data in memory and turns it into a file in two steps: the whole netCDF text is
 * composed in a string, saved beside the target with ".cdl" added, and then handed to ncgen. Tests
 * call MakeFixture for a silent set, change its fields, and pass it to WriteSofa, which takes the
 * R and M dimensions from the sizes of receivers and sources.
 */
#include "tests/tools/sofa_fixture.h"

#include <sstream>

#include "tests/tools/tool_run.h"

namespace vesk::tooltest {

SofaFixture MakeFixture(const std::vector<std::array<double, 3>>& sources, int taps) {
  SofaFixture f;
  f.sources = sources;
  f.taps = taps;
  // Two responses per source, whatever receivers is set to later: a test with another ear count
  // has to refill ir itself.
  f.ir.assign(sources.size() * 2, std::vector<double>(static_cast<size_t>(taps), 0.0));
  return f;
}

bool WriteSofa(const SofaFixture& f, const std::filesystem::path& file) {
  const size_t R = f.receivers.size(), M = f.sources.size();
  const bool perMeasurementDelay = f.delays.size() == M * R && M * R != R;
  std::ostringstream c;
  // 17 significant digits bring a double back unchanged from its text.
  c.precision(17);
  c << "netcdf fixture {\ndimensions:\n I = 1 ;\n C = 3 ;\n R = " << R << " ;\n E = 1 ;\n N = "
    << f.taps << " ;\n M = " << M << " ;\nvariables:\n"
    << " double ListenerPosition(I, C) ;\n  ListenerPosition:Type = \"cartesian\" ;\n"
    << "  ListenerPosition:Units = \"metre\" ;\n"
    << " double ListenerUp(I, C) ;\n double ListenerView(I, C) ;\n"
    << "  ListenerView:Type = \"cartesian\" ;\n  ListenerView:Units = \"metre\" ;\n"
    << " double ReceiverPosition(R, C, I) ;\n  ReceiverPosition:Type = \"cartesian\" ;\n"
    << "  ReceiverPosition:Units = \"metre\" ;\n"
    << " double SourcePosition(M, C) ;\n  SourcePosition:Type = \"spherical\" ;\n"
    << "  SourcePosition:Units = \"degree, degree, metre\" ;\n"
    << " double EmitterPosition(E, C, I) ;\n  EmitterPosition:Type = \"cartesian\" ;\n"
    << "  EmitterPosition:Units = \"metre\" ;\n"
    << " double Data.IR(M, R, N) ;\n double Data.SamplingRate(I) ;\n"
    << "  Data.SamplingRate:Units = \"hertz\" ;\n"
    << " double Data.Delay(" << (perMeasurementDelay ? "M" : "I") << ", R) ;\n"
    << " :Conventions = \"SOFA\" ;\n :Version = \"1.0\" ;\n"
    << " :SOFAConventions = \"SimpleFreeFieldHRIR\" ;\n :SOFAConventionsVersion = \"1.0\" ;\n"
    << " :APIName = \"vesk tests\" ;\n :APIVersion = \"1.0\" ;\n :AuthorContact = \"\" ;\n"
    << " :Organization = \"\" ;\n :License = \"\" ;\n :DataType = \"" << f.dataType << "\" ;\n"
    << " :RoomType = \"free field\" ;\n :Title = \"\" ;\n :DateCreated = \"\" ;\n"
    << " :DateModified = \"\" ;\n"
    << "data:\n ListenerPosition = 0, 0, 0 ;\n ListenerUp = 0, 0, 1 ;\n"
    << " ListenerView = 1, 0, 0 ;\n EmitterPosition = 0, 0, 0 ;\n ReceiverPosition = ";
  auto list = [&c](const auto& values, bool last) {
    for (size_t i = 0; i < values.size(); ++i) c << (i ? ", " : "") << values[i];
    c << (last ? " ;\n" : ", ");
  };
  for (size_t r = 0; r < R; ++r) list(f.receivers[r], r + 1 == R);
  c << " SourcePosition = ";
  for (size_t m = 0; m < M; ++m) list(f.sources[m], m + 1 == M);
  c << " Data.IR = ";
  // netCDF text runs the last dimension fastest, so Data.IR(M, R, N) needs the responses
  // measurement by measurement, ear by ear, as ir holds them.
  for (size_t k = 0; k < f.ir.size(); ++k) list(f.ir[k], k + 1 == f.ir.size());
  c << " Data.SamplingRate = " << f.rate << " ;\n Data.Delay = ";
  std::vector<double> delays = f.delays;
  if (delays.empty()) delays.assign(R, 0.0);
  list(delays, true);
  c << "}\n";
  const std::filesystem::path cdl = file.string() + ".cdl";
  WriteText(cdl, c.str());
  return Shell("ncgen -k nc4 -o '" + file.string() + "' '" + cdl.string() + "'");
}

}  // namespace vesk::tooltest
