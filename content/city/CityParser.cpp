/*
 * Turns the text of a city file into CityData, one statement per line, and stops at the first
 * fault. parseFile reads the file and passes its text to parse, where a Reader cuts it into lines
 * and words. A Statement hands out the words in order and throws a Fault when one does not fit;
 * Reader::run catches it and adds the line number. Statements may come in any order, so checks
 * that compare one with another, such as a street against the grid, wait until the whole text has
 * been read.
 */
#include "content/city/CityParser.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace content {

std::string CityError::text() const {
    if (line > 0) return source + ":" + std::to_string(line) + ": " + message;
    return source + ": " + message;
}

namespace {

// Largest number of columns or rows. A grid of n columns has n + 1 street lines, so line and
// junction numbers may reach 64 while cell numbers stop at 63.
constexpr int kMaxGrid = 64;
// Limit on the longer side of the city. The ranges of the single statements alone would allow 64
// blocks of 500 m, which is 32000 m.
constexpr float kMaxAcross = 4000;  // m

// A fault found while reading one statement; turned into a CityError with its line.
struct Fault {
    std::string message;
};

// The words are views into the line, so the text must outlive them. '\r' counts as a blank, which
// lets files with Windows line ends parse the same way. Trailing blanks add no empty word.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// The words of one statement, read left to right with range checks.
class Statement {
public:
    // Needs at least one word, because keyword() reads the first without a check; Reader::run
    // skips lines that have none.
    explicit Statement(std::vector<std::string_view> words) : words_(std::move(words)) {}

    std::string_view keyword() const { return words_[0]; }
    bool more() const { return next_ < words_.size(); }
    // Looks at the next word without consuming it, and gives an empty view at the end instead of
    // throwing. Optional parts of a statement are tested this way.
    std::string_view peek() const { return more() ? words_[next_] : std::string_view(); }

    // Consumes the next word. `what` names the expected value in the error message only.
    std::string_view word(const char* what) {
        if (!more()) throw Fault{engine::Log::excerpt(keyword()) + ": missing " + what};
        return words_[next_++];
    }
    // Both limits are inclusive.
    int integer(const char* what, int lo, int hi) {
        const std::string_view w = word(what);
        int v = 0;
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        // The number must use up the whole word, so "12x" is refused. from_chars also takes no
        // leading plus sign, and reports a value too large for an int through ec.
        if (ec != std::errc() || end != w.data() + w.size())
            throw Fault{engine::Log::excerpt(keyword()) + ": " + what + " '" + engine::Log::excerpt(w) +
                        "' is not a whole number"};
        if (v < lo || v > hi)
            throw Fault{engine::Log::excerpt(keyword()) + ": " + what + " " + std::to_string(v) +
                        " is outside " + std::to_string(lo) + ".." + std::to_string(hi)};
        return v;
    }
    float number(const char* what, float lo, float hi) {
        const std::string_view w = word(what);
        float v = 0;
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        // from_chars accepts "inf" and "nan". The finite check has to come before the range check,
        // since a NaN compares false with both limits and would pass it.
        if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v))
            throw Fault{engine::Log::excerpt(keyword()) + ": " + what + " '" + engine::Log::excerpt(w) +
                        "' is not a number"};
        if (v < lo || v > hi) {
            // A stream prints a limit such as 2.5 in short form, where std::to_string would write
            // 2.500000.
            std::ostringstream s;
            s << engine::Log::excerpt(keyword()) << ": " << what << " " << engine::Log::excerpt(w) << " is outside " << lo << ".." << hi;
            throw Fault{s.str()};
        }
        return v;
    }
    void expect(std::string_view literal) {
        // A string_view need not end in a null character, so a temporary string supplies one; it
        // lives until the call to word() is over.
        const std::string_view w = word(std::string(literal).c_str());
        if (w != literal)
            throw Fault{engine::Log::excerpt(keyword()) + ": expected '" + engine::Log::excerpt(literal) +
                        "', found '" + engine::Log::excerpt(w) + "'"};
    }
    // Called after the last value of a statement, so that surplus words are a fault and not
    // silently ignored.
    void end() const {
        if (more())
            throw Fault{engine::Log::excerpt(keyword()) + ": unexpected '" + engine::Log::excerpt(words_[next_]) + "'"};
    }

