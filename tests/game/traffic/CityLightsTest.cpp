#include <gtest/gtest.h>

#include <string>

#include "content/city/CityScenes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/GameSetup.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/WaysControl.h"
#include "tests/fixtures/GameWorld.h"

namespace {

using game::AIContoller;
using game::TrafficLight;
using game::WaysControl;

// The demo city as the game sets it up, the player standing at the start for 20 s: the
// junctions within 300 of the player cycle their lights and those beyond keep their first
// phase; the lamp posts within 200 of their way point show one lamp, those beyond none.
TEST(CityLights, CyclesRunNearThePlayerAndLampsShowNearer) {
    testing_support::GameWorld gw;
    content::CityScenesOptions options;
    options.afterBuild = game::GameSetup::install(gw.world());
    std::string error;
    ASSERT_TRUE(content::registerScenes(gw.world(), options, error)) << error;
    ASSERT_TRUE(gw.world().loadScene(content::kCitySceneName));
    gw.run(20);
    const engine::Vec3 player = AIContoller::manager->player->position();

    int running = 0, frozen = 0;
    for (const WaysControl* j : gw.scene().findObjectsOfType<WaysControl>()) {
        if (!j->TCActive) continue;
        const bool near = glm::distance(player, j->transform().position()) <= WaysControl::kCycleRange;
        EXPECT_EQ(j->TrafficTimer != j->TrafficTime || j->TrafficNumber != 1, near) << j->gameObject().name();
        (near ? running : frozen)++;
    }
    int lit = 0, dark = 0;
    for (const TrafficLight* l : gw.scene().findObjectsOfType<TrafficLight>()) {
        const engine::GameObject& post = l->gameObject();
        const int on = int(post.transform().find("RedLight")->gameObject().activeSelf()) +
                       int(post.transform().find("YellowLight")->gameObject().activeSelf()) +
                       int(post.transform().find("GreenLight")->gameObject().activeSelf());
        const bool near = glm::distance(player, l->currentNode->transform().position()) <= TrafficLight::kLitRange;
        EXPECT_EQ(on, near ? 1 : 0);
        (near ? lit : dark)++;
    }
    // The start lies where all four kinds occur.
    EXPECT_GT(running, 0);
    EXPECT_GT(frozen, 0);
    EXPECT_GT(lit, 0);
    EXPECT_GT(dark, 0);
    AIContoller::manager = nullptr;
}

}  // namespace
