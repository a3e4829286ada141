#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "content/city/CityData.h"

namespace content {

// Reads the city file format documented at the top of content/city/demo_city.txt.
// Checks each statement on its own (keyword, count and range of values, duplicates);
// whether the streets and areas fit together is CityLayout's test. Any fault gives
// nullopt and fills `error` with the file name, the line and the reason; nothing throws.
class CityParser {
public:
    static std::optional<CityData> parse(std::string_view text, std::string_view source,
                                         CityError& error);
    // A file that cannot be read is reported as such (line 0).
    static std::optional<CityData> parseFile(const std::filesystem::path& path, CityError& error);
};

}  // namespace content
