/*
 * Parses the arguments, then hands them to GameApp and returns its exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/Options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = Options::parse(args, error);
    if (!options) {
        std::fprintf(stderr, "citydrive: %s\n%s", error.c_str(), Options::usage());
        return 2;
    }
    // Answered before GameApp is constructed, so asking for help builds no world.
    if (options->help) {
        std::fputs(Options::usage(), stdout);
        return 0;
    }
    GameApp app(*options);
    return app.run();
}
