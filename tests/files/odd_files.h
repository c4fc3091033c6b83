#pragma once
// What a broken disk, a mistaken copy or a hostile download can leave where the game expects a
// file: a folder, a FIFO (opening or reading it blocks), a link to an endless device. And a
// bound for calls that would block or run away on them if the reader let them through.

#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>

namespace vesk::test {

enum class OddFile { Folder, Fifo, EndlessDevice };

inline constexpr OddFile ODD_FILES[] = {OddFile::Folder, OddFile::Fifo, OddFile::EndlessDevice};

inline std::string_view odd_name(OddFile kind) {
    switch (kind) {
    case OddFile::Folder: return "folder";
    case OddFile::Fifo: return "fifo";
    case OddFile::EndlessDevice: return "link to /dev/zero";
    }
    return "?";
}

// The word the reader's refusal uses for what is at the path (a link is followed).
inline std::string_view odd_kind_word(OddFile kind) {
    switch (kind) {
    case OddFile::Folder: return "папка";
    case OddFile::Fifo: return "FIFO";
    case OddFile::EndlessDevice: return "символьное устройство";
    }
    return "?";
}

// Puts the odd thing at path, replacing whatever was there.
inline void make_odd_file(const std::filesystem::path& path, OddFile kind) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    switch (kind) {
    case OddFile::Folder: std::filesystem::create_directory(path); break;
    case OddFile::Fifo:
        if (::mkfifo(path.c_str(), 0600) != 0) std::abort();
        break;
    case OddFile::EndlessDevice: std::filesystem::create_symlink("/dev/zero", path); break;
    }
}

inline constexpr std::chrono::seconds CALL_BOUND{20};

// Runs fn on a thread of its own and gives its result, or none when it has not returned within
// the bound. A call that never returns is left behind, detached, so the test fails instead of
// hanging (std::async would wait for it in the future's destructor). What fn throws is thrown
// here. A promise rather than a std::packaged_task: GCC 12 at -O2 falsely reports the task's
// inlined result handling inside <future> as freeing an object not on the heap.
template <class F>
std::optional<std::invoke_result_t<F>> call_bounded(F fn, std::chrono::seconds bound = CALL_BOUND) {
    using R = std::invoke_result_t<F>;
    auto result = std::make_shared<std::promise<R>>();
    std::future<R> done = result->get_future();
    std::thread([result, fn = std::move(fn)]() mutable {
        try {
            result->set_value(fn());
        } catch (...) {
            result->set_exception(std::current_exception());
        }
    }).detach();
    if (done.wait_for(bound) != std::future_status::ready) return std::nullopt;
    return done.get();
}

}  // namespace vesk::test
