#pragma once

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace game {

// Equal to the bit: a -0 is not taken for +0, nor a value for another that compares equal.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The bits of what a vehicle's physics step reads and leaves, as its controller takes them
// to tell whether the step changed anything. A step whose record after it equals the one
// before it changed nothing, and the same step on the same state would change nothing
// again.
//
// Values are compared as bits: a -0 is not taken for +0, and a NaN equals itself. Padding
// inside an added struct can only make two records differ, never make differing values
// look the same, so at worst a step is worked out that could have been skipped.
class RestRecord {
public:
    void clear() { size_ = 0; }
    template <class T>
    void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(extend(sizeof(T)), &value, sizeof(T));
    }
    // A sequence's length and then its elements.
    template <class T>
    void addAll(const std::vector<T>& values) {
        static_assert(std::is_trivially_copyable_v<T>);
        add(values.size());
        if (!values.empty()) std::memcpy(extend(values.size() * sizeof(T)), values.data(), values.size() * sizeof(T));
    }
    void add(const std::string& text) {
        add(text.size());
        if (!text.empty()) std::memcpy(extend(text.size()), text.data(), text.size());
    }

    bool operator==(const RestRecord& other) const {
        return size_ == other.size_ && std::memcmp(bytes_.data(), other.bytes_.data(), size_) == 0;
    }

    // Walks a record, comparing the values added to it with the recorded ones in the same
    // order, without writing anything: it matches when all of them equal the record's and
    // the walk has reached the record's end.
    class Match {
    public:
        explicit Match(const RestRecord& record) : at_(record.bytes_.data()), end_(at_ + record.size_) {}
        template <class T>
        void add(const T& value) {
            static_assert(std::is_trivially_copyable_v<T>);
            same_ = same_ && take<sizeof(T)>(&value);
        }
        template <class T>
        void addAll(const std::vector<T>& values) {
            static_assert(std::is_trivially_copyable_v<T>);
            add(values.size());
            if (!values.empty()) same_ = same_ && take(values.data(), values.size() * sizeof(T));
        }
        void add(const std::string& text) {
            add(text.size());
            if (!text.empty()) same_ = same_ && take(text.data(), text.size());
        }
        bool matches() const { return same_ && at_ == end_; }

    private:
        // A value's bits, compared inline (its size is known).
        template <size_t N>
        bool take(const void* data) {
            if (size_t(end_ - at_) < N || std::memcmp(at_, data, N) != 0) return false;
            at_ += N;
            return true;
        }
        bool take(const void* data, size_t n) {
            if (size_t(end_ - at_) < n || std::memcmp(at_, data, n) != 0) return false;
            at_ += n;
            return true;
        }

        const unsigned char* at_;
        const unsigned char* end_;
        bool same_ = true;
    };

private:
    // The next `n` bytes of the record, to be written.
    unsigned char* extend(size_t n) {
        if (size_ + n > bytes_.size()) grow(size_ + n);
        unsigned char* at = bytes_.data() + size_;
        size_ += n;
        return at;
    }
    void grow(size_t bytes);  // to hold at least `bytes`

    // Grown as needed and kept between records, so that a record allocates nothing once
    // the first has been taken.
    std::vector<unsigned char> bytes_;
    size_t size_ = 0;  // bytes of the current record
};

}  // namespace game
