#include "engine/core/InputScript.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
bool readNumber(std::istringstream& in, float& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(out);
}
}  // namespace

std::optional<InputScript> InputScript::parse(const std::string& text, std::string& error) {
    InputScript script;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why + " (\"" + raw + "\")";
        return std::nullopt;
    };
    while (std::getline(lines, raw)) {
        ++lineNo;
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream in(line);
        float t;
        std::string first;
        if (!(in >> first)) continue;  // blank or comment
        {
            std::istringstream tin(first);
            if (!readNumber(tin, t) || t < 0) return fail("expected a time in seconds");
        }
        Event e;
        e.time = t;
        e.line = lineNo;
        if (!(in >> e.command)) return fail("expected a command");
        if (e.command == "key") {
            if (!(in >> e.action >> e.name) || (e.action != "down" && e.action != "up"))
                return fail("expected: key down|up <Key>");
            if (keyFromName(e.name) == Key::Unknown) return fail("unknown key " + e.name);
        } else if (e.command == "axis" || e.command == "vaxis") {
            if (!(in >> e.name) || !readNumber(in, e.a)) return fail("expected: " + e.command + " <name> <value>");
        } else if (e.command == "button") {
            if (!(in >> e.action >> e.name) || (e.action != "down" && e.action != "up"))
                return fail("expected: button down|up <name>");
        } else if (e.command == "pointer") {
            if (!(in >> e.action >> e.id) || (e.action != "down" && e.action != "up" && e.action != "move") ||
                !readNumber(in, e.a) || !readNumber(in, e.b))
                return fail("expected: pointer down|up|move <id> <x> <y>");
        } else if (e.command == "mouse") {
            if (!readNumber(in, e.a) || !readNumber(in, e.b)) return fail("expected: mouse <dx> <dy>");
        } else if (e.command == "ui") {
            if (!(in >> e.action >> e.name) ||
                (e.action != "press" && e.action != "release" && e.action != "click"))
                return fail("expected: ui press|release|click <name>");
        } else if (e.command == "quit") {
        } else {
            return fail("unknown command " + e.command);
        }
        std::string extra;
        if (in >> extra) return fail("unexpected " + extra);
        script.events_.push_back(std::move(e));
    }
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    return script;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string& error) {
    std::error_code ec;
    std::ifstream file(path, std::ios::binary);
    // A folder opens as a stream on this system but reads as nothing.
    if (!file || !std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read input file " + path;
        return std::nullopt;
    }
    std::stringstream ss;
    ss << file.rdbuf();
    if (file.bad()) {
        error = "cannot read input file " + path;
        return std::nullopt;
    }
    auto s = parse(ss.str(), error);
    if (!s) error = path + ": " + error;
    return s;
}

bool InputScript::apply(Input& input, double time) {
    bool quit = false;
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
            if (e.action != "release") input.postUiButton(e.name, true);
            if (e.action != "press") input.postUiButton(e.name, false);
        } else if (e.command == "quit") {
            quit = true;
        }
    }
    return quit;
}

}  // namespace engine
