/*
 * Turns the argument list into an Options value, or into one error message. parse() walks the
 * words once from left to right, with a small helper that fetches an option's value and
 * parseInteger checking the numbers. The first problem ends the walk and discards everything
 * gathered so far. Whether named files, scenes and cameras exist is not checked here; that is left
 * to the code that uses them.
 */
#include "app/Options.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/net/Http.h"
#include "game/ui/AdsHandler.h"

namespace {
// Accepts the text only if strtoll consumes all of it and the result lies within min and max, both
// included. "60x" is refused because parsing stops at the x. On failure out is left unwritten, so
// callers must not read it. Empty text is refused first, since strtoll would return 0 with end
// already at the terminator.
bool parseInteger(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}
}  // namespace

// Several figures here are typed by hand and must follow their constants: 600 frames and the 1 s
// tail are set in GameApp.cpp, 1000 is kMaxFrameRate, and the defaults are the member initialisers
// of Options.
const char* Options::usage() {
    return "usage: citydrive [options]\n"
           "  --headless          run without a window (also when no display exists)\n"
           "  --frames N          stop after N frames (headless: 600, or 1 s after the input script ends)\n"
           "  --fps N             headless frames per second of game time, 1 to 1000 (default 60)\n"
           "  --seed N            seed of the random numbers (default 1)\n"
           "  --scene NAME        scene to load: city (default), track, ground, bike or showroom\n"
           "  --city FILE         build the city from this city file instead of the built-in one\n"
           "  --data-dir DIR      folder for stored preferences\n"
           "  --input FILE        scripted input events (see README)\n"
           "  --report FILE       write a JSON report at exit\n"
           "  --screenshot FILE   write the last frame as PNG\n"
           "  --camera NAME       show the view of the scene's camera object NAME\n"
           "                      (the city has \"Overview Camera\", \"Street Camera\" and\n"
           "                      \"Junction Camera\")\n"
           "  --audio-out FILE    write the mixed sound of the run as WAV\n"
           "  --ads NAME          advertising provider: none (default), demo\n"
           "  --house-ad-server URL  base address of the house-ad server (https; http only to\n"
           "                      127.0.0.1); unset, no house ad is asked for\n"
           "  --controls MODE     simple (keyboard and mouse, default) or touch (on-screen controls)\n"
           "  --markers           draw the editor markers (car bodies, centres of mass) over the view\n"
           "  --night             the city by night: a faint moon and a dark sky\n"
           "  --traffic N         place N traffic cars on the scene's lanes at start, watched\n"
           "                      for the report's \"traffic\" record (distances, red-light\n"
           "                      stops, standing times)\n"
           "  --help              this text\n";
}

// Every path that returns nothing has set error first. A repeated option overwrites the earlier
// value, so the last one wins. Names must match a whole word, so "--fps=30" is reported as
// unknown. An error after --help still counts as an error, because help is only recorded here and
// acted on by the caller.
std::optional<Options> Options::parse(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next word as the value and moves i onto it, so the loop's own ++i then goes
        // past it: with "--fps 30 --night", i steps from 0 to 1 here and on to 2. A missing or
        // empty word is an error. A word that starts with dashes is taken as it is, so "--scene
        // --night" asks for a scene called "--night".
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--markers") {
            o.markers = true;
        } else if (a == "--night") {
            o.night = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            long long n;
            if (!value(v)) return std::nullopt;
            // 0 is allowed and differs from leaving the option out, which keeps the optional empty
            // and lets the run choose its own length.
            if (!parseInteger(v, 0, kMaxFrames, n)) {
                error = "--frames takes a whole number from 0, not '" + engine::Log::excerpt(v) + "'";
                return std::nullopt;
            }
            // The cast loses nothing even where long has 32 bits, as the limit of 1000000000 is
            // below 2147483647.
            o.frames = long(n);
        } else if (a == "--fps") {
            long long n;
            if (!value(v)) return std::nullopt;
            // The lower bound of 1 matters: GameApp divides by this rate to get the length of a
            // frame.
            if (!parseInteger(v, 1, kMaxFrameRate, n)) {
                error = "--fps takes a whole number from 1 to 1000, not '" + engine::Log::excerpt(v) + "'";
                return std::nullopt;
            }
            o.frameRate = int(n);
        } else if (a == "--seed") {
            long long n;
            if (!value(v)) return std::nullopt;
            // The upper bound of 2 to the power 62 fits a signed long long, and with negatives
            // refused the conversion to uint64_t keeps the value.
            if (!parseInteger(v, 0, (1LL << 62), n)) {
                error = "--seed takes a whole number from 0, not '" + engine::Log::excerpt(v) + "'";
                return std::nullopt;
            }
            o.seed = uint64_t(n);
        } else if (a == "--traffic") {
            long long n;
            if (!value(v)) return std::nullopt;
            if (!parseInteger(v, 0, kMaxTraffic, n)) {
                error = "--traffic takes a whole number from 0 to " + std::to_string(kMaxTraffic) + ", not '" +
                        engine::Log::excerpt(v) + "'";
                return std::nullopt;
            }
            o.traffic = int(n);
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--city") {
            if (!value(o.cityFile)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--input") {
            if (!value(o.inputFile)) return std::nullopt;
        } else if (a == "--report") {
            if (!value(o.reportFile)) return std::nullopt;
        } else if (a == "--camera") {
            if (!value(o.cameraName)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshotFile)) return std::nullopt;
        } else if (a == "--audio-out") {
            if (!value(o.audioOutFile)) return std::nullopt;
        } else if (a == "--controls") {
            if (!value(v)) return std::nullopt;
            if (v != "simple" && v != "touch") {
                error = "--controls takes simple or touch, not '" + engine::Log::excerpt(v) + "'";
                return std::nullopt;
            }
            o.touchControls = v == "touch";
        } else if (a == "--ads") {
            if (!value(o.adsProvider)) return std::nullopt;
            // The name is stored before it is checked, which does no harm because a refusal
            // returns nothing. Without the option the string stays empty rather than "none".
            if (o.adsProvider != "none" && o.adsProvider != "demo") {
                error = "--ads takes none or demo, not '" + engine::Log::excerpt(o.adsProvider) + "'";
                return std::nullopt;
            }
        } else if (a == "--house-ad-server") {
            if (!value(o.houseAdServer)) return std::nullopt;
            // The check is made on the base address joined with the query path, not on the base
            // alone. An empty answer means the address is accepted; otherwise it is the reason
            // shown to the user.
            const std::string why =
                engine::Http::addressRefusal(o.houseAdServer + game::AdsHandler::kQueryPath);
            if (!why.empty()) {
                error = "--house-ad-server: " + why;
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + engine::Log::excerpt(a) + "'";
            return std::nullopt;
        }
    }
    return o;
}
