/*
 * Equips a scene for a player on foot. install() makes the player template and the report field
 * available to the world; addTo() then works on one scene, finding the player first and hanging
 * the hub, both cameras and the population manager around it in a single build step.
 * playerReport() only reads, looking the player up by the same template name.
 */
#include "game/player/OnFootSetup.h"

#include <string>

#include <nlohmann/json.hpp>

#include "content/models/ContentLayers.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/cameras/PlayerCamera.h"
#include "game/cameras/VehicleCamera.h"
#include "game/player/GameControl.h"
#include "game/player/PlayerTemplate.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/traffic/AIContoller.h"

namespace game {

using engine::Vec3;
namespace math = engine::math;

namespace {

constexpr float kOrbitHeight = 1.5f;     // m, orbit centre above the player's soles
constexpr float kOrbitDistance = 3.0f;   // m
constexpr float kStartPitch = 10;        // degrees, looking slightly down at the start
constexpr float kChaseNearClip = 0.1f;   // m

// Turns a layer index into its mask bit, so layer 3 gives 8; the index must lie in 0 to 31 for the
// shift to be defined.
uint32_t layerBit(int layer) { return 1u << uint32_t(layer); }

// By tag, not Camera::main: inside the scene's build the cameras are not enabled yet.
engine::GameObject& mainCameraObject(engine::Scene& scene) {
    // A tagged object without a Camera is passed over, so the caller can rely on the returned
    // object having one.
    for (engine::GameObject* o : scene.findAllWithTag("MainCamera"))
        if (o->getComponent<engine::Camera>() != nullptr) return *o;
    engine::GameObject& o = scene.createObject("Main Camera");
    o.setTag("MainCamera");
    o.addComponent<engine::Camera>().setNearClip(kChaseNearClip);
    return o;
}

}  // namespace

void OnFootSetup::install(engine::World& world) {
    PlayerTemplate::registerIn(world.templates());
    // The callback asks for the scene each time it runs, so it follows scene changes; the world
    // must outlive it.
    engine::World* w = &world;
    world.addReportField("player", [w] { return playerReport(w->scene()); });
}

AIContoller* OnFootSetup::addTo(engine::Scene& scene) {
    engine::GameObject* player = scene.find(content::ModelTemplates::kPlayer);
    if (player == nullptr) return nullptr;
    return scene.build([&] {
        // A second hub would take over GameControl::manager in its awake(), so one is made only
        // when none is found.
        if (scene.findObjectOfType<GameControl>(true) == nullptr)
            scene.createObject("GameControl").addComponent<GameControl>();

        engine::GameObject& eye = mainCameraObject(scene);
        const engine::Transform& p = player->transform();
        // Only the player's yaw is taken, which keeps the camera level even if the player is
        // tilted.
        const engine::Quat look = math::euler(kStartPitch, p.eulerAngles().y, 0);
        const Vec3 centre = p.position() + Vec3(0, kOrbitHeight, 0);
        // Backs off from the orbit centre along the view direction. For a player at the origin
        // facing +Z, the centre is (0, 1.5, 0) and the eye lands near (0, 2.02, -2.95).
        eye.transform().setPositionAndRotation(centre - look * math::kForward * kOrbitDistance, look);
        if (auto* camera = eye.getComponent<engine::Camera>()) camera->setNearClip(kChaseNearClip);

        using content::ContentLayers;
        const uint32_t solid = layerBit(ContentLayers::kGround) | layerBit(ContentLayers::kBuildings) |
                               layerBit(ContentLayers::kProps);
        auto& onFoot = eye.addComponent<PlayerCamera>();
        onFoot.target = player->transform();
        onFoot.targetOffset = Vec3(0, kOrbitHeight, 0);
        onFoot.cameraDistance = kOrbitDistance;
        // On foot, vehicles block the view as walls do, so their layer joins the mask.
        onFoot.lineOfSightMask = solid | layerBit(ContentLayers::kVehicle);
        // The followed vehicle's own body must not pull the chase camera in.
        auto& chase = eye.addComponent<VehicleCamera>();
        chase.lineOfSightMask = solid;
        chase.setEnabled(false);

        engine::GameObject& population = scene.createObject("AIController");
        auto& manager = population.addComponent<AIContoller>();
        // DriveVehicle needs both cameras from this manager and aborts its step while either is
        // missing.
        manager.playerCamera = onFoot;
        manager.vehicleCamera = chase;
        return &manager;
    });
}

nlohmann::json OnFootSetup::playerReport(const engine::Scene& scene) {
    const engine::GameObject* player = scene.find(content::ModelTemplates::kPlayer);
    if (player == nullptr) return nullptr;
    const engine::Transform& t = player->transform();
    const Vec3 at = t.position();
    nlohmann::json out{{"position", {at.x, at.y, at.z}}, {"heading", t.eulerAngles().y}};
    // Without a motor the two fields are left out rather than reported as false.
    if (const auto* motor = player->getComponent<ThirdPersonCharacter>()) {
        out["onGround"] = motor->m_OnGround;
        out["crouched"] = motor->m_Crouched;
    }
    return out;
}

}  // namespace game
