#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace engine {

// Writes 16-bit PCM WAV files from float samples (-1..1, limited; NaN written as 0).
class WavWriter {
public:
    WavWriter(int sampleRate, int channels);
    ~WavWriter();  // finishes an open file
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates or replaces the file; false when it cannot be opened.
    bool open(const std::string& path);
    bool isOpen() const { return out_.is_open(); }
    // Appends interleaved frames; false after a write error (the file is then closed).
    bool write(const float* samples, size_t frames);
    // Writes the final sizes into the header and closes the file; false when that failed
    // (a full disk), or when no file was open.
    bool close();
    uint64_t framesWritten() const { return frames_; }

private:
    void writeHeader(uint32_t dataBytes);
    int sampleRate_;
    int channels_;
    std::ofstream out_;
    uint64_t frames_ = 0;
};

}  // namespace engine
