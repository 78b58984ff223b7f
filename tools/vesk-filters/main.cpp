// vesk-filters: writes the editor's filter set (see filter_design.h) as a binary set.
#include <cstdio>
#include <memory>
#include <string>

#include "engine/filter_set.h"
#include "tools/vesk-filters/filter_design.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "-o") {
    std::fprintf(stderr, "Usage: vesk-filters -o FILTER.bir\n");
    return 2;
  }
  auto set = std::make_unique<vesk::engine::FilterSet>();
  vesk::tools::BuildFilterBank(*set);
  if (!vesk::engine::WriteFilterSet(*set, argv[2])) {
    std::fprintf(stderr, "vesk-filters: cannot write %s\n", argv[2]);
    return 4;
  }
  return 0;
}
