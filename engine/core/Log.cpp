/*
 * Sends messages to stderr and to registered sinks, with one mutex guarding the shared state.
 * info(), warning(), error() and once() all end in write(), which copies what it needs under the
 * lock and delivers after letting go. LogCapture is a sink that keeps lines for as long as it
 * lives.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

#include "engine/core/Utf8.h"

namespace engine {

struct Log::State {
    std::mutex mutex;
    std::unordered_set<std::string> onceKeys;
    std::map<int, Sink> sinks;
    int nextSink = 1;
    bool echo = true;
};

Log::State& Log::state() {
    static State s;
    return s;
}

void Log::info(std::string_view message) { write(Level::Info, message); }
void Log::warning(std::string_view message) { write(Level::Warning, message); }
void Log::error(std::string_view message) { write(Level::Error, message); }

void Log::write(Level level, std::string_view message) {
    State& s = state();
    std::map<int, Sink> sinks;
    bool echo;
    {
        std::lock_guard lock(s.mutex);
        // Sinks run from this copy without the lock, so one may itself log or add and remove sinks
        // without a deadlock.
        sinks = s.sinks;
        echo = s.echo;
    }
    const std::string text(message);
    if (echo) {
        const char* prefix = level == Level::Error ? "error: " : level == Level::Warning ? "warning: " : "";
        std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    }
    for (auto& [id, sink] : sinks) sink(level, text);
}

void Log::once(std::string_view key, std::string_view message, Level level) {
    State& s = state();
    {
        // The inner scope frees the mutex before write() locks it again.
        std::lock_guard lock(s.mutex);
        if (!s.onceKeys.emplace(key).second) return;
    }
    write(level, message);
}

std::string Log::excerpt(std::string_view text, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const utf8::Sequence seq = utf8::sequenceAt(text, i);
        // C0 and C1 controls and DEL steer terminals, bidi controls reorder what a viewer
        // shows; broken bytes may be anything.
        const bool control = seq.length == 0 || utf8::isControl(seq.codepoint) ||
                             utf8::isBidiControl(seq.codepoint);
        std::string piece;
        if (control) {
            // A broken byte has length 0 and is taken singly, so the loop always advances.
            const size_t n = seq.length == 0 ? 1 : seq.length;
            for (size_t k = 0; k < n; ++k) {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(static_cast<unsigned char>(text[i + k])));
                piece += hex;
            }
            i += n;
        } else {
            piece.assign(text.substr(i, seq.length));
            i += seq.length;
        }
        // A piece goes in whole or not at all, and the dots come on top of maxBytes: "ab",
        // newline, "cd" with a limit of 5 gives "ab...".
        if (out.size() + piece.size() > maxBytes) return out + "...";
        out += piece;
    }
    return out;
}

void Log::resetOnce() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.onceKeys.clear();
}

int Log::addSink(Sink sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and are not reused after removal. The map calls sinks in that order.
    const int id = s.nextSink++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::setEcho(bool echo) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

// The sink holds `this`, so the object must stay at one address until its destructor removes the
// sink.
LogCapture::LogCapture()
    : id_(Log::addSink([this](Log::Level, const std::string& line) { lines_.push_back(line); })) {}

LogCapture::~LogCapture() { Log::removeSink(id_); }

// Counts lines, not occurrences. Lines carry no "error: " prefix, as only stderr gets it.
int LogCapture::count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