private:
    std::vector<std::string_view> words_;
    size_t next_ = 1;
};

JunctionControl readControl(Statement& s) {
    const std::string_view w = s.word("control (give-way or lights)");
    if (w == "give-way") return JunctionControl::GiveWay;
    if (w == "lights") return JunctionControl::Lights;
    throw Fault{engine::Log::excerpt(s.keyword()) + ": unknown control '" + engine::Log::excerpt(w) +
                "' (give-way or lights)"};
}

// Reads the part shared by "junctions" and "junction": the control, then an optional green time.
// For "junction" the caller has already consumed the column and row. Without a green time, the
// value already in `j` stays.
void readJunction(Statement& s, JunctionDef& j) {
    j.control = readControl(s);
    if (s.more()) {
        // Refuses a green time after give-way, where it would have no effect.
        if (j.control != JunctionControl::Lights)
            throw Fault{engine::Log::excerpt(s.keyword()) + ": a green time needs lights"};
        j.greenTime = s.number("green time", 1, 600);
    }
    s.end();
}

// Takes a word the caller has already read; the statement only supplies the keyword for the
// message. Six hex digits of either case are needed, with no leading '#', as that would start a
// comment. "ff8000" gives 1, 128 / 255 (about 0.502) and 0.
engine::Vec3 readColour(Statement& s, std::string_view w) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    engine::Vec3 rgb(0);
    bool ok = w.size() == 6;
    // Testing `ok` in the loop condition keeps a word of the wrong length from being indexed, and
    // stops at the first bad digit.
    for (int i = 0; ok && i < 3; ++i) {
        const int hi = hex(w[size_t(2 * i)]), lo = hex(w[size_t(2 * i + 1)]);
        ok = hi >= 0 && lo >= 0;
        if (ok) rgb[i] = float(hi * 16 + lo) / 255.0f;
    }
    if (!ok)
        throw Fault{engine::Log::excerpt(s.keyword()) + ": colour '" + engine::Log::excerpt(w) + "' is not rrggbb"};
    return rgb;
}

// Collects the statements of one text into data_. run() moves the result out, so a Reader serves
// for a single run.
class Reader {
public:
    Reader(std::string_view source) { data_.source = std::string(source); }

