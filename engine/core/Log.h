#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

// The engine's plain-message log. Messages go to stderr and to any sinks (tests
// capture them). logOnce() prints a message the first time its key is seen.
class Log {
public:
    enum class Level { Info, Warning, Error };
    using Sink = std::function<void(Level, const std::string&)>;

    static void info(std::string_view message);
    static void warning(std::string_view message);
    static void error(std::string_view message);
    static void write(Level level, std::string_view message);
    // Prints `message` once per `key` for the life of the process (or until resetOnce()).
    static void once(std::string_view key, std::string_view message, Level level = Level::Warning);
    static void resetOnce();
    // `text` fit to be quoted in a message: at most about `maxBytes` bytes of it (cut at a
    // character boundary, "..." marking the cut), each control character, each bidi
    // control and each byte that is not well-formed UTF-8 written as \xNN bytes, so no
    // input reaches a terminal raw.
    static std::string excerpt(std::string_view text, size_t maxBytes = 80);

    // A sink sees every message; returns an id for removeSink().
    static int addSink(Sink sink);
    static void removeSink(int id);
    // When false, messages reach the sinks only (quiet benchmarks and tests).
    static void setEcho(bool echo);

private:
    struct State;
    static State& state();
};

// Collects log lines while it lives; used by tests to check what was reported.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // How many captured lines contain `text`.
    int count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    void clear() { lines_.clear(); }

private:
    int id_;
    std::vector<std::string> lines_;
};

}  // namespace engine
