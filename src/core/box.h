#pragma once
// Box<T>: an optional T kept on the heap, so that a record holding one needs only T's
// declaration. The API is std::optional's (emplace, reset, has_value, *, ->, value, assignment
// of a T or std::nullopt). T must be complete where a Box<T> is destroyed, emplaced or assigned:
// a record with Box members defines its constructors and destructor out of line where every
// T is known.

#include <optional>
#include <type_traits>
#include <utility>

namespace vesk {

template <class T>
class Box {
public:
    Box() = default;
    Box(std::nullopt_t) {}
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;
    Box(Box&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Box& operator=(Box&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~Box() { reset(); }

    Box& operator=(std::nullopt_t) {
        reset();
        return *this;
    }
    // Assigns into the held value, or makes one from v when empty (as std::optional does).
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Box> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
                 std::is_constructible_v<T, U> && std::is_assignable_v<T&, U>)
    Box& operator=(U&& v) {
        if (p_)
            *p_ = std::forward<U>(v);
        else
            p_ = new T(std::forward<U>(v));
        return *this;
    }
    // Takes an optional's value, or empties the box.
    Box& operator=(std::optional<T>&& v) {
        if (v)
            *this = std::move(*v);
        else
            reset();
        return *this;
    }

    template <class... Args>
    T& emplace(Args&&... args) {
        reset();
        p_ = new T(std::forward<Args>(args)...);
        return *p_;
    }
    void reset() noexcept {
        static_assert(sizeof(T) > 0, "Box<T> is destroyed where T is incomplete");
        delete std::exchange(p_, nullptr);
    }

    bool has_value() const noexcept { return p_ != nullptr; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    T* operator->() noexcept { return p_; }
    const T* operator->() const noexcept { return p_; }
    T& operator*() noexcept { return *p_; }
    const T& operator*() const noexcept { return *p_; }
    T& value() {
        if (!p_) throw std::bad_optional_access();
        return *p_;
    }
    const T& value() const {
        if (!p_) throw std::bad_optional_access();
        return *p_;
    }

    friend bool operator==(const Box& b, std::nullopt_t) noexcept { return !b.p_; }

private:
    T* p_ = nullptr;
};

}  // namespace vesk
