#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// Stored key-value preferences (integers, floats, strings) kept in one file in the
// user's data folder. Every change is written at once, to a temporary file that is
// flushed and then renamed over the old one, so a crash or kill at any moment leaves
// either the old or the new file; the temporary file's name is this process's own, so
// two games sharing a data folder never rename each other's half-written files. A
// corrupt file is reported once, read as empty and replaced by the next change. A file
// that exists but cannot be read (its permissions) is reported once and never
// replaced: changes then live in memory only. A key or string that is not valid UTF-8
// cannot be stored: it is refused (reported once) and the other preferences are kept.
class Prefs {
public:
    Prefs() = default;  // in memory only, until open()
    // Reads `path` if it exists; later changes are written there.
    void open(std::string path);
    const std::string& path() const { return path_; }

    int getInt(std::string_view key, int fallback = 0) const;
    float getFloat(std::string_view key, float fallback = 0) const;
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    bool hasKey(std::string_view key) const;

    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();
    // Writes the file now; false (and a message logged once) when it could not be
    // written or must not be replaced. Never throws.
    bool save() const;

    // Where preferences live when no folder is given: $XDG_DATA_HOME/citydrive or
    // ~/.local/share/citydrive.
    static std::string defaultDataDir();

private:
    using Value = std::variant<int, float, std::string>;
    void changed();
    // False (after a message logged once) when `key` or `text` cannot be stored.
    bool storable(std::string_view key, std::string_view text = {}) const;
    std::string path_;
    bool unreadable_ = false;  // the file exists but could not be read: leave it alone
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
