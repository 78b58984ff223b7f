// When the test run starts several desktops (scripts/test-env.sh, VESK_DESKTOPS), CTest hands
// each test one of them as CTEST_RESOURCE_GROUP_0_DESKTOP="id:N,slots:1". Before anything reads
// the environment, the test takes that desktop's display, sound server and settings folder;
// the editors and the sound tools it starts inherit them.
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

struct DesktopFromResource {
  DesktopFromResource() {
    const char* given = std::getenv("CTEST_RESOURCE_GROUP_0_DESKTOP");
    if (given == nullptr) return;
    const std::string group = given;
    const std::string::size_type start = group.find("id:");
    if (start == std::string::npos) return;
    const std::string id = group.substr(start + 3, group.find(',', start) - start - 3);
    const std::string prefix = "VESK_DESKTOP_" + id + "_";
    const char* display = std::getenv((prefix + "DISPLAY").c_str());
    if (display == nullptr) return;  // a desktop this run did not start: keep the plain one
    setenv("DISPLAY", display, 1);
    struct Variable {
      const char* from;
      const char* to;
    };
    for (const Variable& v : {Variable{"WM", "VESK_WM"}, Variable{"RUNTIME", "XDG_RUNTIME_DIR"},
                              Variable{"CONFIG", "XDG_CONFIG_HOME"}})
      if (const char* value = std::getenv((prefix + v.from).c_str())) setenv(v.to, value, 1);
  }
};

const DesktopFromResource desktop;

}  // namespace
