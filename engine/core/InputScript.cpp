/*
 * Reads a timed input script and plays it into an Input. parse() cuts each line into words, checks
 * them against the command's form and stores an Event, then sorts the events by time. load() wraps
 * it with file reading and puts the path in front of its errors. apply() walks the sorted list
 * with a cursor that only moves forward, so each event is posted once. Forms and key names are
 * checked while parsing, which lets apply() run without an error path.
 */
#include "engine/core/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {

namespace {

// The words of one line: split at blanks, a word in double quotes may hold blanks and
// '#', and '#' elsewhere starts a comment. False for a quote that is not closed.
bool splitWords(std::string_view line, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            words.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '#' &&
                   line[j] != '"')
                ++j;
            words.emplace_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

// The whole word must be a number, so "1.5x" fails. The range test comes before the cast because a
// double may not fit T: 1e39 is finite as a double but too large for a float.
template <typename T>
bool readNumber(const std::string& word, T& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(v) || std::abs(v) > double(std::numeric_limits<T>::max()))
        return false;
    out = T(v);
    return true;
}

// Reads the words of one line in turn.
class Words {
public:
    explicit Words(std::vector<std::string> words) : words_(std::move(words)) {}
    bool word(std::string& out) {
        if (next_ >= words_.size()) return false;
        out = words_[next_++];
        return true;
    }
    // Uses up the word even when it is not a number, so a caller must drop the line on failure
    // rather than try another reading.
    bool number(float& out) { return next_ < words_.size() && readNumber(words_[next_++], out); }
    bool integer(int& out) {
        if (next_ >= words_.size()) return false;
        const std::string& w = words_[next_++];
        // strtol reports overflow through errno but does not clear it, so an old error would
        // otherwise fail a good number. The int limits are tested as well because long may be
        // wider.
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(w.c_str(), &end, 10);
        if (w.empty() || errno != 0 || *end != '\0' || v < std::numeric_limits<int>::min() ||
            v > std::numeric_limits<int>::max())
            return false;
        out = int(v);
        return true;
    }
    bool more() const { return next_ < words_.size(); }

private:
    std::vector<std::string> words_;
    size_t next_ = 0;
};

}  // namespace

std::optional<InputScript> InputScript::parse(const std::string& text, std::string& error, double maxSeconds) {
    InputScript script;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    // Captures by reference, so the message shows the line number and text current at the call.
    // Blank and comment lines are counted too.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why + " (\"" + Log::excerpt(raw) + "\")";
        return std::nullopt;
    };
    while (std::getline(lines, raw)) {
        ++lineNo;
        std::vector<std::string> split;
        if (!splitWords(raw, split)) return fail("a name in double quotes has no closing quote");
        if (split.empty()) continue;  // blank or comment
        Words in(std::move(split));
        std::string first;
        // The result needs no check: split is not empty here, so there is a first word.
        in.word(first);
        Event e;
        e.line = lineNo;
        if (!readNumber(first, e.time) || e.time < 0) return fail("expected a time in seconds");
        if (e.time > maxSeconds) {
            std::ostringstream why;
            why << "time " << e.time << " s is past the longest run (" << maxSeconds << " s)";
            return fail(why.str());
        }
        if (!in.word(e.command)) return fail("expected a command");
        if (e.command == "key") {
            // The || chain reads the words from left to right and stops at the first one missing,
            // so the order of the tests is the order of the words.
            if (!in.word(e.action) || !in.word(e.name) || (e.action != "down" && e.action != "up"))
                return fail("expected: key down|up <Key>");
            if (keyFromName(e.name) == Key::Unknown) return fail("unknown key " + Log::excerpt(e.name));
        } else if (e.command == "axis" || e.command == "vaxis") {
            // The axis name is not checked here. Input ignores an unknown name for axis, while
            // vaxis creates it.
            if (!in.word(e.name) || !in.number(e.a)) return fail("expected: " + e.command + " <name> <value>");
        } else if (e.command == "button") {
            if (!in.word(e.action) || !in.word(e.name) || (e.action != "down" && e.action != "up"))
                return fail("expected: button down|up <name>");
        } else if (e.command == "pointer") {
            if (!in.word(e.action) || !in.integer(e.id) ||
                (e.action != "down" && e.action != "up" && e.action != "move") || !in.number(e.a) || !in.number(e.b))
                return fail("expected: pointer down|up|move <id> <x> <y>");
        } else if (e.command == "mouse") {
            if (!in.number(e.a) || !in.number(e.b)) return fail("expected: mouse <dx> <dy>");
        } else if (e.command == "ui") {
            if (!in.word(e.action) || !in.word(e.name) ||
                (e.action != "press" && e.action != "release" && e.action != "click"))
                return fail("expected: ui press|release|click <name>");
        } else if (e.command == "quit") {
        } else {
            return fail("unknown command " + Log::excerpt(e.command));
        }
        std::string extra;
        // Every command must use up its words exactly, so a stray one, such as a third number
        // after mouse, fails the line.
        if (in.word(extra)) return fail("unexpected " + Log::excerpt(extra));
        script.events_.push_back(std::move(e));
    }
    // Lines may come in any time order. The sort is stable so that events at the same time keep
    // file order: a key down and key up both at 0.5 must not swap.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return script;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string& error, double maxSeconds) {
    // Any readable file will do, a pipe too; a folder opens as a stream here but holds no text.
    std::error_code ec;
    // With the error code, a failed check does not throw; it counts as "not a folder" and the open
    // below decides.
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot read input file " + path + ": it is a folder";
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read input file " + path + " (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    // An empty file is no error: it gives a script without events, for which finished() is true at
    // once.
    std::stringstream ss;
    ss << file.rdbuf();
    if (file.bad()) {
        error = "cannot read input file " + path;
        return std::nullopt;
    }
    auto s = parse(ss.str(), error, maxSeconds);
    if (!s) error = path + ": " + error;
    return s;
}

// Returns true only from the call that passes the quit event, so the caller must act on it then.
// Other events due in that call are still posted, even those after quit.
bool InputScript::apply(Input& input, double time) {
    bool quit = false;
    // The small margin absorbs rounding in summed frame times: ten steps of 0.1 add up to just
    // under 1.0, yet an event at 1.0 is due.
    while (next_ < events_.size() && events_[next_].time <= time + 1e-9) {
        const Event& e = events_[next_++];
        if (e.command == "key") {
            input.postKey(keyFromName(e.name), e.action == "down");
        } else if (e.command == "axis") {
            input.postAxisHold(e.name, e.a);
        } else if (e.command == "vaxis") {
            input.setVirtualAxis(e.name, e.a);
        } else if (e.command == "button") {
            input.setVirtualButton(e.name, e.action == "down");
        } else if (e.command == "pointer") {
            if (e.action == "move") {
                input.postPointerMove(e.id, Vec2(e.a, e.b));
            } else {
                input.postPointer(e.id, Vec2(e.a, e.b), e.action == "down");
            }
        } else if (e.command == "mouse") {
            input.postMouseMotion(Vec2(e.a, e.b));
        } else if (e.command == "ui") {
            // A click passes both tests and posts the press before the release; press and release
            // each pass one.
            if (e.action != "release") input.postUiButton(e.name, true);
            if (e.action != "press") input.postUiButton(e.name, false);
        } else if (e.command == "quit") {
            quit = true;
        }
    }
    return quit;
}

}  // namespace engine
