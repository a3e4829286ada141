#pragma once

#include <string_view>

namespace content {

// The demo city's file (content/city/demo_city.txt), built into the program so that the
// game needs no files beside it.
std::string_view defaultCityText();
inline constexpr std::string_view kDefaultCityName = "demo_city.txt";

}  // namespace content
