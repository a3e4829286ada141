/*
 * Places a world's widgets on the screen, routes pointers to them or to the scene, and draws them.
 * beginFrame() lays out, plays queued script button events and then routes pointers; hit tests
 * read the `order_` that layout() fills from back to front, so layout has to come first. A press
 * fixes a Route for its pointer id, and later moves and the release follow that route even when
 * the pointer leaves the target. Drawing lays out again, so it shows what the frame's handlers
 * changed, and puts the GUI layer's quads on top.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/CpuCanvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/GuiLayer.h"
#include "engine/ui/ImageWidget.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {
// Either hook is enough, so an object that listens only for the end of a drag still takes the
// press. Disabled components do not count.
bool hasDragListener(const GameObject& object) {
    for (const Component* c : object.components())
        if (c->isActiveAndEnabled() &&
            (hasHook(c->hookMask(), Hook::ScreenDrag) || hasHook(c->hookMask(), Hook::ScreenDragEnd)))
            return true;
    return false;
}
}  // namespace

UiSystem::UiSystem(World& world, UiSettings settings)
    : world_(world),
      settings_(settings),
      atlas_(std::make_unique<GlyphAtlas>()),
      gui_(std::make_unique<GuiLayer>()),
      alive_(std::make_shared<UiSystem*>(this)) {
    if (auto* render = world_.system<RenderSystem>()) {
        // The overlay callback may outlive this system. `alive_` goes away with the system, so the
        // lock then fails and nothing is drawn through a dangling pointer.
        std::weak_ptr<UiSystem*> self = alive_;
        render->addOverlay([self](OverlayCanvas& canvas) {
            if (auto s = self.lock()) (*s)->drawTo(canvas);
        });
    }
}

UiSystem::~UiSystem() {
    // Widgets still shown must not call back into a system that is gone.
    for (Widget* w : widgets_) {
        w->ui_ = nullptr;
        w->registered_ = false;
    }
}

float UiSystem::scale() const {
    const Vec2 screen = screenSize();
    // At least 1 on each axis, so the ratios below never divide by zero.
    const Vec2 ref = glm::max(settings_.referenceSize, Vec2(1));
    const float m = std::clamp(std::isfinite(settings_.matchWidthOrHeight) ? settings_.matchWidthOrHeight : 0.5f, 0.0f, 1.0f);
    // Blends the two ratios as logarithms, so one axis doubled and the other halved cancel out at
    // 0.5. With ratios 2 and 1, a match of 0 gives 2 (width only), 1 gives 1 (height only) and 0.5
    // gives about 1.41.
    return std::exp(std::log(screen.x / ref.x) * (1 - m) + std::log(screen.y / ref.y) * m);
}

Vec2 UiSystem::screenSize() const {
    return Vec2(float(world_.input().screenWidth()), float(world_.input().screenHeight()));
}

const Font* UiSystem::font() const { return Font::defaultFont().get(); }

// The widget joins `order_` at the next layout(), so until then it is neither hit nor drawn. A
// widget added again gets a new serial and moves in front of roots with the same sorting order.
void UiSystem::add(Widget& w) {
    if (w.registered_) return;
    w.registered_ = true;
    w.serial_ = nextSerial_++;
    widgets_.push_back(&w);
}

void UiSystem::remove(Widget& w) {
    if (!w.registered_) return;
    w.registered_ = false;
    std::erase(widgets_, &w);
    std::erase(order_, &w);
    // A hidden widget lets go of its pointers.
    std::vector<int> lost;
    // Only Widget routes hold a widget pointer. Element routes refer to the game object instead
    // and are not ended here.
    for (const auto& [id, r] : routes_)
        if (r.widget == &w) lost.push_back(id);
    for (int id : lost) routes_.erase(id);
    // Callbacks run after all the routes are gone, so a handler that comes back into this system
    // does not find a route to the widget being removed.
    for (int id : lost) {
        world_.input().capturePointer(id, false);
        w.pointerLost(id);
    }
}

void UiSystem::layout() {
    order_.clear();
    std::vector<Widget*> roots;
    for (Widget* w : widgets_) {
        // The climb goes past the direct parent because plain objects may lie between two widgets.
        // Nested widgets are left for visit() to reach from their root.
        bool nested = false;
        for (const Transform* t = w->transform().parent(); t != nullptr && !nested; t = t->parent())
            for (Widget* above : t->gameObject().getComponents<Widget>())
                if (above->registered_) nested = true;
        if (!nested) roots.push_back(w);
    }
    // The serial settles ties, so roots of equal order keep a steady order from frame to frame,
    // with the older one behind.
    std::sort(roots.begin(), roots.end(), [](const Widget* a, const Widget* b) {
        return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial_ < b->serial_;
    });
    const Vec2 screen = screenSize();
    GameObject* last = nullptr;
    for (Widget* root : roots) {
        // Several root widgets may share one object.
        if (&root->gameObject() == last) continue;
        last = &root->gameObject();
        visit(root->gameObject(), Vec4(0, 0, screen.x, screen.y), true);
    }
}

// Adds an object's widgets before its children's, which puts children in front. Children are
// placed in the rectangle of the object's first registered widget; an object without one hands on
// its parent's rectangle.
void UiSystem::visit(GameObject& object, const Vec4& parentRect, bool isRoot) {
    if (!object.activeInHierarchy()) return;
    Vec4 rect = parentRect;
    const float s = scale();
    bool first = true;
    for (Widget* w : object.getComponents<Widget>()) {
        if (!w->registered_) continue;
        if (isRoot && std::find(order_.begin(), order_.end(), w) != order_.end()) continue;
        const Vec2 p0(parentRect.x, parentRect.y), size(parentRect.z, parentRect.w);
        // Anchors are fractions of the parent and offsets are reference pixels. In a parent 800 px
        // wide at scale 2, anchors of 0.5 with offsets -50 and 50 span 300 to 500.
        const Vec2 lo = p0 + w->anchorMin * size + w->offsetMin * s;
        const Vec2 hi = p0 + w->anchorMax * size + w->offsetMax * s;
        w->rect_ = Vec4(lo, glm::max(hi - lo, Vec2(0)));
        // One test covers all four numbers, since a NaN or an infinity survives the sum. The empty
        // rectangle keeps it from spreading to the children.
        if (!std::isfinite(w->rect_.x + w->rect_.y + w->rect_.z + w->rect_.w)) w->rect_ = Vec4(0);
        if (first) rect = w->rect_;
        first = false;
        order_.push_back(w);
    }
    for (Transform* child : object.transform().children()) visit(child->gameObject(), rect, false);
}

Widget* UiSystem::widgetAt(Vec2 pixel) const {
    // Walks the drawing order backwards, so the frontmost match wins. Widgets that are not raycast
    // targets are looked through.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it)
        if ((*it)->raycastTarget && (*it)->contains(pixel)) return *it;
    return nullptr;
}

Button* UiSystem::findButton(std::string_view name) const {
    // `widgets_` is in order of registration, so among buttons sharing a name the one added first
    // is found.
    for (Widget* w : widgets_)
        if (auto* b = dynamic_cast<Button*>(w); b != nullptr && b->name() == name) return b;
    return nullptr;
}

Camera* UiSystem::cameraAt(const Scene& scene, Vec2 pixel) {
    const RenderRegistry* reg = RenderRegistry::find(scene);
    if (reg == nullptr) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : reg->cameras()) {
        if (!c->isActiveAndEnabled() || c->targetTexture() || !c->canProject()) continue;
        const Vec4 r = c->rect();
        const Vec2 screen(float(scene.world().input().screenWidth()), float(scene.world().input().screenHeight()));
        const Vec2 lo = Vec2(r.x, r.y) * screen, hi = Vec2(r.x + r.z, r.y + r.w) * screen;
        // Lower edges are inside and upper ones outside, so side-by-side views never share a
        // pixel: on an 800 px screen split in half, pixel 400 belongs to the right one.
        if (pixel.x < lo.x || pixel.y < lo.y || pixel.x >= hi.x || pixel.y >= hi.y) continue;
        // Later cameras of equal depth draw over earlier ones.
        if (best == nullptr || c->depth() >= best->depth()) best = c;
    }
    return best;
}

void UiSystem::beginFrame(float) {
    layout();
    Input& input = world_.input();
    for (const UiButtonEvent& e : input.takeUiButtonEvents()) {
        Button* b = findButton(e.name);
        // The hold is cleared before the button is looked up, so it ends even when the button has
        // been hidden since the press. That case is expected and is not logged.
        const bool wasHeld = e.pressed ? false : scriptHeld_.erase(e.name) > 0;
        if (b == nullptr) {
            if (!wasHeld) Log::once("ui-event:" + e.name, "ui: no shown button named '" + e.name + "'");
            continue;
        }
        if (e.pressed) {
            scriptHeld_.insert(e.name);
            b->press(kScriptPointer);
        } else {
            b->release(kScriptPointer);
        }
    }
    routePointers();
}

// Follows a pixel on an image that shows a render target back into the camera that draws the
// target. Gives nothing when the image, the pixel or the cameras do not allow it.
std::optional<std::pair<Camera*, Ray>> UiSystem::rayThroughImage(const Widget& widget, Vec2 pixel) const {
    const auto* image = dynamic_cast<const ImageWidget*>(&widget);
    if (image == nullptr || !image->sprite().valid() || !image->sprite().texture->isRenderTarget()) return std::nullopt;
    const Vec4 picture = image->pictureRect();
    if (picture.z <= 0 || picture.w <= 0) return std::nullopt;
    // With a picture at x 100 and 200 px wide, pixel 150 is 0.25 across. If the sprite shows u 0
    // to 0.5, that is 0.125 on the texture, and a camera filling the texture gets viewport x
    // 0.125.
    const Vec2 local = (pixel - Vec2(picture.x, picture.y)) / Vec2(picture.z, picture.w);
    if (local.x < 0 || local.y < 0 || local.x >= 1 || local.y >= 1) return std::nullopt;
    const Vec4 uv = image->sprite().uv();
    const Vec2 onTexture = Vec2(uv.x, uv.y) + local * Vec2(uv.z - uv.x, uv.w - uv.y);
    const RenderRegistry* reg = RenderRegistry::find(world_.scene());
    if (reg == nullptr) return std::nullopt;
    Camera* best = nullptr;
    Vec2 viewport(0);
    for (Camera* c : reg->cameras()) {
        if (!c->isActiveAndEnabled() || c->targetTexture().get() != image->sprite().texture.get() || !c->canProject())
            continue;
        const Vec4 r = c->rect();
        const Vec2 v = (onTexture - Vec2(r.x, r.y)) / Vec2(r.z, r.w);
        if (v.x < 0 || v.y < 0 || v.x >= 1 || v.y >= 1) continue;
        // `>=` lets the later of two cameras of equal depth win, as in cameraAt().
        if (best == nullptr || c->depth() >= best->depth()) {
            best = c;
            viewport = v;
        }
    }
    if (best == nullptr) return std::nullopt;
    return std::make_pair(best, best->viewportPointToRay(viewport));
}

std::optional<std::pair<Camera*, Ray>> UiSystem::pointerRay(Vec2 pixel) const {
    // A widget under the pixel decides alone: if it gives no ray, the screen's cameras behind it
    // are not tried.
    if (const Widget* w = widgetAt(pixel)) return rayThroughImage(*w, pixel);
    Camera* cam = cameraAt(world_.scene(), pixel);
    if (cam == nullptr) return std::nullopt;
    return std::make_pair(cam, cam->screenPointToRay(pixel));
}

// Chooses who owns the pointer until it is released, trying in turn an interactive widget, a
// widget whose object listens for drags, an object picked in the scene, and last the screen. A
// plain image of a render target passes the first two tests by, so objects can be picked through
// it.
void UiSystem::press(const Pointer& p) {
    Input& input = world_.input();
    Route route;
    Widget* w = widgetAt(p.position);
    if (w != nullptr) {
        if (w->interactive()) {
            route.kind = Route::Kind::Widget;
            route.widget = w;
            // Stored before the widget is told, because its handler may hide it and remove() must
            // then find the route to end it.
            routes_[p.id] = route;
            input.capturePointer(p.id, true);
            w->pointerPressed(p);
            return;
        }
        if (hasDragListener(w->gameObject())) {
            route.kind = Route::Kind::Element;
            route.object = Ref<GameObject>(w->gameObject());
            input.capturePointer(p.id, true);
            routes_[p.id] = route;
            return;
        }
    }
    Scene& scene = world_.scene();
    if (picker_) {
        if (auto through = pointerRay(p.position)) {
            const auto& [cam, ray] = *through;
            if (auto hit = picker_(ray, cam->cullingMask()); hit && hit->object != nullptr) {
                route.kind = Route::Kind::Object;
                route.object = Ref<GameObject>(hit->object);
                route.worldPoint = hit->point;
                routes_[p.id] = route;
                const PointerEventData e{p.id, p.position, p.delta, hit->point};
                scene.send(*hit->object, Hook::PointerDown, [&](Component& c) { c.onPointerDown(e); });
                return;
            }
        }
    }
    // A widget takes what it does not pass on.
    route.kind = w != nullptr ? Route::Kind::Blocked : Route::Kind::Screen;
    routes_[p.id] = route;
}

void UiSystem::routePointers() {
    Scene& scene = world_.scene();
    // Copy: handlers may hide widgets, which changes the routes.
    const std::vector<Pointer> pointers = world_.input().pointers();
    for (const Pointer& p : pointers) {
        if (p.pressed && !routes_.contains(p.id)) press(p);
        // Looked up again after the press, whose handlers may have dropped the route. A pointer
        // without a route is ignored until it is pressed anew.
        auto found = routes_.find(p.id);
        if (found == routes_.end()) continue;
        Route* r = &found->second;
        // The press itself may jump a new touch from where the last one was: not a move.
        const bool moved = p.delta != Vec2(0) && !p.pressed;
        const DragEventData drag{p.id, p.position, p.delta};
        // The world point follows the pointer only while the ray hits the same object. Off the
        // object the last point is kept, and drags are still sent with it.
        if (r->kind == Route::Kind::Object && moved && picker_) {
            if (auto through = pointerRay(p.position))
                if (auto hit = picker_(through->second, through->first->cullingMask()); hit && hit->object == r->object.get())
                    r->worldPoint = hit->point;
        }
        // A copy: handlers may hide widgets, which changes the routes.
        const Route cur = *r;
        switch (cur.kind) {
            case Route::Kind::Widget:
                if (moved) cur.widget->pointerMoved(p);
                // If pointerMoved() hid the widget, remove() has already erased the route and
                // reported the loss, so erase gives 0 and no release follows. Erasing before the
                // call also keeps a release handler that hides the widget from causing a
                // pointerLost().
                if (p.released && routes_.erase(p.id) != 0) {
                    cur.widget->pointerReleased(p, cur.widget->contains(p.position));
                }
                continue;
            case Route::Kind::Element:
                if (GameObject* o = cur.object.get(); o != nullptr && moved)
                    scene.send(*o, Hook::ScreenDrag, [&](Component& c) { c.onScreenDrag(drag); });
                // The reference is read again, as the drag handler just called may have destroyed
                // the object.
                if (GameObject* o = cur.object.get(); o != nullptr && p.released)
                    scene.send(*o, Hook::ScreenDragEnd, [&](Component& c) { c.onScreenDragEnd(drag); });
                break;
            case Route::Kind::Object:
                if (GameObject* o = cur.object.get(); o != nullptr && moved) {
                    const PointerEventData e{p.id, p.position, p.delta, cur.worldPoint};
                    scene.send(*o, Hook::PointerDrag, [&](Component& c) { c.onPointerDrag(e); });
                }
                break;
            case Route::Kind::Screen: {
                // Components beside a widget get drags only through an Element route, when the
                // press began on that widget; the broadcast passes them over.
                auto notOnWidget = [](Component& c) { return c.gameObject().getComponent<Widget>() == nullptr; };
                if (moved)
                    scene.broadcast(Hook::ScreenDrag, [&](Component& c) {
                        if (notOnWidget(c)) c.onScreenDrag(drag);
                    });
                if (p.released)
                    scene.broadcast(Hook::ScreenDragEnd, [&](Component& c) {
                        if (notOnWidget(c)) c.onScreenDragEnd(drag);
                    });
                break;
            }
            case Route::Kind::Blocked: break;
        }
        if (p.released) routes_.erase(p.id);
    }
    // Pointers that vanished without a release (a lost touch) end their routes too.
    std::vector<int> present;
    present.reserve(pointers.size());
    for (const Pointer& p : pointers) present.push_back(p.id);
    std::sort(present.begin(), present.end());
    std::vector<std::pair<int, Widget*>> lost;
    // Losses are only collected here and reported after the sweep, because a handler may reach
    // remove(), which changes `routes_` while it is being walked. The script pointer is exempt, as
    // it is not among the input's pointers.
    std::erase_if(routes_, [&](const auto& entry) {
        const auto& [id, r] = entry;
        if (id == kScriptPointer || std::binary_search(present.begin(), present.end(), id)) return false;
        lost.emplace_back(id, r.widget);
        return true;
    });
    for (const auto& [id, widget] : lost)
        if (widget != nullptr) widget->pointerLost(id);
}

// Routes end without pointerLost() calls, and a pointer that is still down does nothing in the
// next scene until it is pressed again.
void UiSystem::sceneUnloading(Scene&) {
    routes_.clear();
    scriptHeld_.clear();
}

void UiSystem::drawWidgets(UiDrawList& out) {
    layout();
    const Font* f = font();
    std::vector<size_t> glyphQuads;
    UiDrawContext ctx{out, *atlas_, f, scale(), &glyphQuads};
    for (Widget* w : order_) w->draw(ctx);
    // Glyph quads carry atlas pixels until every glyph of the frame is in the atlas.
    if (!glyphQuads.empty()) {
        // Read after all widgets have drawn: uv scaled earlier would be wrong if a later glyph
        // changed the atlas size.
        const Texture* tex = atlas_->texture().get();
        const float W = float(atlas_->image().width), H = float(atlas_->image().height);
        out.finishGlyphs(glyphQuads, tex, W, H);
    }
}

// The GUI layer comes last and so covers every widget, whatever its sorting order.
void UiSystem::buildDrawList(UiDrawList& out) {
    out.clear();
    drawWidgets(out);
    out.append(gui_->drawList());
}

void UiSystem::drawTo(OverlayCanvas& canvas) {
    UiDrawList list;
    buildDrawList(list);
    list.drawTo(canvas);
}

// Goes through the same drawTo() as the screen, so the picture has the same widgets in the same
// order at the current screen size.
Image UiSystem::drawToImage(const Vec4& clear) {
    const Vec2 s = screenSize();
    CpuCanvas canvas(int(s.x), int(s.y), clear);
    drawTo(canvas);
    return canvas.image();
}

const std::shared_ptr<Texture>& UiSystem::discTexture() {
    // Built on the first call and shared by later ones.
    if (!disc_) {
        constexpr int kSize = 128;
        Image img;
        img.width = img.height = kSize;
        img.rgba.assign(size_t(kSize) * kSize * 4, 255);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Distance from the pixel's middle to the disc's centre. Alpha falls from full to
                // none over the last pixel of the 64 px radius: a middle 63.5 px out gets about
                // half, which smooths the rim, and the corners get 0.
                const float d = glm::length(Vec2(float(x) + 0.5f, float(y) + 0.5f) - Vec2(kSize / 2.0f));
                img.pixel(x, y)[3] = uint8_t(std::clamp(kSize / 2.0f - d, 0.0f, 1.0f) * 255.0f);
            }
        disc_ = Texture::fromImage(img, "ui disc");
    }
    return disc_;
}

void UiSystem::beginGui() {
    // Unscaled time keeps the GUI's step independent of a slowed or paused game.
    gui_->begin(screenSize(), world_.time().unscaledDeltaTime());
}

void UiSystem::endGui() { gui_->end(); }

}  // namespace engine
