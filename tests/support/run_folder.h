// The run folder is shared by every test and by the user's own runs: a recording made in a test
// goes to the test's own folder. RunFolderRecordings takes stock of the recordings there (a
// window records into the folder it was started in until told otherwise), so that a test can
// check it left none behind.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace vesk::test_support {

class RunFolderRecordings {
 public:
  explicit RunFolderRecordings(std::filesystem::path folder)
      : folder_(std::move(folder)), before_(List()) {}

  // Recordings (and their temporary files) that were not there when the stock was taken.
  std::vector<std::string> Added() const {
    std::vector<std::string> added;
    for (const std::string& name : List())
      if (before_.count(name) == 0) added.push_back(name);
    return added;
  }

 private:
  std::set<std::string> List() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("Rec", 0) == 0 || name.rfind(".Rec", 0) == 0) names.insert(name);
    }
    return names;
  }

  std::filesystem::path folder_;
  std::set<std::string> before_;
};

inline std::string JoinNames(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
  return all;
}

}  // namespace vesk::test_support
