#include "engine/net/Json.h"

namespace engine {

std::optional<nlohmann::json> Json::parse(std::string_view text, std::string& error) {
    // The library reports the place of an error only through its exception, which is
    // caught right here.
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

std::optional<std::string> Json::string(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace engine
