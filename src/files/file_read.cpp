#include "files/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "files/text.h"

namespace vesk::files {
namespace {

std::string shown(const std::filesystem::path& path) { return savegame::printable(path.string()); }

std::string errno_text(int err) { return std::error_code(err, std::system_category()).message(); }

std::unexpected<FileError> refuse(FileFault fault, std::string message, std::vector<std::string> causes = {}) {
    return std::unexpected(FileError{{std::move(message), std::move(causes)}, fault});
}

std::string_view kind_name(mode_t mode) {
    if (S_ISDIR(mode)) return "папка";
    if (S_ISFIFO(mode)) return "FIFO";
    if (S_ISCHR(mode)) return "символьное устройство";
    if (S_ISBLK(mode)) return "блочное устройство";
    if (S_ISSOCK(mode)) return "сокет";
    return "не файл";
}

std::unexpected<FileError> not_regular(const std::filesystem::path& path, mode_t mode) {
    return refuse(FileFault::NotRegular, fmt::format("{} — {}, а не обычный файл", shown(path), kind_name(mode)));
}

std::unexpected<FileError> too_large(const std::filesystem::path& path, size_t cap) {
    return refuse(FileFault::TooLarge, fmt::format("{} больше предела в {} байт", shown(path), cap));
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

// The open descriptor of a regular file and the size it had when opened.
struct Opened {
    int fd;
    off_t size;
};

std::expected<Opened, FileError> open_checked(const std::filesystem::path& path) {
    // The kind is checked before opening, so a device is never opened at all, and again on
    // the descriptor in case the path was swapped between the two.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            return refuse(FileFault::Missing, fmt::format("нет файла {}", shown(path)), {errno_text(err)});
        return refuse(FileFault::Unreadable, fmt::format("нет доступа к {}", shown(path)), {errno_text(err)});
    }
    if (!S_ISREG(st.st_mode)) return not_regular(path, st.st_mode);

    // Non-blocking, so that a FIFO put there meanwhile cannot hold the thread in open().
    Descriptor d{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (d.fd < 0) {
        int err = errno;
        FileFault fault = err == ENOENT ? FileFault::Missing : FileFault::Unreadable;
        return refuse(fault, fmt::format("не открывается {}", shown(path)), {errno_text(err)});
    }
    if (::fstat(d.fd, &st) != 0) {
        int err = errno;
        return refuse(FileFault::Unreadable, fmt::format("не открывается {}", shown(path)), {errno_text(err)});
    }
    if (!S_ISREG(st.st_mode)) return not_regular(path, st.st_mode);
    int flags = ::fcntl(d.fd, F_GETFL);
    if (flags >= 0) ::fcntl(d.fd, F_SETFL, flags & ~O_NONBLOCK);
    return Opened{d.release(), st.st_size};
}

// Reads until end of file or until `budget` bytes are in; more than that is never read.
FileBytes read_up_to(const std::filesystem::path& path, int fd, off_t size_hint, size_t budget) {
    Descriptor d{fd};
    std::vector<uint8_t> bytes;
    bytes.reserve(std::min(static_cast<size_t>(std::max<off_t>(size_hint, 0)), budget));
    uint8_t chunk[1 << 16];
    while (bytes.size() < budget) {
        ssize_t n = ::read(d.fd, chunk, std::min(sizeof chunk, budget - bytes.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            return refuse(FileFault::Unreadable, fmt::format("не читается {}", shown(path)), {errno_text(err)});
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

}  // namespace

std::expected<int, FileError> open_regular_file(const std::filesystem::path& path) {
    auto opened = open_checked(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    return opened->fd;
}

FileBytes read_file(const std::filesystem::path& path, size_t cap) {
    auto opened = open_checked(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    if (static_cast<uintmax_t>(opened->size) > cap) {
        ::close(opened->fd);
        return too_large(path, cap);
    }
    // One byte over the cap tells a file that grew after it was opened.
    const size_t budget = cap == SIZE_MAX ? cap : cap + 1;
    auto bytes = read_up_to(path, opened->fd, opened->size, budget);
    if (bytes && bytes->size() > cap) return too_large(path, cap);
    return bytes;
}

FileBytes read_file_head(const std::filesystem::path& path, size_t limit) {
    auto opened = open_checked(path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    return read_up_to(path, opened->fd, opened->size, limit);
}

}  // namespace vesk::files
