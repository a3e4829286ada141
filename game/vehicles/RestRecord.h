#pragma once

#include <cstdint>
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

// The bits in which the `N` bytes at `a` and at `b` differ, folded into one word (0 when
// they are the same), read a word at a time without a branch.
template <size_t N>
uint64_t differingBits(const unsigned char* a, const unsigned char* b) {
    auto word = [](const unsigned char* p, auto w) {
        std::memcpy(&w, p, sizeof(w));
        return uint64_t(w);
    };
    uint64_t d = 0;
    size_t i = 0;
    for (; i + 8 <= N; i += 8) d |= word(a + i, uint64_t{}) ^ word(b + i, uint64_t{});
    if constexpr (N % 8 >= 4) d |= word(a + i, uint32_t{}) ^ word(b + i, uint32_t{}), i += 4;
    if constexpr (N % 4 >= 2) d |= word(a + i, uint16_t{}) ^ word(b + i, uint16_t{}), i += 2;
    if constexpr (N % 2 == 1) d |= word(a + i, uint8_t{}) ^ word(b + i, uint8_t{});
    return d;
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
    // The values one after the other, in one go: a record of many small values (a
    // controller's settings) grows once for all of them.
    template <class... T>
    void add(const T&... values) {
        static_assert((std::is_trivially_copyable_v<T> && ...));
        unsigned char* at = extend((sizeof(T) + ...));
        ((std::memcpy(at, &values, sizeof(T)), at += sizeof(T)), ...);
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
        // A record never grown holds no bytes to compare (and no buffer).
        return size_ == other.size_ && (size_ == 0 || std::memcmp(bytes_.data(), other.bytes_.data(), size_) == 0);
    }

    // Walks a record, comparing the values added to it with the recorded ones in the same
    // order, without writing anything: it matches when all of them equal the record's and
    // the walk has reached the record's end.
    class Match {
    public:
        explicit Match(const RestRecord& record) : at_(record.bytes_.data()), end_(at_ + record.size_) {}
        // Several values are compared with the record after one look at its length, all
        // of them word by word without stopping at the first that differs (at rest none
        // does).
        template <class... T>
        void add(const T&... values) {
            static_assert((std::is_trivially_copyable_v<T> && ...));
            constexpr size_t n = (sizeof(T) + ...);
            if (!same_ || size_t(end_ - at_) < n) {
                same_ = false;
                return;
            }
            const unsigned char* at = at_;
            uint64_t differ = 0;
            ((differ |= differingBits<sizeof(T)>(at, reinterpret_cast<const unsigned char*>(&values)),
              at += sizeof(T)),
             ...);
            same_ = differ == 0;
            at_ = at;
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
        // A run of bytes of a length known only now (a list, a text), word by word too.
        bool take(const void* data, size_t n) {
            if (size_t(end_ - at_) < n) return false;
            const auto* b = static_cast<const unsigned char*>(data);
            uint64_t differ = 0;
            size_t i = 0;
            for (; i + 8 <= n; i += 8) differ |= differingBits<8>(at_ + i, b + i);
            for (; i < n; ++i) differ |= differingBits<1>(at_ + i, b + i);
            at_ += n;
            return differ == 0;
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
