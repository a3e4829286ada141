#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testing_support {

// A w x h PNG of one colour, encoded in memory.
std::string encodePng(int w, int h);
// A real PNG whose header claims a picture of w x h pixels.
std::string pngClaiming(uint32_t w, uint32_t h);
// Writes a self-signed certificate for 127.0.0.1 ("cert.pem") and its key ("key.pem")
// into `dir`, for an HTTPS server that no client should trust.
void writeSelfSignedCertificate(const std::filesystem::path& dir);

}  // namespace testing_support
