#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asked for. parse() fills `error` and returns nothing for
// unknown options or bad values; the caller prints it and exits with code 2.
struct Options {
    static constexpr long kMaxFrames = 1000000000;  // the most frames a run may ask for
    static constexpr int kMaxTraffic = 500;          // the most traffic cars --traffic places

    static constexpr int kMaxFrameRate = 1000;  // the most headless frames a second

    bool headless = false;
    std::optional<long> frames;
    int frameRate = 60;  // headless frames per second of game time
    uint64_t seed = 1;
    std::string scene;
    std::string cityFile;
    std::string dataDir;
    std::string inputFile;
    std::string reportFile;
    std::string screenshotFile;
    std::string cameraName;  // draw through this camera object instead of the main camera
    std::string audioOutFile;
    std::string adsProvider;
    std::string houseAdServer;  // base address of the house-ad server; empty: none asked
    bool touchControls = false;  // the on-screen controls instead of the keyboard
    bool markers = false;        // the marker view: components draw their editor markers
    bool night = false;          // the city by night
    int traffic = 0;             // traffic cars placed on the city's way points at start
    bool help = false;

    static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
};
