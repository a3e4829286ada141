#pragma once

#include <string>

#include "engine/core/Image.h"

namespace engine {

// Writes `image` as a PNG file. True only when every byte reached the file and it was
// closed without an error (a full disk fails here, not later).
bool writePng(const Image& image, const std::string& path);

}  // namespace engine
