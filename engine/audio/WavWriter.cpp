/*
 * Converts float samples to little-endian 16-bit PCM and keeps the WAV header in step with them.
 * Opening writes a header with a data size of zero, writing appends converted samples and counts
 * frames, and closing seeks back and writes the header again with the real sizes. The stream's
 * open state decides what is allowed: a failed write closes it, after which further writes and a
 * close return false.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {
// Low byte first whatever the host's byte order: 0x1234 is written as 34 12.
void put16(std::ofstream& o, uint16_t v) {
    const char b[2] = {char(v & 0xff), char(v >> 8)};
    o.write(b, 2);
}
void put32(std::ofstream& o, uint32_t v) {
    const char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char(v >> 24)};
    o.write(b, 4);
}
}  // namespace

WavWriter::WavWriter(int sampleRate, int channels) : sampleRate_(sampleRate), channels_(channels) {}

WavWriter::~WavWriter() { close(); }

// Writes 44 bytes at the current stream position, so close has to seek to 0 first. The RIFF size
// leaves out its own first 8 bytes, hence 36 + dataBytes. For 44100 Hz stereo, blockAlign is 4 and
// the byte rate 176400.
void WavWriter::writeHeader(uint32_t dataBytes) {
    const uint16_t blockAlign = uint16_t(channels_ * 2);
    out_.write("RIFF", 4);
    put32(out_, 36 + dataBytes);
    out_.write("WAVEfmt ", 8);
    put32(out_, 16);
    put16(out_, 1);  // PCM
    put16(out_, uint16_t(channels_));
    put32(out_, uint32_t(sampleRate_));
    put32(out_, uint32_t(sampleRate_) * blockAlign);
    put16(out_, blockAlign);
    put16(out_, 16);
    out_.write("data", 4);
    put32(out_, dataBytes);
}

bool WavWriter::open(const std::string& path) {
    close();
    frames_ = 0;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        out_.close();
        return false;
    }
    writeHeader(0);
    return bool(out_);
}

bool WavWriter::write(const float* samples, size_t frames) {
    if (!out_.is_open()) return false;
    std::vector<char> bytes(frames * size_t(channels_) * 2);
    for (size_t i = 0; i < frames * size_t(channels_); ++i) {
        // Infinities become silence as well, not full scale. Clamping first keeps the rounded
        // value within int16_t: -1 gives -32767 and 1 gives 32767.
        const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        const auto v = int16_t(std::lround(s * 32767.0f));
        bytes[2 * i] = char(uint16_t(v) & 0xff);
        bytes[2 * i + 1] = char(uint16_t(v) >> 8);
    }
    out_.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out_) {
        out_.close();
        return false;
    }
    frames_ += frames;
    return true;
}

bool WavWriter::close() {
    if (!out_.is_open()) return false;
    // Counted in 64 bits, then capped so that adding 36 in the header cannot wrap around 32 bits.
    const uint64_t bytes = frames_ * uint64_t(channels_) * 2;
    out_.seekp(0);
    writeHeader(uint32_t(std::min<uint64_t>(bytes, 0xffffffffu - 36)));
    out_.flush();
    // Taken before closing, so that a failed seek, header write or flush counts as well as a
    // failed close.
    const bool ok = bool(out_);
    out_.close();
    return ok && !out_.fail();
}

}  // namespace engine
