#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db {

// The rows of a dataset by position, in a gap buffer: one array with a hole that sits where rows
// were last added or removed. Reading a row by its position costs one comparison more than a
// plain array. Adding or removing a row costs the distance from the last place something was
// added or removed, so the usual runs of work — removing rows one after the other where the
// cursor stands or down the list, appending, clearing from the top — cost the same per row
// however long the list is, where an array or a deque would shift up to half the rows each time.
template <class T> class DatasetRows {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        const_iterator() = default;
        const_iterator(const DatasetRows* rows, size_t index) : rows_(rows), index_(index) {}
        reference operator*() const { return (*rows_)[index_]; }
        pointer operator->() const { return &(*rows_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return index_ == other.index_; }

    private:
        const DatasetRows* rows_ = nullptr;
        size_t index_ = 0;
    };

    size_t size() const { return buf_.size() - gapLength(); }
    bool empty() const { return size() == 0; }
    void clear() {
        buf_.clear();
        gapStart_ = gapEnd_ = 0;
    }

    T& operator[](size_t i) { return buf_[slot(i)]; }
    const T& operator[](size_t i) const { return buf_[slot(i)]; }
    const T& at(size_t i) const {
        if (i >= size())
            throw std::out_of_range("dataset row out of range");
        return buf_[slot(i)];
    }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The value becomes row pos; the rows from pos on move one down.
    void insert(size_t pos, T value) {
        if (gapLength() == 0) {
            // Grow by half again, the hole at the end, so that appending stays amortised constant.
            const size_t n = buf_.size();
            buf_.resize(n + std::max<size_t>(16, n / 2));
            gapStart_ = n;
            gapEnd_ = buf_.size();
        }
        moveGap(pos);
        buf_[gapStart_++] = std::move(value);
    }
    void push_back(T value) { insert(size(), std::move(value)); }

    // Removes row pos and gives it back; the rows after it move one up.
    T take(size_t pos) {
        if (pos >= size())
            throw std::out_of_range("dataset row out of range");
        moveGap(pos);
        T taken = std::move(buf_[gapEnd_]);
        ++gapEnd_;
        return taken;
    }

    void assign(std::vector<T> rows) {
        buf_ = std::move(rows);
        gapStart_ = gapEnd_ = 0;
    }

    // The rows as one plain array, for work on all of them at once (sorting, removing many by a
    // rule). The array may be changed in any way; the rows are what it holds afterwards.
    std::vector<T>& contiguous() {
        if (gapLength() > 0) {
            moveGap(size());
            buf_.resize(gapStart_);
        }
        gapStart_ = gapEnd_ = 0;
        return buf_;
    }

private:
    size_t gapLength() const { return gapEnd_ - gapStart_; }
    size_t slot(size_t i) const { return i < gapStart_ ? i : i + gapLength(); }

    // Puts the hole before row pos, moving the rows between its old and new place across it.
    void moveGap(size_t pos) {
        const size_t length = gapLength();
        if (length == 0) {
            gapStart_ = gapEnd_ = pos;
            return;
        }
        if (pos < gapStart_) {
            std::move_backward(buf_.begin() + std::ptrdiff_t(pos), buf_.begin() + std::ptrdiff_t(gapStart_),
                               buf_.begin() + std::ptrdiff_t(gapEnd_));
        } else if (pos > gapStart_) {
            std::move(buf_.begin() + std::ptrdiff_t(gapEnd_),
                      buf_.begin() + std::ptrdiff_t(gapEnd_ + pos - gapStart_),
                      buf_.begin() + std::ptrdiff_t(gapStart_));
        }
        gapStart_ = pos;
        gapEnd_ = pos + length;
    }

    std::vector<T> buf_;
    size_t gapStart_ = 0; // the hole is buf_[gapStart_, gapEnd_)
    size_t gapEnd_ = 0;
};

} // namespace db
