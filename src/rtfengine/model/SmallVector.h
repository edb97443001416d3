// A vector that keeps its first element inline. Most table cells hold one
// paragraph of one font run, and a table may have millions of cells: a list of
// one element then needs no array on the heap. Appending, inserting or erasing
// invalidates iterators, as for std::vector.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace kvelo {

template <class T> class TSmallVector {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    TSmallVector() noexcept {}
    // Reserving first makes an n-element copy allocate once; for one element reserve(1) does
    // nothing and the element goes inline.
    TSmallVector(const TSmallVector& other) {
        reserve(other.size_);
        for (const T& element : other)
            push_back(element);
    }
    TSmallVector(TSmallVector&& other) noexcept { MoveFrom(other); }
    // The copy is built before anything changes, so a throwing element copy leaves this vector as
    // it was.
    TSmallVector& operator=(const TSmallVector& other) {
        if (this != &other) {
            TSmallVector copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    TSmallVector& operator=(TSmallVector&& other) noexcept {
        if (this != &other) {
            // Elements are destroyed and the array freed first because MoveFrom needs an empty
            // inline target.
            clear();
            FreeArray();
            MoveFrom(other);
        }
        return *this;
    }
    ~TSmallVector() {
        clear();
        FreeArray();
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    iterator begin() { return Data(); }
    iterator end() { return Data() + size_; }
    const_iterator begin() const { return Data(); }
    const_iterator end() const { return Data() + size_; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    T& operator[](std::size_t i) { return Data()[i]; }
    const T& operator[](std::size_t i) const { return Data()[i]; }
    T& front() { return Data()[0]; }
    const T& front() const { return Data()[0]; }
    T& back() { return Data()[size_ - 1]; }
    const T& back() const { return Data()[size_ - 1]; }

    void push_back(T element) {
        // Capacity grows 1, 2, 4, 8: the third push_back with capacity 2 reserves 4.
        if (size_ == capacity_) reserve(std::size_t{capacity_} * 2);
        new (Data() + size_) T(std::move(element));
        ++size_;
    }

    // Inserts before `position`.
    iterator insert(const_iterator position, T element) {
        // The index is taken before push_back because growth reallocates and invalidates
        // `position`. The new last element is then rotated into place: inserting x at 1 in [a,b,c]
        // gives [a,b,c,x] and then [a,x,b,c].
        const auto index = static_cast<std::size_t>(position - Data());
        push_back(std::move(element));
        T* data = Data();
        std::rotate(data + index, data + size_ - 1, data + size_);
        return data + index;
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        T* data = Data();
        const auto from = static_cast<std::size_t>(first - data);
        const auto count = static_cast<std::size_t>(last - first);
        // The tail moves down and the vacated slots are destroyed from the end. For size 5,
        // erasing [1,3) moves elements 3 and 4 to 1 and 2, destroys slots 4 and 3, and leaves size
        // 3.
        std::move(data + from + count, data + size_, data + from);
        for (std::size_t i = 0; i < count; ++i)
            data[--size_].~T();
        return data + from;
    }

    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) return;
        // Size and capacity are stored as uint32_t.
        if (capacity > UINT32_MAX) throw std::length_error("TSmallVector::reserve");
        T* array = std::allocator<T>().allocate(capacity);
        T* old = Data();
        // Each element moves to the new array, and its old copy is destroyed, so FreeArray has no
        // live element to leave behind.
        for (uint32_t i = 0; i < size_; ++i) {
            new (array + i) T(std::move(old[i]));
            old[i].~T();
        }
        // capacity_ still holds the old value here, so FreeArray frees the old array with its own
        // size. It does nothing when the old storage was inline.
        FreeArray();
        storage_.many = array;
        capacity_ = static_cast<uint32_t>(capacity);
    }

    void clear() noexcept {
        T* data = Data();
        for (uint32_t i = 0; i < size_; ++i)
            data[i].~T();
        size_ = 0;
    }

private:
    // A heap array is only made by reserve for a capacity above 1, so capacity 1 can only mean
    // inline storage.
    bool IsInline() const { return capacity_ == 1; }
    T* Data() { return IsInline() ? &storage_.one : storage_.many; }
    const T* Data() const { return IsInline() ? &storage_.one : storage_.many; }

    // Takes other's elements; this vector must hold none and have no array.
    void MoveFrom(TSmallVector& other) noexcept {
        // An empty inline source needs nothing; one inline element is moved and destroyed; a heap
        // array's pointer is taken. The source ends empty and inline.
        if (other.IsInline()) {
            if (other.size_ == 1) {
                new (&storage_.one) T(std::move(other.storage_.one));
                other.storage_.one.~T();
            }
        } else {
            storage_.many = other.storage_.many;
            other.storage_.many = nullptr;
        }
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.size_ = 0;
        other.capacity_ = 1;
    }

    void FreeArray() noexcept {
        if (IsInline()) return;
        std::allocator<T>().deallocate(storage_.many, capacity_);
        storage_.many = nullptr;
        capacity_ = 1;
    }

    // Inline: `one` is alive while size_ is 1. Otherwise `many` points at
    // capacity_ slots, the first size_ of them alive.
    union Storage {
        // `one` is not constructed here; push_back and MoveFrom construct it, and the vector's
        // destructor ends it, so the union destructor is empty.
        Storage() : many(nullptr) {}
        ~Storage() {}
        T one;
        T* many;
    } storage_;
    uint32_t size_ = 0;
    uint32_t capacity_ = 1;
};

} // namespace kvelo
