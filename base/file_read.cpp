/*
 * Checks the file through its open descriptor, so the type and size tested belong to the very file
 * read, then fills a local buffer that reaches the caller only on success.
 */
#include "base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vesk::base {

ReadResult ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                         uint64_t maxBytes) {
  // O_NONBLOCK keeps a FIFO or device from blocking the open; only regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReadResult::CannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::CannotOpen;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes) {
    ::close(fd);
    return ReadResult::TooLarge;
  }
  std::vector<uint8_t> data(size);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return ReadResult::ReadFailed;
    }
    // The file ended before its expected size, so the resize below cuts off the unread zero bytes:
    // 100 expected and 60 read gives 60.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  data.resize(done);
  bytes.swap(data);
  return ReadResult::Ok;
}

}  // namespace vesk::base