    std::optional<CityData> run(std::string_view text, CityError& error) {
        int lineNo = 0;
        size_t pos = 0;
        // A last line without a newline ends at text.size(), which puts pos one past it and ends
        // the loop. Text that ends in a newline gives one more, empty line, which is skipped.
        while (pos <= text.size()) {
            size_t eol = text.find('\n', pos);
            if (eol == std::string_view::npos) eol = text.size();
            std::string_view line = text.substr(pos, eol - pos);
            pos = eol + 1;
            ++lineNo;
            // The comment is cut off before the split, so a line holding only a comment has no
            // words and is skipped, though it still counts in the line number.
            if (const size_t hash = line.find('#'); hash != std::string_view::npos)
                line = line.substr(0, hash);
            std::vector<std::string_view> words = splitWords(line);
            if (words.empty()) continue;
            try {
                Statement s(std::move(words));
                statement(s, lineNo);
            } catch (const Fault& f) {
                // The Fault carries only a message; the source and line are added here, so the
                // reading code need not know them.
                error = {data_.source, lineNo, f.message};
                return std::nullopt;
            }
        }
        // Checked after the last line because the order is free. The other statements may be
        // absent, and their fields then keep the values CityData starts with.
        for (const char* required : {"grid", "block", "buildings", "colours"})
            if (!seen_.count(required)) {
                error = {data_.source, 0, std::string("no '") + required + "' line"};
                return std::nullopt;
            }
        // A city much wider than the demo's kilometre would take minutes and gigabytes to
        // build (its navigation mesh above all): refuse it here, naming the grid.
        const float across = float(std::max(data_.columns, data_.rows)) * data_.blockSize;
        if (across > kMaxAcross) {
            const auto grid = seen_.find("grid");
            error = {data_.source, grid != seen_.end() ? grid->second : 0,
                     "grid: the city would be " + std::to_string(int(across)) + " m across; at most " +
                         std::to_string(int(kMaxAcross)) + " m (columns or rows times the block size)"};
            return std::nullopt;
        }
        // Street ranges default to the whole line, which needs the grid size.
        for (StreetDef& st : data_.streets) {
            // A north-south street lies on a line between columns and crosses the rows. With 5
            // columns and 3 rows its line may be 0 to 5 and its end at most 3; for an east-west
            // street the two swap.
            const int crossing = st.axis == StreetAxis::NorthSouth ? data_.rows : data_.columns;
            const int lines = st.axis == StreetAxis::NorthSouth ? data_.columns : data_.rows;
            if (st.line > lines) {
                error = {data_.source, st.sourceLine,
                         "street: line " + std::to_string(st.line) + " is outside the grid (0.." +
                             std::to_string(lines) + ")"};
                return std::nullopt;
            }
            // A negative `to` means the statement gave no range. A given `to` is at least 1.
            if (st.to < 0) st.to = crossing;
            // A given `from` needs no check of its own, as street() already made `to` the larger
            // of the two.
            if (st.to > crossing) {
                error = {data_.source, st.sourceLine,
                         "street: 'to' " + std::to_string(st.to) + " is outside the grid (0.." +
                             std::to_string(crossing) + ")"};
                return std::nullopt;
            }
        }
        // Junctions sit on street lines, so a column equal to data_.columns is the east edge and
        // valid. Areas and the start name cells, which end one lower; hence the >= in their
        // checks.
        for (const JunctionDef& j : data_.junctions)
            if (j.column > data_.columns || j.row > data_.rows) {
                error = {data_.source, j.sourceLine, "junction: (" + std::to_string(j.column) + ", " +
                                                         std::to_string(j.row) + ") is outside the grid"};
                return std::nullopt;
            }
        // Testing the last cell is enough, since the first was read as no greater. Overlaps
        // between areas are not looked for here.
        for (const AreaDef& a : data_.areas)
            if (a.column1 >= data_.columns || a.row1 >= data_.rows) {
                error = {data_.source, a.sourceLine, "area: cell (" + std::to_string(a.column1) + ", " +
                                                         std::to_string(a.row1) + ") is outside the grid"};
                return std::nullopt;
            }
        if (data_.startColumn >= data_.columns || data_.startRow >= data_.rows) {
            error = {data_.source, data_.startSourceLine, "start: cell is outside the grid"};
            return std::nullopt;
        }
        return std::move(data_);
    }

private:
    // Records the keyword of a statement that may appear once. emplace leaves an existing entry
    // alone, so the message can name the line of the first use. Streets, junctions and areas may
    // repeat and do not come through here.
    void once(const Statement& s, int line) {
        const std::string key(s.keyword());
        if (auto [it, fresh] = seen_.emplace(key, line); !fresh)
            throw Fault{key + ": given twice (first on line " + std::to_string(it->second) + ")"};
    }

