#include "content/city/BikeScenes.h"

#include <string>

#include <nlohmann/json.hpp>

#include "content/city/EdgeWall.h"
#include "content/models/BikeModel.h"
#include "content/models/ContentLayers.h"
#include "content/models/ModelTemplates.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/TextWidget.h"
#include "game/cameras/BikeCameraFallow.h"
#include "game/cameras/CameraImpactRelay.h"
#include "game/cameras/CameraPathRecorder.h"
#include "game/cameras/FreePointer.h"
#include "game/cameras/Tarn_CameraCarSelection.h"
#include "game/cameras/Tarn_CinematicCamera.h"
#include "game/cameras/Tarn_FOVForCinematicCamera.h"
#include "game/cameras/Tarn_FixedCamera.h"
#include "game/cameras/Tarn_UIDrag.h"
#include "game/player/GameControl.h"
#include "game/vehicles/BikeControl.h"
#include "game/vehicles/BikeTemplates.h"

namespace content {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
namespace math = engine::math;

namespace {

constexpr float kCameraNearClip = 0.1f;  // m: the third-person view may come close to a wall
constexpr float kCameraFarClip = 800;    // m
constexpr float kEdgeHalfWidth = 30;     // m from the road's middle to the edge barrier
constexpr float kShowroomDistance = 4.5f;  // m, showcase orbit radius round the bike
constexpr float kShowroomPitch = 15;     // degrees, the showcase camera's start pitch
constexpr float kShowcaseHeight = 0.7f;  // m, the orbited point above the bike's origin
constexpr float kShowroomLowestPitch = -5;  // degrees: any lower and the camera dips under the floor

uint32_t bit(int layer) { return 1u << uint32_t(layer); }

struct Block {
    const char* name;
    Vec3 centre;   // m
    Vec3 size;     // m
    Vec4 colour;
    int layer;
    const char* tag = "Untagged";
};

// A static box that draws and collides, on its own object.
GameObject& block(engine::Scene& scene, engine::Transform& parent, const Block& b) {
    GameObject& o = scene.createObject(b.name, &parent);
    o.setTag(b.tag);
    o.setLayer(b.layer);
    o.transform().setPosition(b.centre);
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.setMesh(engine::Mesh::box(b.size));
    r.setSharedMaterial(engine::Material::create(b.name, engine::Shader::Lit, b.colour));
    o.addComponent<engine::BoxCollider>().setSize(b.size);
    return o;
}

void sun(engine::Scene& scene) {
    GameObject& s = scene.createObject("Sun");
    s.transform().setRotation(math::euler(50, -30, 0));
    s.addComponent<engine::Light>().setType(engine::LightType::Directional);
}

// The camera that draws the screen, under `parent` (nullptr: at the top).
engine::Camera& mainCamera(engine::Scene& scene, engine::Transform* parent) {
    GameObject& o = scene.createObject("Main Camera", parent);
    o.setTag("MainCamera");
    auto& c = o.addComponent<engine::Camera>();
    c.setNearClip(kCameraNearClip);
    c.setFarClip(kCameraFarClip);
    c.setCullingMask(ContentLayers::gameplayCameraMask());
    o.addComponent<engine::AudioListener>();  // the sound is heard at the camera
    return c;
}

void scenery(engine::Scene& scene, engine::Transform& root) {
    const auto material = engine::Material::create("BikeRoadEdge", engine::Shader::Lit);
    const float half = BikeScenes::kRoadLength * 0.5f;
    const Vec4 grass(0.34f, 0.5f, 0.3f, 1), asphalt(0.24f, 0.24f, 0.26f, 1), brick(0.62f, 0.36f, 0.28f, 1),
        concrete(0.66f, 0.65f, 0.62f, 1), crate(0.78f, 0.6f, 0.3f, 1), blue(0.25f, 0.4f, 0.7f, 1);
    const int ground = ContentLayers::kGround, walls = ContentLayers::kBuildings, props = ContentLayers::kProps;
    const float w = BikeScenes::kRoadWidth * 0.5f;
    const Block blocks[] = {
        {"Ground", {0, -0.5f, 0}, {2 * kEdgeHalfWidth + 20, 1, BikeScenes::kRoadLength + 40}, grass, ground, "grass"},
        {"Road", {0, 0.005f, 0}, {BikeScenes::kRoadWidth, 0.01f, BikeScenes::kRoadLength}, asphalt, ground, "street"},
        // Walls close along both sides of the road: the third-person view pulls in front of them
        // when the bike leans the view against one.
        {"WallLeft", {-w - 0.6f, 1.5f, -100}, {0.5f, 3, 50}, brick, walls},
        {"WallRight", {w + 0.6f, 1.5f, -100}, {0.5f, 3, 50}, brick, walls},
        // An overhang across the road on pillars: a roof the views look past or under.
        {"Overhang", {0, 4.25f, -30}, {w * 2 + 4, 0.5f, 24}, concrete, walls},
        {"PillarLeftA", {-w - 1.5f, 2, -40}, {1, 4, 1}, concrete, walls},
        {"PillarRightA", {w + 1.5f, 2, -40}, {1, 4, 1}, concrete, walls},
        {"PillarLeftB", {-w - 1.5f, 2, -20}, {1, 4, 1}, concrete, walls},
        {"PillarRightB", {w + 1.5f, 2, -20}, {1, 4, 1}, concrete, walls},
        // Blocks beside the road to hide behind, and a low barrier across its far end.
        {"BlockA", {w + 3, 2, 20}, {3, 4, 6}, crate, props},
        {"BlockB", {-w - 3, 3, 60}, {4, 6, 4}, blue, props},
        {"BlockC", {w + 2.5f, 1.5f, 100}, {3, 3, 3}, crate, props},
        {"EndBarrier", {0, 0.6f, half - 30}, {BikeScenes::kRoadWidth + 2, 1.2f, 1}, concrete, props},
    };
    for (const Block& b : blocks) block(scene, root, b);

    EdgeWallStyle edge;
    edge.height = 1.2f;
    edge.thickness = 0.6f;
    edge.sink = 0.2f;
    edge.colour = concrete;
    edge.layer = props;
    EdgeWall::build(scene, root, "Barrier", -kEdgeHalfWidth, -half - 10, kEdgeHalfWidth, half + 10, edge, material);
}

// The motorbike camera's rig, pivot and camera behind the bike, its two rigs and the
// drag element on the right half of the screen.
game::BikeCameraFallow& cameraRig(engine::Scene& scene, GameObject& bike) {
    GameObject& rigObject = scene.createObject("BikeCamera");
    const engine::Transform& b = bike.transform();
    rigObject.transform().setPosition(b.position() - b.forward() * 6.0f + Vec3(0, 2, 0));
    GameObject& pivot = scene.createObject("Pivot", &rigObject.transform());
    mainCamera(scene, &pivot.transform());
    auto& camera = rigObject.addComponent<game::BikeCameraFallow>();
    camera.pivot = pivot.transform();
    camera.useOrbitInTPSCameraMode = true;
    camera.useFixedCameraMode = true;
    camera.useCinematicCameraMode = true;
    camera.occlusionLayerMask = BikeScenes::occluderMask();
    camera.playerCar = bike.getComponent<game::BikeControl>();  // taken in its first frame
    rigObject.addComponent<game::CameraPathRecorder>().watched = pivot.transform().child(0);

    GameObject& fixed = scene.createObject("FixedCamera");
    fixed.transform().setPosition(b.position() + b.forward() * 40.0f + Vec3(3, 2, 0));
    fixed.addComponent<game::Tarn_FixedCamera>().Came = camera;

    GameObject& cinematic = scene.createObject("CinematicCamera");
    cinematic.transform().setPositionAndRotation(b.position() + b.forward() * 10.0f + Vec3(0, 1, 0),
                                                 b.rotation() * math::euler(0, 180, 0));  // facing back at the bike
    auto& travelling = cinematic.addComponent<game::Tarn_CinematicCamera>();
    travelling.Came = camera;
    GameObject& lens = scene.createObject("Pivot", &cinematic.transform());
    travelling.pivot = lens.transform();
    lens.addComponent<game::Tarn_FOVForCinematicCamera>();

    GameObject& drag = scene.createObject("OrbitDrag");
    auto& area = drag.addComponent<engine::ImageWidget>();
    area.anchorMin = Vec2(0.5f, 0);
    area.anchorMax = Vec2(1, 1);
    area.offsetMin = Vec2(0);
    area.offsetMax = Vec2(0);
    area.color = Vec4(1, 1, 1, 0);  // takes the drags, draws nothing
    drag.addComponent<game::Tarn_UIDrag>().Came = camera;
    drag.addComponent<game::FreePointer>();  // the mouse drags on it instead of turning a view

    auto& hint = scene.createObject("CameraHint").addComponent<engine::TextWidget>();
    hint.place(engine::Anchor::TopLeft, Vec2(16, -12), Vec2(620, 30));
    hint.fontSize = 20;
    hint.raycastTarget = false;
    hint.setText("C: view   B: look back   drag on the right: turn the view");
    return camera;
}

}  // namespace

unsigned BikeScenes::occluderMask() {
    return bit(ContentLayers::kBuildings) | bit(ContentLayers::kProps);
}

nlohmann::json BikeScenes::report(const engine::Scene& scene) {
    const auto* camera = scene.findObjectOfType<game::BikeCameraFallow>();
    if (camera == nullptr) return nullptr;
    static constexpr const char* kModes[] = {"TPS", "FIXED", "CINEMATIC"};
    const int mode = int(camera->cameraMode);
    nlohmann::json out{{"mode", mode >= 0 && mode < 3 ? kModes[mode] : "other"},
                       {"cycleIndex", camera->cycleIndex},
                       {"fieldOfView", camera->thisCam ? nlohmann::json(camera->thisCam->fieldOfView()) : nlohmann::json()},
                       {"orbit", {camera->orbitX, camera->orbitY}}};
    if (const auto* bike = camera->playerCar.get()) {
        const Vec3 at = bike->transform().position();
        out["bike"] = {{"position", {at.x, at.y, at.z}}, {"speed", bike->speed}};
    }
    if (const auto* path = camera->gameObject().getComponent<game::CameraPathRecorder>()) out["path"] = path->report();
    return out;
}

GameObject& BikeScenes::buildRide(engine::Scene& scene) {
    ContentLayers::define();
    GameObject& root = scene.createObject("BikeRoad");
    scenery(scene, root.transform());
    sun(scene);
    if (scene.findObjectOfType<game::GameControl>(true) == nullptr)
        scene.createObject("GameControl").addComponent<game::GameControl>();

    BikeDesign design;
    design.colour = Vec4(0.75f, 0.12f, 0.1f, 1);
    GameObject& bike = BikeModel::build(scene, design);
    bike.transform().setPosition(Vec3(0, 0, kStartZ));
    game::BikeTemplates::equip(bike, game::VehicleStatus::Player);
    if (engine::Transform* rider = bike.transform().find("Drivers/Rider")) rider->gameObject().setActive(true);
    game::BikeCameraFallow& camera = cameraRig(scene, bike);
    bike.addComponent<game::CameraImpactRelay>().camera = camera;
    return root;
}

GameObject& BikeScenes::buildShowroom(engine::Scene& scene) {
    ContentLayers::define();
    GameObject& root = scene.createObject("Showroom");
    const Block floors[] = {
        {"Floor", {0, -0.5f, 0}, {60, 1, 60}, {0.3f, 0.3f, 0.33f, 1}, ContentLayers::kGround, "street"},
        {"Turntable", {0, 0.02f, 0}, {5, 0.04f, 5}, {0.8f, 0.8f, 0.78f, 1}, ContentLayers::kGround, "street"},
        {"BackWall", {0, 4, 12}, {30, 8, 0.5f}, {0.42f, 0.45f, 0.52f, 1}, ContentLayers::kBuildings},
    };
    for (const Block& b : floors) block(scene, root.transform(), b);
    sun(scene);

    const engine::TemplateRef motorbike = scene.world().templates().find(ModelTemplates::kMotorbike);
    GameObject& bike = motorbike ? scene.instantiate(*motorbike, Vec3(0, 0.04f, 0), math::euler(0, 30, 0))
                                 : BikeModel::build(scene, BikeDesign{});
    GameObject& centre = scene.createObject("ShowcasePoint");
    centre.transform().setPosition(bike.transform().position() + Vec3(0, kShowcaseHeight, 0));

    engine::Camera& cam = mainCamera(scene, nullptr);
    cam.transform().setEulerAngles(Vec3(kShowroomPitch, 0, 0));
    auto& orbit = cam.gameObject().addComponent<game::Tarn_CameraCarSelection>();
    orbit.target = centre.transform();
    orbit.distance = kShowroomDistance;
    orbit.yMinLimit = kShowroomLowestPitch;
    // The whole screen is the orbit's drag area: a press there reaches no object below.
    auto& area = cam.gameObject().addComponent<engine::ImageWidget>();
    area.stretch();
    area.color = Vec4(1, 1, 1, 0);
    cam.gameObject().addComponent<game::FreePointer>();  // the mouse drags anywhere to turn it
    return root;
}

}  // namespace content
