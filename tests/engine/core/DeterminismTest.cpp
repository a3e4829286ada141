/*
 * Runs a small world for 300 steps from a seed and an input script, and compares the hash of the
 * state it ends in. Repeating a run must give the same hash, while changing the seed or the keys
 * alone must change it.
 */
#include <gtest/gtest.h>

#include "engine/core/InputScript.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Wanders by random draws and steers by the keys, so the hash depends on seed and input.
struct Wanderer : Component {
    void fixedUpdate() override {
        Vec3 p = transform().position();
        p += random().insideUnitSphere() * 0.1f;
        p.x += input().getAxis("Horizontal") * time().deltaTime();
        transform().setPosition(p);
    }
    void update() override {
        // Draws decide both whether a spark appears and how long it lives, so object creation and
        // delayed destruction follow the seed too.
        if (random().range(0, 100) == 0) {
            GameObject& o = scene().createObject("spark");
            o.transform().setPosition(transform().position());
            scene().destroy(o, random().range(0.1f, 0.5f));
        }
    }
};

uint64_t runWorld(uint64_t seed, const char* script) {
    WorldOptions o;
    o.seed = seed;
    TestWorld tw(o);
    std::string error;
    tw.world().setInputScript(*InputScript::parse(script, error));
    for (int i = 0; i < 5; ++i) tw.create("w" + std::to_string(i)).addComponent<Wanderer>();
    tw.step(300);
    return tw.scene().stateHash();
}

TEST(DeterminismTest, SameSeedAndInputGiveTheSameState) {
    const char* script = "0.5 key down D\n2 key up D\n";
    const uint64_t a = runWorld(7, script);
    EXPECT_EQ(a, runWorld(7, script));
    EXPECT_NE(a, runWorld(8, script));
    EXPECT_NE(a, runWorld(7, "0.5 key down A\n"));
}

}  // namespace