    // Reads one statement into data_. Only limits known from the statement itself or from earlier
    // lines are tested here; those that depend on the grid are left to run().
    void statement(Statement& s, int line) {
        const std::string_view k = s.keyword();
        if (k == "grid") {
            once(s, line);
            data_.columns = s.integer("columns", 1, kMaxGrid);
            data_.rows = s.integer("rows", 1, kMaxGrid);
            s.end();
        } else if (k == "block") {
            once(s, line);
            data_.blockSize = s.number("size", 40, 500);
            s.end();
        } else if (k == "lane") {
            once(s, line);
            data_.laneWidth = s.number("width", 2.5f, 6);
            s.end();
        } else if (k == "pavement") {
            once(s, line);
            data_.pavementWidth = s.number("width", 1, 12);
            s.end();
        } else if (k == "kerb") {
            once(s, line);
            data_.kerbHeight = s.number("height", 0, 0.3f);
            s.end();
        } else if (k == "parking") {
            once(s, line);
            data_.parkingWidth = s.number("width", 2, 4);
            s.end();
        } else if (k == "street") {
            street(s, line);
        } else if (k == "junctions") {
            once(s, line);
            data_.junctionDefault.sourceLine = line;
            readJunction(s, data_.junctionDefault);
        } else if (k == "junction") {
            // Starts from a fresh JunctionDef, so nothing is copied from the "junctions" line, and
            // the control must be given again.
            JunctionDef j;
            j.sourceLine = line;
            j.column = s.integer("column", 0, kMaxGrid);
            j.row = s.integer("row", 0, kMaxGrid);
            readJunction(s, j);
            for (const JunctionDef& other : data_.junctions)
                if (other.column == j.column && other.row == j.row)
                    throw Fault{"junction: (" + std::to_string(j.column) + ", " + std::to_string(j.row) +
                                ") given twice (first on line " + std::to_string(other.sourceLine) + ")"};
            data_.junctions.push_back(j);
        } else if (k == "park" || k == "water" || k == "square") {
            AreaDef a;
            a.kind = k == "park" ? AreaKind::Park : k == "water" ? AreaKind::Water : AreaKind::Square;
            a.sourceLine = line;
            a.column0 = s.integer("first column", 0, kMaxGrid - 1);
            a.row0 = s.integer("first row", 0, kMaxGrid - 1);
            // The first cell is the lower limit for the last, so a reversed area is refused and
            // equal numbers give a single cell. "park 2 1 3 1" covers columns 2 and 3 of row 1.
            a.column1 = s.integer("last column", a.column0, kMaxGrid - 1);
            a.row1 = s.integer("last row", a.row0, kMaxGrid - 1);
            // Water must give a beach width, though it may be 0. For a park or square, a further
            // number is caught by end().
            if (a.kind == AreaKind::Water) a.beach = s.number("beach width", 0, 30);
            s.end();
            data_.areas.push_back(a);
        } else if (k == "start") {
            once(s, line);
            data_.startSourceLine = line;
            data_.startColumn = s.integer("column", 0, kMaxGrid - 1);
            data_.startRow = s.integer("row", 0, kMaxGrid - 1);
            s.end();
        } else if (k == "buildings") {
            once(s, line);
            data_.buildingMinHeight = s.number("lowest height", 3, 300);
            // The lowest height is the lower limit here, so the range cannot be reversed; equal
            // heights are accepted.
            data_.buildingMaxHeight = s.number("highest height", data_.buildingMinHeight, 300);
            data_.lotsPerSide = s.integer("plots per side", 1, 8);
            s.end();
        } else if (k == "colours") {
            once(s, line);
            while (s.more()) data_.buildingColours.push_back(readColour(s, s.word("colour")));
            if (data_.buildingColours.empty()) throw Fault{"colours: at least one colour is needed"};
        } else if (k == "parked") {
            once(s, line);
            data_.parkedCars = s.integer("cars", 0, 2000);
            data_.parkedBikes = s.integer("bikes", 0, 2000);
            s.end();
        } else if (k == "seed") {
            once(s, line);
            // The upper limit, 2 to the power 30, still fits the int that integer() reads.
            data_.seed = uint64_t(s.integer("seed", 0, 1 << 30));
            s.end();
        } else {
            throw Fault{"unknown keyword '" + engine::Log::excerpt(k) + "'"};
        }
    }

