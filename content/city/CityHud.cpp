/*
 * Builds the game's on-screen display and the map that it shows. The city map is a textured plane
 * on a layer of its own, which two orthographic cameras draw into textures, and the mini map and
 * big map panels display those textures as sprites. The GameUI component receives the cameras, the
 * plane and the panels, and the buttons call back into it. The marker template has to be
 * registered before the build, which looks it up once, and the scene's own cameras, the touch
 * controls and the companion must already exist, because the build searches for them.
 */
#include "content/city/CityHud.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/city/CityMapPicture.h"
#include "content/models/ContentLayers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/TextWidget.h"
#include "game/companion/FindGirl.h"
#include "game/ui/GameUI.h"
#include "game/ui/MoveMap.h"
#include "game/ui/TouchPanel.h"

namespace content {

using engine::Anchor;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

namespace {

constexpr int kMiniPixels = 512;                  // the mini map's picture, square
constexpr int kBigWidth = 1280, kBigHeight = 720;  // the big map's picture
constexpr float kMapCameraFar = 100;              // m, the map cameras see the plane and the marker only
const Vec4 kFrame(0.05f, 0.06f, 0.08f, 0.85f);
const Vec4 kBigMapBack(0.06f, 0.07f, 0.09f, 0.94f);
const Vec4 kButtonColour(0.1f, 0.12f, 0.15f, 0.8f);
const Vec4 kHintColour(0.05f, 0.06f, 0.08f, 0.55f);

// Culling masks hold one bit per layer, so the layer's number is turned into its bit here.
uint32_t mapLayerBit() { return 1u << uint32_t(ContentLayers::kMap); }

// The text is a child that stretches over its parent, so it follows the parent's size and is
// hidden along with it.
engine::TextWidget& label(GameObject& parent, const std::string& text, float size) {
    GameObject& o = parent.scene().createObject(parent.name() + "Label", &parent.transform());
    auto& t = o.addComponent<engine::TextWidget>();
    t.stretch(8, 0, 8, 0);
    t.fontSize = size;
    t.align = engine::TextAlign::Center;
    t.setText(text);
    return t;
}

// The handler is kept for as long as the button lives, so it must not capture locals of the build
// by reference.
engine::Button& button(GameObject& parent, const std::string& name, const std::string& caption, Anchor anchor,
                       Vec2 position, Vec2 size, std::function<void()> onPress) {
    GameObject& o = parent.scene().createObject(name, &parent.transform());
    auto& b = o.addComponent<engine::Button>();
    b.place(anchor, position, size);
    b.color = kButtonColour;
    b.addPressHandler(std::move(onPress));
    label(o, caption, 26);
    return b;
}

engine::ImageWidget& image(GameObject& parent, const std::string& name) {
    GameObject& o = parent.scene().createObject(name, &parent.transform());
    return o.addComponent<engine::ImageWidget>();
}

// A flat arrow pointing along local +Y, seen from local -Z (the marker's rotation
// (90, yaw, 0) lays it on the map with its point along the yaw), over a white rim.
std::shared_ptr<engine::Mesh> arrowMesh() {
    // Tip, left tail, notch and right tail. The notch lies above the tails, which makes the
    // outline concave.
    const Vec2 outline[] = {{0, 9}, {-6.5f, -6.5f}, {0, -2.8f}, {6.5f, -6.5f}};
    std::vector<Vec3> v;
    std::vector<Vec4> c;
    std::vector<uint32_t> t;
    // Appends one arrow to the shared lists. The enlarged one lies at z 0.3, behind the other when
    // seen from -Z, and shows round it as the rim. The small shift along Y, 0.42 for a scale of
    // 1.35, spreads the rim more evenly: its tip comes to 12.57 against 9, its notch to -3.36
    // against -2.8.
    auto arrow = [&](float scale, float z, const Vec4& colour) {
        const uint32_t base = uint32_t(v.size());
        for (const Vec2& p : outline) {
            v.emplace_back(p.x * scale, p.y * scale + (scale - 1) * 1.2f, z);
            c.push_back(colour);
        }
        // Both triangles share the line from tip to notch. Splitting from tail to tail instead
        // would fill the notch. The base offset makes the second arrow use its own four points.
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) t.push_back(base + i);
    };
    arrow(1.35f, 0.3f, Vec4(1, 1, 1, 1));
    arrow(1.0f, 0.0f, Vec4(0.92f, 0.16f, 0.1f, 1));
    auto mesh = std::make_shared<engine::Mesh>("Map Marker");
    mesh->setVertices(std::move(v));
    mesh->setColors(std::move(c));
    mesh->setTriangles(std::move(t));
    mesh->recalculateNormals();
    return mesh;
}

engine::Camera& mapCamera(engine::Scene& scene, const std::string& name, std::shared_ptr<engine::RenderTexture> target,
                          float size) {
    GameObject& o = scene.createObject(name);
    auto& cam = o.addComponent<engine::Camera>();
    cam.setOrthographic(true);
    cam.setOrthographicSize(size);
    cam.setNearClip(0.5f);
    cam.setFarClip(kMapCameraFar);
    // Drawing the map layer alone keeps the city itself out of the picture, whatever lies below
    // the camera.
    cam.setCullingMask(mapLayerBit());
    // Shows wherever the view reaches past the edge of the map plane.
    cam.setBackgroundColor(Vec4(0.49f, 0.59f, 0.36f, 1));
    cam.setDepth(-10);
    cam.setTargetTexture(std::move(target));
    return cam;
}

// A text panel of key hints at the bottom left, with room above it for buttons.
GameObject& hintPanel(GameObject& hud, const std::string& name, const std::string& text) {
    GameObject& o = hud.scene().createObject(name, &hud.transform());
    auto& panel = o.addComponent<engine::ImageWidget>();
    panel.place(Anchor::BottomLeft, Vec2(16, 16), Vec2(840, 44));
    panel.color = kHintColour;
    // Lets clicks and drags through to whatever is behind the hints.
    panel.raycastTarget = false;
    label(o, text, 20);
    return o;
}

}  // namespace

