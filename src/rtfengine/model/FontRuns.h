// The font runs of a paragraph, a vector of TFontObj whose copies share one
// array until one of them is changed. The paragraphs of a large table mostly
// have one run equal to their neighbours': sharing it, a table of a million
// cells keeps one array of runs instead of a million (see ShareIfEqual).
//
// Reading through a const list never copies. The non-const accessors give
// the list an array of its own first, so a reference they return changes
// this list only; like std::vector, appending, inserting or erasing
// invalidates iterators and references.
#pragma once

#include "rtfengine/model/Font.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace kvelo {

class TFontRuns {
public:
    using value_type = TFontObj;
    using iterator = TFontObj*;
    using const_iterator = const TFontObj*;

    TFontRuns() noexcept = default;
    TFontRuns(const TFontRuns& other) noexcept : rep_(other.rep_) { Retain(); }
    TFontRuns(TFontRuns&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}
    TFontRuns& operator=(const TFontRuns& other) noexcept {
        TFontRuns copy(other);
        std::swap(rep_, copy.rep_);
        return *this;
    }
    TFontRuns& operator=(TFontRuns&& other) noexcept {
        TFontRuns taken(std::move(other));
        std::swap(rep_, taken.rep_);
        return *this;
    }
    ~TFontRuns() { Release(); }

    std::size_t size() const { return rep_ ? rep_->size : 0; }
    bool empty() const { return size() == 0; }

    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + size(); }
    const TFontObj& operator[](std::size_t i) const { return Data()[i]; }
    const TFontObj& front() const { return Data()[0]; }
    const TFontObj& back() const { return Data()[size() - 1]; }

    iterator begin() { return Own(); }
    iterator end() { return Own() + size(); }
    TFontObj& operator[](std::size_t i) { return Own()[i]; }
    TFontObj& front() { return Own()[0]; }
    TFontObj& back() { return Own()[size() - 1]; }

    void push_back(TFontObj run) {
        Reserve(size() + 1);
        new (Data() + rep_->size) TFontObj(std::move(run));
        ++rep_->size;
    }

    // Inserts before `position` (an iterator of this list).
    iterator insert(const_iterator position, TFontObj run) {
        const auto index = static_cast<std::size_t>(position - Data());
        push_back(std::move(run));
        std::rotate(Data() + index, Data() + size() - 1, Data() + size());
        return Data() + index;
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = static_cast<std::size_t>(first - Data());
        const auto count = static_cast<std::size_t>(last - first);
        TFontObj* data = Own();
        std::move(data + from + count, data + size(), data + from);
        for (std::size_t i = 0; i < count; ++i)
            data[--rep_->size].~TFontObj();
        return data + from;
    }

    void clear() noexcept {
        Release();
        rep_ = nullptr;
    }

    // Takes other's array when both hold the same runs, giving up its own.
    void ShareIfEqual(const TFontRuns& other) {
        if (rep_ == other.rep_ || !std::equal(begin(), end(), other.begin(), other.end())) return;
        *this = other;
    }

    // True when both lists use the same array (for tests of the sharing).
    bool SharesArrayWith(const TFontRuns& other) const {
        return rep_ != nullptr && rep_ == other.rep_;
    }

private:
    // The runs follow the header in the same allocation.
    struct alignas(TFontObj) Rep {
        std::atomic<uint32_t> refs;
        uint32_t size;
        uint32_t capacity;
    };

    static TFontObj* RunsOf(Rep* rep) { return reinterpret_cast<TFontObj*>(rep + 1); }
    TFontObj* Data() const { return rep_ ? RunsOf(rep_) : nullptr; }

    static Rep* Allocate(std::size_t capacity) {
        if (capacity > UINT32_MAX) throw std::length_error("TFontRuns");
        void* bytes = ::operator new(sizeof(Rep) + capacity * sizeof(TFontObj));
        return new (bytes) Rep{{1}, 0, static_cast<uint32_t>(capacity)};
    }

    // Puts the runs into a new array of `capacity` (moved when no other
    // list shares them) and lets go of the old.
    void Reallocate(std::size_t capacity) {
        Rep* fresh = Allocate(capacity);
        const bool shared = rep_ && rep_->refs.load(std::memory_order_acquire) != 1;
        for (std::size_t i = 0; i < size(); ++i) {
            if (shared)
                new (RunsOf(fresh) + i) TFontObj(Data()[i]);
            else
                new (RunsOf(fresh) + i) TFontObj(std::move(Data()[i]));
        }
        fresh->size = static_cast<uint32_t>(size());
        Release();
        rep_ = fresh;
    }

    void Reserve(std::size_t needed) {
        const std::size_t capacity = rep_ ? rep_->capacity : 0;
        if (needed > capacity)
            Reallocate(std::max(needed, 2 * capacity));
        else if (rep_->refs.load(std::memory_order_acquire) != 1)
            Reallocate(capacity);
    }

    TFontObj* Own() {
        if (rep_ && rep_->refs.load(std::memory_order_acquire) != 1) Reallocate(rep_->size);
        return Data();
    }

    void Retain() noexcept {
        if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept {
        if (!rep_ || rep_->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        for (std::size_t i = 0; i < rep_->size; ++i)
            RunsOf(rep_)[i].~TFontObj();
        rep_->~Rep();
        ::operator delete(rep_);
    }

    Rep* rep_ = nullptr;
};

} // namespace kvelo