    // Reads the parts in a fixed order: axis, line, kind, lanes, direction (one-way only), then an
    // optional range and an optional "parking". An example is "street ns 2 one-way 2 north from 0
    // to 3 parking"; "parking" before "from" would be refused by end().
    void street(Statement& s, int line) {
        StreetDef st;
        st.sourceLine = line;
        const std::string_view axis = s.word("axis (ns or ew)");
        if (axis == "ns") st.axis = StreetAxis::NorthSouth;
        else if (axis == "ew") st.axis = StreetAxis::EastWest;
        else throw Fault{"street: unknown axis '" + engine::Log::excerpt(axis) + "' (ns or ew)"};
        // Only a coarse limit, because the grid line may still follow; run() tests against the
        // real grid.
        st.line = s.integer("line", 0, kMaxGrid);
        const std::string_view kind = s.word("kind (one-way or two-way)");
        if (kind == "one-way") st.oneWay = true;
        else if (kind != "two-way")
            throw Fault{"street: unknown kind '" + engine::Log::excerpt(kind) + "' (one-way or two-way)"};
        st.lanes = s.integer("lanes", 1, 4);
        // The direction word must suit the axis: north or east is stored as 1, south or west as
        // -1. A two-way street takes no such word.
        if (st.oneWay) {
            const std::string_view d = s.word("direction");
            const bool ns = st.axis == StreetAxis::NorthSouth;
            if (d == (ns ? "north" : "east")) st.direction = 1;
            else if (d == (ns ? "south" : "west")) st.direction = -1;
            else
                throw Fault{"street: direction '" + engine::Log::excerpt(d) + "' does not fit a" +
                            (ns ? " ns street (north or south)" : "n ew street (east or west)")};
        }
        if (s.peek() == "from") {
            s.expect("from");
            st.from = s.integer("from", 0, kMaxGrid);
            s.expect("to");
            // The end must lie beyond the start, so a street spans at least one block: after "from
            // 2" the lowest valid end is 3.
            st.to = s.integer("to", st.from + 1, kMaxGrid);
        }
        if (s.peek() == "parking") {
            s.expect("parking");
            st.parking = true;
        }
        s.end();
        // A line holds one street at most, even if the ranges of two would not touch.
        for (const StreetDef& other : data_.streets)
            if (other.axis == st.axis && other.line == st.line)
                throw Fault{"street: line " + std::to_string(st.line) + " already has a street (line " +
                            std::to_string(other.sourceLine) + ")"};
        data_.streets.push_back(st);
    }

    CityData data_;
    // Keyword to the line of its first use, for the statements that go through once(); run() also
    // uses it to find missing ones.
    std::map<std::string, int> seen_;
};

}  // namespace

// Each call makes its own Reader, so nothing carries over from one text to the next.
std::optional<CityData> CityParser::parse(std::string_view text, std::string_view source,
                                          CityError& error) {
    return Reader(source).run(text, error);
}

std::optional<CityData> CityParser::parseFile(const std::filesystem::path& path, CityError& error) {
    // A folder opens as a stream here but holds no text.
    std::error_code ec;
    // With an error code this call does not throw. A path that does not exist gives false and is
    // reported by the failed open below.
    if (std::filesystem::is_directory(path, ec)) {
        error = {path.filename().string(), 0, "cannot read the city file '" + path.string() + "': it is a folder"};
        return std::nullopt;
    }
    // Binary mode leaves the line ends as they are; splitWords drops the '\r'.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = {path.filename().string(), 0, "cannot open the city file '" + path.string() + "'"};
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file arrives as empty text, so parse reports the missing "grid" line.
    text << in.rdbuf();
    if (in.bad()) {
        error = {path.filename().string(), 0, "cannot read the city file '" + path.string() + "'"};
        return std::nullopt;
    }
    // Errors in the text name the file without its folder, while the read errors above also quote
    // the full path.
    return parse(text.str(), path.filename().string(), error);
}

}  // namespace content
