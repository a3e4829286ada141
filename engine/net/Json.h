#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// JSON from outside the game (web replies, files) read without exceptions: invalid
// text, wrong types and missing keys come back as a message, never as a throw into the
// frame. Any thread.
class Json {
public:
    // The parsed value, or nothing with `error` set ("line 1, column 5: ...").
    static std::optional<nlohmann::json> parse(std::string_view text, std::string& error);

    // Converts with the type's from_json; nothing with `error` set when the value does
    // not have the shape T expects.
    template <class T>
    static std::optional<T> as(const nlohmann::json& value, std::string& error) {
        try {
            return value.get<T>();
        } catch (const nlohmann::json::exception& e) {
            error = e.what();
        } catch (const std::exception& e) {
            error = e.what();
        }
        return std::nullopt;
    }

    // parse() then as<T>().
    template <class T>
    static std::optional<T> parseAs(std::string_view text, std::string& error) {
        auto value = parse(text, error);
        if (!value) return std::nullopt;
        return as<T>(*value, error);
    }

    // The string under `key` when `object` is an object holding a string there.
    static std::optional<std::string> string(const nlohmann::json& object, std::string_view key);
};

}  // namespace engine
