/*
 * Reads a regular file whole into memory and replaces the caller's image only when the read has
 * succeeded, so on failure the old contents stay.
 */
#include "audio/file_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vesk::audio {

FileImageResult ReadFileImage(const std::string& path, std::vector<uint8_t>& image,
                              uint64_t maxBytes) {
  // O_NONBLOCK keeps a FIFO or device from blocking the open; only regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return FileImageResult::CannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return FileImageResult::CannotOpen;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Checked before the buffer is allocated; a file of exactly maxBytes is still accepted.
  if (size > maxBytes) {
    ::close(fd);
    return FileImageResult::TooLarge;
  }
  std::vector<uint8_t> data(size);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return FileImageResult::ReadFailed;
    }
    // The file became shorter after fstat; what was read counts as success, and the resize below
    // cuts off the unfilled rest.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  data.resize(done);
  image.swap(data);
  return FileImageResult::Ok;
}

}  // namespace vesk::audio
