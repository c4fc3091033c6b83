#pragma once
// A one-way channel between two threads with a sending and a receiving end. Dropping or
// closing either end closes the channel: a blocked receiver wakes with none, a later send
// fails. Capacity 0 means unbounded.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "core/smart_ptr.h"

namespace vesk::llm_link {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    size_t capacity = 0;
    bool closed = false;

    void close() {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        ready.notify_all();
    }
};

template <class T>
class Sender {
public:
    Sender() = default;
    explicit Sender(std::shared_ptr<ChannelState<T>> s) : state_(std::move(s)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& o) noexcept {
        close();
        state_ = std::move(o.state_);
        return *this;
    }
    ~Sender() { close(); }

    // Never blocks: false when the channel is full or closed (the value is dropped).
    bool try_send(T value) {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->closed) return false;
            if (state_->capacity != 0 && state_->items.size() >= state_->capacity) return false;
            state_->items.push_back(std::move(value));
        }
        state_->ready.notify_one();
        return true;
    }
    // Never blocks: on a full channel the oldest waiting value gives way to this one, so the
    // receiver always finds the newest. False only when closed.
    bool send_replacing(T value) {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->closed) return false;
            if (state_->capacity != 0 && state_->items.size() >= state_->capacity) state_->items.pop_front();
            state_->items.push_back(std::move(value));
        }
        state_->ready.notify_one();
        return true;
    }
    void close() {
        if (state_) state_->close();
        state_.reset();
    }
    const std::shared_ptr<ChannelState<T>>& state() const { return state_; }

private:
    std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<ChannelState<T>> s) : state_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& o) noexcept {
        close();
        state_ = std::move(o.state_);
        return *this;
    }
    ~Receiver() { close(); }

    // Waits for a value; none once the channel is closed and empty.
    std::optional<T> recv() {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return !state_->items.empty() || state_->closed; });
        return take(lock);
    }
    // A waiting value or none; never blocks.
    std::optional<T> try_recv() {
        if (!state_) return std::nullopt;
        std::unique_lock lock(state_->mutex);
        return take(lock);
    }
    void close() {
        if (state_) state_->close();
        state_.reset();
    }

private:
    std::optional<T> take(std::unique_lock<std::mutex>&) {
        if (state_->items.empty()) return std::nullopt;
        T value = std::move(state_->items.front());
        state_->items.pop_front();
        return value;
    }
    std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(size_t capacity) {
    auto state = std::make_shared<ChannelState<T>>();
    state->capacity = capacity;
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace vesk::llm_link
