/*
 * Builds the companion's object with its shared animator controller, and ties both to a world and
 * a scene. install registers build as her template and report as a run-report field. Once a scene
 * is built, addTo looks up player and companion by name, so both must already be in it, and links
 * GirlAI and FindGirl to them. report only reads, taking her position from the transform, her
 * following from GirlAI and her rides from CompanionSeat's event list.
 */
#include "game/companion/CompanionSetup.h"

#include <nlohmann/json.hpp>

#include "content/animation/HumanoidClips.h"
#include "content/models/ModelTemplates.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/companion/CompanionSeat.h"
#include "game/companion/FindGirl.h"
#include "game/companion/GirlAI.h"
#include "game/companion/GirlSitBikeIK.h"
#include "game/companion/GirlSitIK.h"

namespace game {

using engine::AnimatorConditionMode;
using engine::Vec3;

namespace {

constexpr float kFade = 0.2f;  // s of cross-fade between her states
// "Open Door" holds its seated end until she surely sits, then the seated loop takes over.
constexpr float kSeatedLoopFrom = 2;  // normalized time of "Open Door"

// Where her hands rest on her thighs and her feet on the floor in the seated pose, from
// her root (m, for her height of 1.68 m).
struct SitTarget {
    const char* name;
    Vec3 position;
};
// The order of the rows matters: build hands them by index to right hand, left hand, right foot
// and left foot, so a swapped row would pin the wrong limb.
constexpr SitTarget kSitTargets[] = {
    {"RightHand", {0.17f, 0.63f, 0.37f}},
    {"LeftHand", {-0.17f, 0.63f, 0.37f}},
    {"RightFoot", {0.11f, 0.17f, 0.44f}},
    {"LeftFoot", {-0.11f, 0.17f, 0.44f}},
};

}  // namespace

std::shared_ptr<const engine::AnimatorController> CompanionSetup::animatorController() {
    // Built on the first call and shared by later ones; the initialization of a static local runs
    // once, even with several threads calling.
    static const std::shared_ptr<const engine::AnimatorController> controller = [] {
        const content::HumanoidClips& clips = content::HumanoidClips::get();
        auto c = std::make_shared<engine::AnimatorController>("Companion");
        c->addBool("RUN");
        c->addBool("OPEN_DOOR");
        c->addBool("BIKE");
        c->addState("Idle", clips.idle);
        c->addState("Run", clips.companionRun);
        c->addState("Open Door", clips.companionGetInCar);
        c->addState("Sit Car", clips.sitPassengerCar);
        c->addState("Bike", clips.sitPassengerBike);
        c->addTransition("Idle", "Run").when("RUN", AnimatorConditionMode::If).duration(kFade);
        c->addTransition("Run", "Idle").when("RUN", AnimatorConditionMode::IfNot).duration(kFade);
        for (const char* from : {"Idle", "Run"}) {
            // A cut: the door's animation time gates her slide from its first frame.
            c->addTransition(from, "Open Door").when("OPEN_DOOR", AnimatorConditionMode::If).duration(0);
            c->addTransition(from, "Bike").when("BIKE", AnimatorConditionMode::If).duration(kFade);
        }
        // Fires on time alone, with no bool. Normalized time counts clip lengths, so a clip of 3 s
        // would hand over 6 s after it began.
        c->addTransition("Open Door", "Sit Car").exitTime(kSeatedLoopFrom).duration(kFade);
        // Both states need this way back, because she may leave before the seated loop has begun.
        // Without the one from "Open Door" an early leave would first have to pass through "Sit
        // Car".
        for (const char* from : {"Open Door", "Sit Car"})
            c->addTransition(from, "Idle").when("OPEN_DOOR", AnimatorConditionMode::IfNot).duration(kFade);
        c->addTransition("Bike", "Idle").when("BIKE", AnimatorConditionMode::IfNot).duration(kFade);
        // Her hands and feet are pinned from onAnimatorIK, so the seated poses depend on this
        // pass.
        c->setIKPass(true);
        return c;
    }();
    return controller;
}

engine::GameObject& CompanionSetup::build(engine::Scene& scene) {
    return scene.build([&]() -> engine::GameObject& {
        engine::GameObject& girl = content::ModelTemplates::buildBare(scene, content::ModelTemplates::kCompanion);
        if (auto* animator = girl.getComponent<engine::Animator>()) {
            animator->setController(animatorController());
            // Her position is written by GirlAI while she follows and by the boarding handlers
            // while she rides; movement from the clips would add to both.
            animator->setApplyRootMotion(false);
        }
        if (auto* audio = girl.getComponent<engine::AudioSource>()) audio->setSpatialBlend(1);
        auto& ai = girl.addComponent<GirlAI>();
        // GirlAI turns its own object but moves `character`. Making them the same object lets her
        // walk the way she faces.
        ai.character = girl;
        girl.addComponent<CompanionSeat>();

        auto& sit = girl.addComponent<GirlSitIK>();
        // Children of her own transform, so the targets move and turn with her and the table's
        // values stay offsets from her root.
        engine::GameObject& targets = scene.createObject("SitTargets", &girl.transform());
        engine::Transform* made[4];
        for (size_t i = 0; i < 4; ++i) {
            engine::GameObject& t = scene.createObject(kSitTargets[i].name, &targets.transform());
            t.transform().setLocalPosition(kSitTargets[i].position);
            made[i] = &t.transform();
        }
        // Index order as in kSitTargets: 0 and 1 are the hands, 2 and 3 the feet, right before
        // left.
        sit.IKPoints.rightHand = made[0];
        sit.IKPoints.leftHand = made[1];
        sit.IKPoints.rightFoot = made[2];
        sit.IKPoints.leftFoot = made[3];
        girl.addComponent<GirlSitBikeIK>();
        return girl;
    });
}

void CompanionSetup::install(engine::World& world) {
    world.templates().add(content::ModelTemplates::kCompanion,
                          [](engine::Scene& scene) -> engine::GameObject& { return build(scene); });
    // The callback is kept after this call and asks the world for its scene on each report, so it
    // follows scene changes; the world has to outlive it.
    engine::World* w = &world;
    world.addReportField("companion", [w] { return report(w->scene()); });
}

GirlAI* CompanionSetup::addTo(engine::Scene& scene) {
    engine::GameObject* player = scene.find(content::ModelTemplates::kPlayer);
    engine::GameObject* girl = scene.find(content::ModelTemplates::kCompanion);
    GirlAI* ai = girl != nullptr ? girl->getComponent<GirlAI>() : nullptr;
    // Both are checked before the first write, so a null result leaves no half-linked companion
    // and no stray "FindGirl" object.
    if (player == nullptr || ai == nullptr) return nullptr;
    ai->player = *player;
    scene.build([&] {
        auto& find = scene.createObject("FindGirl").addComponent<FindGirl>();
        find.Player = player->transform();
        find.Girl = girl->transform();
    });
    return ai;
}

nlohmann::json CompanionSetup::report(const engine::Scene& scene) {
    const engine::GameObject* girl = scene.find(content::ModelTemplates::kCompanion);
    // The null pointer becomes a JSON null, not an empty object.
    if (girl == nullptr) return nullptr;
    const Vec3 p = girl->transform().position();
    // The JSON library reads a list of pairs that start with a string as an object, so this gives
    // a "position" key holding an array of three numbers.
    nlohmann::json out = {{"position", {p.x, p.y, p.z}}};
    const GirlAI* ai = girl->getComponent<GirlAI>();
    out["following"] = ai != nullptr && ai->enabled();
    nlohmann::json boardings = nlohmann::json::array(), releases = nlohmann::json::array();
    nlohmann::json holder = nullptr;
    if (const CompanionSeat* seat = girl->getComponent<CompanionSeat>()) {
        // One list of events is split in two by kind; each part keeps the order in which things
        // happened.
        for (const CompanionSeat::Event& e : seat->events())
            (e.boarded ? boardings : releases).push_back({{"vehicle", e.vehicle}, {"at", e.at}});
        // The seat stores the handler, not the vehicle's name, so the name comes from the newest
        // event. That is the holder's boarding as long as no release has been logged after it.
        if (seat->holder() != nullptr && !seat->events().empty()) holder = seat->events().back().vehicle;
    }
    out["aboard"] = holder;
    out["boardings"] = boardings;
    out["releases"] = releases;
    return out;
}

}  // namespace game
