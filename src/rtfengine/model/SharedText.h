// An immutable string that its copies share. Font names and link targets
// repeat over millions of font runs (one per table cell in large tables), so
// a run keeps one pointer instead of a string of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace kvelo {

class TSharedText {
public:
    TSharedText() = default;
    // An empty text gets no Rep, so empty() is a null test. A new Rep starts with one reference.
    TSharedText(std::string_view text)
        : rep_(text.empty() ? nullptr : new Rep{{1}, std::string(text)}) {}
    TSharedText(const std::string& text) : TSharedText(std::string_view(text)) {}
    TSharedText(const char* text) : TSharedText(std::string_view(text)) {}
    TSharedText(const TSharedText& other) noexcept : rep_(other.rep_) { Retain(); }
    TSharedText(TSharedText&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
    ~TSharedText() { Release(); }

    // Copy-and-swap: the copy takes its reference before the old text is released in the copy's
    // destructor, so self-assignment keeps the text alive.
    TSharedText& operator=(const TSharedText& other) noexcept {
        TSharedText copy(other);
        Swap(copy);
        return *this;
    }
    // The old rep moves into `taken` and is released when `taken` goes out of scope; `other` is
    // left empty.
    TSharedText& operator=(TSharedText&& other) noexcept {
        TSharedText taken(std::move(other));
        Swap(taken);
        return *this;
    }

    // The text; an empty text owns nothing.
    const std::string& str() const { return rep_ ? rep_->text : Empty(); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    bool empty() const { return rep_ == nullptr; }
    std::size_t size() const { return str().size(); }
    const char* c_str() const { return str().c_str(); }

    // Equal pointers settle it quickly; otherwise the contents decide, so two texts built apart
    // from the same string compare equal.
    friend bool operator==(const TSharedText& a, const TSharedText& b) {
        return a.rep_ == b.rep_ || a.str() == b.str();
    }
    friend bool operator==(const TSharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const std::string& a, const TSharedText& b) { return a == b.str(); }
    friend bool operator==(const TSharedText& a, const char* b) { return a.str() == b; }
    friend bool operator==(const char* a, const TSharedText& b) { return a == b.str(); }
    // Covers TSharedText on the left against any type that has an == with it; the two overloads
    // below cover string and char pointer on the left.
    template <class T> friend bool operator!=(const TSharedText& a, const T& b) {
        return !(a == b);
    }
    friend bool operator!=(const std::string& a, const TSharedText& b) { return !(a == b); }
    friend bool operator!=(const char* a, const TSharedText& b) { return !(a == b); }
    friend std::ostream& operator<<(std::ostream& out, const TSharedText& text) {
        return out << text.str();
    }

private:
    struct Rep {
        std::atomic<uint32_t> refs;
        std::string text;
    };

    // A function-local static lets str() return a reference even when rep_ is null.
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    void Retain() noexcept {
        // A relaxed increment is enough because the caller already holds a reference.
        if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept {
        // The acquire-release decrement makes the thread that drops the last reference see every
        // earlier write before it deletes.
        if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep_;
    }
    void Swap(TSharedText& other) noexcept { std::swap(rep_, other.rep_); }

    Rep* rep_ = nullptr;
};

} // namespace kvelo
