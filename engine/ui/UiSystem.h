#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Image.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/WorldSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiDrawList.h"

namespace engine {

class World;
class Widget;
class Button;
class Font;
class GameObject;
class GlyphAtlas;
class GuiLayer;
class OverlayCanvas;
class Texture;

struct UiSettings {
    Vec2 referenceSize{1280, 720};  // px: the size the layout is designed for
    // How the UI scales with the window: 0 follows its width, 1 its height, values
    // between blend the two (geometrically).
    float matchWidthOrHeight = 0.5f;
};

// Where a ray through the pointer met an object's collider.
struct PointerHit {
    GameObject* object = nullptr;
    Vec3 point{0};
};

// The retained widget layer and the pointer's way through it. In each frame's input
// phase it lays the widgets out, acts on scripted "ui press|release|click NAME" events
// and routes every pointer:
//  - a press on a shown interactive widget (button, joystick) goes to that widget and
//    captures the pointer, so it turns no camera; the widget hears the pointer until it
//    is released or the widget is hidden (then it hears pointerLost, and a held button
//    its release);
//  - a press on another widget whose object has components for screen drags starts a
//    drag of that element: its moves and end go to that object only;
//  - a press on an image widget that shows a camera's render texture goes on through
//    the picture: the ray is that camera's, through the same point of its view;
//  - a press on any other widget with raycastTarget set goes nowhere;
//  - otherwise a press over a 3D object (a ray from the topmost camera whose viewport
//    holds the pixel, or through the image as above, onto a collider, through the object
//    picker) sends PointerDown to that object and each move PointerDrag; a press on such
//    an image that meets no object goes nowhere;
//  - otherwise it is a screen drag: each move is broadcast as ScreenDrag and the release
//    as ScreenDragEnd to the components that are not on widgets.
// Drawing: as an overlay of the render system when the world has one (added before
// this system), or into a CpuCanvas (screenshots and tests). Immediate-mode labels
// (Gui) drawn in a GUI pass appear in the overlay of the same frame. Main thread.
class UiSystem : public WorldSystem {
public:
    // Finds the object under a ray (the physics ray cast) among the layers in `layerMask`
    // (those the camera that draws the pixel shows), or nothing.
    using ObjectPicker = std::function<std::optional<PointerHit>(const Ray& ray, uint32_t layerMask)>;
    static constexpr int kScriptPointer = -1;  // the pointer id of scripted ui events

    explicit UiSystem(World& world, UiSettings settings = {});
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    const UiSettings& settings() const { return settings_; }
    UiSettings& settings() { return settings_; }
    // Screen px per reference px, from the screen size that Input knows.
    float scale() const;
    Vec2 screenSize() const;

    // Lays out every shown widget (done each frame; call it after changing layout to
    // read rectangles at once).
    void layout();
    // Shown widgets, back to front, as of the last layout.
    const std::vector<Widget*>& widgets() const { return order_; }
    // The topmost shown widget with raycastTarget at a screen pixel.
    Widget* widgetAt(Vec2 pixel) const;
    // The shown button whose name is `name`.
    Button* findButton(std::string_view name) const;

    void setObjectPicker(ObjectPicker picker) { picker_ = std::move(picker); }
    // The camera that draws pixel `pixel` on the screen: the enabled one with the highest
    // depth, drawing to the screen, whose viewport holds it.
    static Camera* cameraAt(const Scene& scene, Vec2 pixel);
    // The camera whose render texture `widget` shows at `pixel` (the enabled one with the
    // highest depth drawing into it, whose viewport holds that point of the picture), and
    // the ray through that point of its view; nothing for a widget that shows no camera.
    std::optional<std::pair<Camera*, Ray>> rayThroughImage(const Widget& widget, Vec2 pixel) const;
    // What a press at `pixel` would look through: the camera image under it (a shown
    // widget) or the camera drawing to the screen there (no widget), and its ray.
    std::optional<std::pair<Camera*, Ray>> pointerRay(Vec2 pixel) const;

    // The widgets (laid out now) and then the last GUI pass's labels.
    void buildDrawList(UiDrawList& out);
    void drawTo(OverlayCanvas& canvas);
    // Draws the UI over `clear` into a picture of the screen's size.
    Image drawToImage(const Vec4& clear = Vec4(0, 0, 0, 1));

    GlyphAtlas& glyphAtlas() { return *atlas_; }
    const Font* font() const;
    // A white disc with a soft edge, for joysticks and round controls.
    const std::shared_ptr<Texture>& discTexture();
    World& world() const { return world_; }

    void beginFrame(float unscaledDeltaTime) override;
    void sceneUnloading(Scene& scene) override;
    void beginGui() override;
    void endGui() override;

    // Widgets call these when shown and hidden.
    void add(Widget& widget);
    void remove(Widget& widget);

private:
    struct Route {
        enum class Kind { Widget, Element, Object, Screen, Blocked };
        Kind kind = Kind::Screen;
        Widget* widget = nullptr;
        Ref<GameObject> object;
        Vec3 worldPoint{0};
    };
    void visit(GameObject& object, const Vec4& parentRect, bool isRoot);
    void routePointers();
    void press(const Pointer& p);
    void drawWidgets(UiDrawList& out);

    World& world_;
    UiSettings settings_;
    std::vector<Widget*> widgets_;  // shown, in no order
    std::vector<Widget*> order_;    // shown, back to front
    std::map<int, Route> routes_;  // by pointer id
    // Buttons a script holds, by name: a press that hides its own button (the map button
    // opens the big map over it) has already released it, so its scripted release is no fault.
    std::set<std::string, std::less<>> scriptHeld_;
    ObjectPicker picker_;
    std::unique_ptr<GlyphAtlas> atlas_;
    std::unique_ptr<GuiLayer> gui_;
    std::shared_ptr<Texture> disc_;
    std::shared_ptr<UiSystem*> alive_;  // read by the render overlay, which may outlive us
    uint64_t nextSerial_ = 1;
};

}  // namespace engine
