// Whether two paths name one file, so that a tool never writes its output over one of its
// inputs. Threads: any thread.
#pragma once

#include <string>

namespace vesk::base {

// True when `a` and `b` (UTF-8 paths) are the same file on disk: the same path, the same file
// through another spelling ("./x", "dir/../x"), a symbolic link to it (followed), or a hard link
// (same device and inode). False when either does not exist (an output not written yet) or
// cannot be looked at.
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace vesk::base
