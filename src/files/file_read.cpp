#include "files/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vesk::savegame {

Result<std::vector<uint8_t>> read_file_capped(const std::filesystem::path& path, size_t cap) {
    // Non-blocking open so that a FIFO cannot hold the thread before the kind check.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(std::error_code(errno, std::system_category()).message());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("не обычный файл");
    }
    const size_t limit = cap + 1;
    std::vector<uint8_t> bytes;
    bytes.reserve(std::min(static_cast<size_t>(std::max<off_t>(st.st_size, 8)), limit));
    uint8_t chunk[1 << 16];
    while (bytes.size() < limit) {
        ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return fail(std::error_code(err, std::system_category()).message());
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

}  // namespace vesk::savegame
