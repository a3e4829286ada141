/*
 * Keeps typed preferences in a map in memory and mirrors them to a JSON file. open() fills the
 * map, the getters read only the map, and each setter checks its text, changes the map and calls
 * changed(), which rewrites the whole file through save(). The unreadable_ flag, set by open(),
 * blocks that last step while the map goes on working. There is no locking, so calls from several
 * threads need their own.
 */
#include "engine/core/Prefs.h"


#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/AtomicFile.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"

namespace engine {

namespace fs = std::filesystem;

void Prefs::open(std::string path) {
    path_ = std::move(path);
    values_.clear();
    unreadable_ = false;
    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    // Other failures, such as a folder that may not be searched, are not taken for a missing file:
    // their type is not regular, so they end in the unreadable branch below.
    if (status.type() == fs::file_type::not_found) return;  // no file yet: empty preferences
    std::ifstream in(path_, std::ios::binary);
    // Kept at once, because later calls may change errno before the message is built.
    const int openErrno = errno;
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    // The type is tested as well, since a directory can open as a stream without an error.
    if (!in || in.bad() || status.type() != fs::file_type::regular) {
        unreadable_ = true;
        const std::string why = !in ? std::strerror(openErrno) : "not a readable file";
        Log::once("prefs-unreadable:" + path_, "Stored preferences in " + path_ + " cannot be read (" + why +
                                                   "); they are left as they are and changes are not stored");
        return;
    }
    const nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
    // An empty file ends here too, as it is not valid JSON. unreadable_ stays false, so the next
    // change replaces the file.
    if (doc.is_discarded() || !doc.is_object()) {
        Log::once("prefs-corrupt:" + path_,
                  "Stored preferences in " + path_ + " are unreadable; starting with none");
        return;
    }
    for (const auto& [key, v] : doc.items()) {
        // Entries of another shape or type are skipped without a message, and the next save writes
        // the file without them.
        if (!v.is_object() || !v.contains("type") || !v.contains("value")) continue;
        const auto& type = v["type"];
        const auto& value = v["value"];
        if (type == "int" && value.is_number_integer()) {
            values_[key] = value.get<int>();
        } else if (type == "float" && value.is_number()) {
            // Whole numbers are accepted here, so a value of 1 loads as 1.0, while an "int" entry
            // holding 1.0 is skipped.
            values_[key] = value.get<float>();
        } else if (type == "string" && value.is_string()) {
            values_[key] = value.get<std::string>();
        }
    }
}

int Prefs::getInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // Types are not converted: a key stored by setFloat gives the fallback here, although hasKey
    // is true for it.
    if (auto* v = std::get_if<int>(&it->second)) return *v;
    return fallback;
}

float Prefs::getFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return fallback;
}

std::string Prefs::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::string(fallback);
}

bool Prefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Prefs::storable(std::string_view key, std::string_view text) const {
    if (utf8::valid(key) && utf8::valid(text)) return true;
    // Logged under the raw key, so each refused key is reported separately, but quoted through
    // excerpt.
    Log::once("prefs-key:" + std::string(key), "Preference " + Log::excerpt(key) +
                                                   " not stored: its key or text is not valid UTF-8");
    return false;
}

void Prefs::setInt(std::string_view key, int value) {
    if (!storable(key)) return;
    values_[std::string(key)] = value;
    changed();
}

void Prefs::setFloat(std::string_view key, float value) {
    if (!storable(key)) return;
    // JSON has no NaN or infinity; they would be written as null, which open() skips, losing the
    // key.
    if (!std::isfinite(value)) value = 0;
    values_[std::string(key)] = value;
    changed();
}

void Prefs::setString(std::string_view key, std::string_view value) {
    if (!storable(key, value)) return;
    values_[std::string(key)] = std::string(value);
    changed();
}

void Prefs::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    changed();
}

void Prefs::deleteAll() {
    values_.clear();
    // Writes even when the map was already empty, unlike deleteKey on a missing key.
    changed();
}

void Prefs::changed() {
    // The result is dropped: after a failed write the value stays in memory, and the next change
    // tries again with the whole map.
    if (!path_.empty()) save();
}

bool Prefs::save() const {
    if (path_.empty() || unreadable_) return false;
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, v] : values_) {
        // The type is written beside the value so that open() restores the same alternative, as in
        // {"type": "float", "value": 0.5}.
        if (auto* i = std::get_if<int>(&v)) doc[key] = {{"type", "int"}, {"value", *i}};
        if (auto* f = std::get_if<float>(&v)) doc[key] = {{"type", "float"}, {"value", *f}};
        if (auto* s = std::get_if<std::string>(&v)) doc[key] = {{"type", "string"}, {"value", *s}};
    }
    // Only valid UTF-8 is ever stored, so nothing is lost to the replacement character.
    const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    const char* step = nullptr;
    if (writeFileAtomically(path_, text, step)) return true;
    Log::once("prefs-write:" + path_,
              std::string("Could not store preferences in ") + path_ + ": " + step + " (" + std::strerror(errno) + ")");
    return false;
}

std::string Prefs::defaultDataDir() {
    // A variable that is set but empty counts as unset. The last resort is relative to the working
    // directory, and no folder is created here.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        return (fs::path(xdg) / "citydrive").string();
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return (fs::path(home) / ".local" / "share" / "citydrive").string();
    return ".citydrive";
}

}  // namespace engine
