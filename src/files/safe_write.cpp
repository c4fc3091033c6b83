/*
 * Replaces a file so that its name leads to either the old content or the new, not to a
 * half-written mix. write_file_safely() waits for the target's mutex, clears leftovers, fills and
 * flushes a temporary file in the same folder, and only then renames it over the target. A failure
 * before the rename takes effect leaves the old file in place.
 */
#include "files/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "files/text.h"

namespace vesk::savegame {
namespace {

std::string safe_write_errno_text(int err) { return std::error_code(err, std::system_category()).message(); }

// The error names the target, whichever step failed; the system's text is the cause.
std::unexpected<Error> write_failed(const std::filesystem::path& target, int err) {
    return std::unexpected(Error{fmt::format("не записывается {}", printable(target.string())), {safe_write_errno_text(err)}});
}

// One mutex per target path, kept for the life of the process (there are few targets).
std::mutex& target_mutex(const std::filesystem::path& target) {
    static std::mutex table_mutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> table;
    std::lock_guard lock(table_mutex);
    std::error_code ec;
    // Resolving links and dots makes different spellings of one path share a mutex; if that fails,
    // the path as given is the key. Entries are not erased, so the returned reference outlives the
    // table lock.
    auto key = std::filesystem::weakly_canonical(target, ec);
    auto& slot = table[(ec ? target : key).string()];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

// Cuts the last extension only: "a.tar.gz" gives "a.tar", while ".profile" stays whole because its
// only dot comes first.
std::string stem_of(std::string_view file_name) {
    auto dot = file_name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file_name : file_name.substr(0, dot));
}

// write() may take fewer bytes than asked, so the loop goes on from done. On false, errno still
// holds the cause for the caller.
bool write_all(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Best effort: the new file is already in place, so a failure here is not reported.
void sync_folder(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::vector<std::filesystem::path> leftover_temp_files(const std::filesystem::path& dir, std::string_view file_name) {
    std::vector<std::filesystem::path> found;
    const std::string stem = stem_of(file_name);
    const std::string plain = stem + ".tmp";
    const std::string prefix = stem + ".";
    std::error_code ec;
    // A missing or unreadable folder ends the loop through ec without throwing, and what was found
    // so far is returned.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The length test demands at least one character between the stem's dot and ".tmp", as in
        // "save.a1B2c3.tmp".
        bool unique_temp = name.size() > prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".tmp");
        if (name == plain || unique_temp) found.push_back(it->path());
    }
    return found;
}

Result<void> write_file_safely(const std::filesystem::path& dir, std::string_view file_name,
                               std::span<const uint8_t> bytes) {
    const auto target = dir / std::string(file_name);
    std::lock_guard turn(target_mutex(target));

    // Writers of this target take turns, so any temporary file here is a leftover.
    for (const auto& stale : leftover_temp_files(dir, file_name)) {
        std::error_code ignored;
        std::filesystem::remove(stale, ignored);
    }

    std::string temp = (dir / (stem_of(file_name) + ".XXXXXX.tmp")).string();
    // mkstemps() fills in the X's inside temp itself; 4 is the length of ".tmp". It creates the
    // file with mode 0600, hence the fchmod().
    int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) return write_failed(target, errno);
    ::fchmod(fd, 0644);
    auto give_up = [&](int err) -> Result<void> {
        ::close(fd);
        ::unlink(temp.c_str());
        return write_failed(target, err);
    };
    // errno is passed by value, before close() and unlink() inside give_up can overwrite it.
    if (!write_all(fd, bytes)) return give_up(errno);
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an empty or partial file.
    if (::fsync(fd) != 0) return give_up(errno);
    // give_up does not fit here, as it would close the descriptor a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return write_failed(target, err);
    }
    // Both paths lie in one folder, so the rename stays on one file system and replaces the target
    // atomically.
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return write_failed(target, err);
    }
    sync_folder(dir);
    return {};
}

}  // namespace vesk::savegame