void CityHud::registerTemplates(engine::TemplateLibrary& library) {
    // A library that already has the marker is left as it is, so the call may be repeated for each
    // scene.
    if (library.find(kPlayerIcon)) return;
    library.add(kPlayerIcon, [](engine::Scene& scene) -> GameObject& {
        GameObject& o = scene.createObject(kPlayerIcon);
        o.setLayer(ContentLayers::kMap);
        auto& r = o.addComponent<engine::MeshRenderer>();
        r.setMesh(arrowMesh());
        auto material = engine::Material::create("Map Marker", engine::Shader::Unlit);
        // The arrow can then be seen whichever way its triangles wind.
        material->setDoubleSided(true);
        r.setSharedMaterial(std::move(material));
        return o;
    });
}

// Runs inside one build scope and returns the GameUI, which belongs to the "HUD" object in the
// scene. The order counts: the scene's cameras are masked before the map cameras exist, since the
// same mask would otherwise be applied to those as well.
game::GameUI& CityHud::build(engine::Scene& scene, const CityLayout& layout) {
    return scene.build([&]() -> game::GameUI& {
        // What the scene's own cameras draw; the map cameras come after.
        for (engine::Camera* c : scene.findObjectsOfType<engine::Camera>(true))
            c->setCullingMask(c->cullingMask() & ContentLayers::gameplayCameraMask());

        // The plane, its collider, the picture and both cameras take their place from this one
        // rectangle, so a world position and its spot on the map agree in X and Z.
        const GroundRect area = CityMapPicture::area(layout);
        GameObject& plane = scene.createObject("MapPlane");
        plane.setLayer(ContentLayers::kMap);
        plane.transform().setPosition(area.centre(kMapLevel));
        auto picture = engine::Texture::fromImage(CityMapPicture::draw(layout), "City Map");
        // Without clamping, filtering at the border would blend in colours from the opposite edge
        // of the map.
        picture->setWrap(engine::TextureWrap::Clamp);
        auto material = engine::Material::create("City Map", engine::Shader::Unlit);
        material->setMainTexture(picture);
        auto& renderer = plane.addComponent<engine::MeshRenderer>();
        renderer.setMesh(engine::Mesh::plane(area.width()));
        renderer.setSharedMaterial(material);
        // The drags of the big map land here; a trigger, so nothing stands or collides on it.
        auto& collider = plane.addComponent<engine::BoxCollider>();
        collider.setSize(Vec3(area.width(), 1, area.depth()));
        // The box is 1 m thick and hangs half a metre below the plane's origin, so its top face
        // lies level with the picture and a drag hits the very point that is seen.
        collider.setCenter(Vec3(0, -0.5f, 0));
        collider.setTrigger(true);

        // Each texture is shared by two users: a map camera draws into it, and a panel's sprite
        // further down shows it.
        auto miniTexture = engine::RenderTexture::create(kMiniPixels, kMiniPixels, "Mini Map");
        auto bigTexture = engine::RenderTexture::create(kBigWidth, kBigHeight, "Big Map");
        engine::Camera& mini = mapCamera(scene, "MiniMapCamera", miniTexture, kMiniMapSize);
        mini.transform().setPositionAndRotation(area.centre(kMapLevel + game::GameUI::kMiniCameraHeight),
                                                engine::math::euler(90, 180, 0));
        engine::Camera& big = mapCamera(scene, "BigMapCamera", bigTexture, kBigMapStartSize);
        // North up: the turned picture of the negative size, turned back.
        big.transform().setPositionAndRotation(area.centre(kMapLevel + kBigMapHeight), engine::math::euler(90, 180, 0));

        auto& pan = plane.addComponent<game::MoveMap>();
        pan.bigMapView = big;
        pan.setEnabled(false);  // until the big map opens

        GameObject& hud = scene.createObject("HUD");
        auto& canvas = hud.addComponent<engine::Widget>();
        canvas.stretch();
        // The canvas covers the whole screen, so as a target it would swallow every click meant
        // for the game.
        canvas.raycastTarget = false;
        canvas.sortingOrder = 10;  // over the touch controls
        auto& ui = hud.addComponent<game::GameUI>();
        // The button handlers outlive this function, so they copy this reference and test it at
        // each press instead of holding a plain pointer.
        const engine::Ref<game::GameUI> gameUI(ui);
        // Comes out empty if registerTemplates has not run on this world's library.
        ui.mapUI.playerIcon = scene.world().templates().find(kPlayerIcon);
        ui.mapUI.miniMapView = mini;
        ui.mapUI.bigMapView = big;
        ui.mapUI.mapPlane = plane;
        // FIND brings a lost companion back; a scene without her has a button that does nothing.
        const engine::Ref<game::FindGirl> finder(scene.findObjectOfType<game::FindGirl>());
        const std::function<void()> findCompanion = [finder] {
            if (finder) finder->FIND_GIRL();
        };

        GameObject& miniPanel = scene.createObject("MiniMap", &hud.transform());
        auto& frame = miniPanel.addComponent<engine::ImageWidget>();
        frame.place(Anchor::TopLeft, Vec2(16, -16), Vec2(250, 250));
        frame.color = kFrame;
        auto& miniView = image(miniPanel, "MiniMapView");
        // Leaves a border of 5 on each side, so 240 of the panel's 250 show the map and the rest
        // is the frame's colour.
        miniView.stretch(5, 5, 5, 5);
        miniView.setSprite(engine::Sprite::create(miniTexture));
        button(miniPanel, "OpenMap", "MAP", Anchor::Bottom, Vec2(0, -52), Vec2(250, 44), [gameUI] {
            if (gameUI) gameUI->ShowBigMap(true);
        });

        // Title, view and buttons are all children of this panel, so switching it shows or hides
        // the big map as a whole.
        GameObject& bigPanel = scene.createObject("BigMap", &hud.transform());
        auto& back = bigPanel.addComponent<engine::ImageWidget>();
        back.stretch();
        back.color = kBigMapBack;
        auto& bigView = image(bigPanel, "BigMapView");
        // The wider margin of 64 makes room for the title and the CLOSE button, which start 8 from
        // the top and are 48 high, ending at 56.
        bigView.stretch(16, 16, 16, 64);
        // The texture is 1280 by 720; on a screen of another shape the picture gets bars instead
        // of being stretched, which would distort distances on the map.
        bigView.preserveAspect = true;
        bigView.setSprite(engine::Sprite::create(bigTexture));
        GameObject& title = scene.createObject("BigMapTitle", &bigPanel.transform());
        auto& titleText = title.addComponent<engine::TextWidget>();
        titleText.place(Anchor::TopLeft, Vec2(24, -8), Vec2(800, 48));
        titleText.fontSize = 26;
        titleText.align = engine::TextAlign::Left;
        titleText.setText("City map: drag to move it, + and \u2212 to zoom");
        button(bigPanel, "CloseMap", "CLOSE", Anchor::TopRight, Vec2(-16, -8), Vec2(150, 48), [gameUI] {
            if (gameUI) gameUI->ShowBigMap(false);
        });
        // Inside the picture's right edge: the picture keeps its 16:9 shape, so on a 16:9 or
        // narrower screen its edge lies about 70 px in from the screen's.
        button(bigPanel, "ZoomIn", "+", Anchor::Right, Vec2(-100, 60), Vec2(90, 90), [gameUI] {
            // Both zoom buttons use the same call and the same step; the sign alone sets the
            // direction.
            if (gameUI) gameUI->MapSize(kZoomStep);
        });
        button(bigPanel, "ZoomOut", "\u2212", Anchor::Right, Vec2(-100, -60), Vec2(90, 90), [gameUI] {
            if (gameUI) gameUI->MapSize(-kZoomStep);
        });
        // The game starts with the big map closed, in step with the map dragging that was disabled
        // above.
        bigPanel.setActive(false);

        ui.panels.miniMap = miniPanel;
        ui.panels.bigMap = bigPanel;
        // The touch controls' panels become the HUD's, which switches them from now on.
        GameObject* footPanel = nullptr;
        // The search includes inactive objects, so touch controls that are hidden at this moment
        // are found too. Their foot panel must be set, since the FIND button is created on it.
        if (auto* touch = scene.findObjectOfType<game::TouchPanel>(true)) {
            ui.panels.playerControl = touch->footPanel;
            ui.panels.vehicleControl = touch->drivePanel;
            footPanel = touch->footPanel.get();
            touch->setEnabled(false);
            button(*footPanel, "FindCompanion", "FIND", Anchor::BottomRight, Vec2(-180, 40), Vec2(120, 90),
                   findCompanion);
        } else {
            // Without touch controls, two panels of key hints take their places, so GameUI has a
            // walking and a driving panel to switch in either case.
            GameObject& foot = hintPanel(hud, "PlayerControl",
                                         "W A S D run  Shift walk  C crouch  Space jump  F get in  M map");
            GameObject& drive = hintPanel(hud, "VehicleControl",
                                          "W S drive  A D steer  Space hand brake  Shift boost  C view  F get out  M map");
            // Starts hidden because the game begins on foot.
            drive.setActive(false);
            ui.panels.playerControl = foot;
            ui.panels.vehicleControl = drive;
            // As a child of the walking panel, the button disappears together with it when the
            // driving panel takes over.
            button(foot, "FindCompanion", "FIND", Anchor::TopLeft, Vec2(0, 60), Vec2(140, 48), findCompanion);
        }
        return ui;
    });
}

}  // namespace content
