#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Input.h"

namespace engine {

// A timed list of input events, read from a text file, one event a line:
//
//   <seconds> key down|up <Key>          e.g.  0.5 key down W
//   <seconds> axis <name> <value>        holds "Horizontal"/"Vertical" at a raw value
//   <seconds> vaxis <name> <value>       sets a virtual axis ("HorizontalJoystick", ...)
//   <seconds> button down|up <name>      a virtual button ("Jump", ...)
//   <seconds> pointer down|up <id> <x> <y>
//   <seconds> pointer move <id> <x> <y>
//   <seconds> mouse <dx> <dy>            pointer motion in pixels
//   <seconds> ui press|release|click <name>   an on-screen button by name
//   <seconds> quit                       ends the run
//
// Times are seconds of unscaled game time since start; '#' starts a comment. A name
// with blanks is written in double quotes:  1.0 vaxis "Camera X" 0.5
// Messages about a line quote at most about 80 characters of it, control bytes escaped.
class InputScript {
public:
    struct Event {
        double time = 0;
        std::string command;  // key, axis, vaxis, button, pointer, mouse, ui, quit
        std::string action;   // down, up, move, press, release, click
        std::string name;
        int id = 0;
        float a = 0, b = 0;
        int line = 0;
    };

    // Parses text; on failure returns nothing and sets `error` to "line N: ...". A time
    // past `maxSeconds` is such a failure.
    static std::optional<InputScript> parse(const std::string& text, std::string& error,
                                            double maxSeconds = std::numeric_limits<double>::max());
    // Reads any readable file (a pipe too) and parses it; `error` then starts with the path.
    static std::optional<InputScript> load(const std::string& path, std::string& error,
                                           double maxSeconds = std::numeric_limits<double>::max());

    // Posts every event due at `time` that was not posted yet. Returns true once a quit
    // event has been reached.
    bool apply(Input& input, double time);
    bool finished() const { return next_ >= events_.size(); }
    const std::vector<Event>& events() const { return events_; }
    double duration() const { return events_.empty() ? 0 : events_.back().time; }

private:
    std::vector<Event> events_;
    size_t next_ = 0;
};

}  // namespace engine
