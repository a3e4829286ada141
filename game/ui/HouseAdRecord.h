#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace game {

// What the house ad did in the latest scene start, for the run report.
struct HouseAdRecord {
    bool requested = false;     // the query was sent
    long status = 0;            // the reply's HTTP status; 0 when none arrived
    bool shown = false;         // the panel was filled and shown
    std::string keyStored;      // the preference written to remember the ad; empty when none
    bool pictureShown = false;  // the picture arrived and is on the panel
    std::string error;          // why nothing (or no picture) was shown, cleaned for logs

    nlohmann::json toJson() const {
        return {{"requested", requested}, {"status", status},         {"shown", shown},
                {"keyStored", keyStored}, {"pictureShown", pictureShown}, {"error", error}};
    }
};

}  // namespace game
