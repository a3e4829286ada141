#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Gizmos.h"
#include "engine/render/Material.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using render_test::OffscreenScene;

namespace {

const Vec4 kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kMagenta{1, 0, 1, 1}, kCyan{0, 1, 1, 1}, kWhite{1, 1, 1, 1};

// Draws one of each marker in front of a camera at the origin looking along +Z; the
// last call leaves a colour and a matrix set, which must not reach the next component.
struct Markers : Component {
    Transform* frame = nullptr;  // an object whose own frame a box and a ray are drawn in
    std::vector<std::string>* calls = nullptr;
    void lateUpdate() override { calls->push_back("after frame"); }
    void onDrawGizmos() override {
        calls->push_back("markers");
        Gizmos::setColor(kRed);
        Gizmos::drawLine({-5, 0, 6}, {5, 0, 6});
        Gizmos::setColor(kGreen);
        Gizmos::drawCube({-2.5f, -1.5f, 6}, Vec3(1));
        Gizmos::setColor(kWhite);
        Gizmos::drawSphere({-2.5f, 1.5f, 6}, 0.5f);
        Gizmos::setColor(kCyan);
        Gizmos::drawWireCube({2.5f, 1.5f, 6}, Vec3(1.5f));
        Gizmos::setColor(kMagenta);
        Gizmos::setMatrix(frame->localToWorld());
        Gizmos::drawCube(Vec3(0), Vec3(0.25f));
        Gizmos::drawRay(Vec3(0), {1, 0, 0});
        Gizmos::setMatrix(Mat4(1));
        Gizmos::drawLine(Vec3(NAN), Vec3(1));  // draws nothing
        Gizmos::setMatrix(glm::translate(Mat4(1), Vec3(100)));
        Gizmos::setColor(kRed);
    }
};

// Drawn after Markers: the default colour (yellow) and matrix (identity).
struct DefaultMarkers : Component {
    void onDrawGizmos() override { Gizmos::drawWireSphere({0, 2, 6}, 1); }
};

// A frame with the marker scene: a grey wall at 5 m hides everything behind it in the
// 3D view, the markers stand at 6 m.
class MarkerScene : public OffscreenScene {
protected:
    explicit MarkerScene(bool markers) : OffscreenScene(options(markers)) {}
    static WorldOptions options(bool markers) {
        WorldOptions o;
        o.markers = markers;
        return o;
    }

    Image build() {
        cam_ = &camera(Vec3(0));
        cam_->setFieldOfView(90);
        box({0, 0, 5}, Material::create("Wall", Shader::Unlit, {0.5f, 0.5f, 0.5f, 1}), {20, 20, 0.1f});
        auto& holder = tw_.create("Frame");
        holder.transform().setPosition({2.5f, -1.5f, 6});
        holder.transform().setEulerAngles({0, 0, 45});
        holder.transform().setLocalScale(Vec3(2));
        auto& m = tw_.create("Markers").addComponent<Markers>();
        m.frame = &holder.transform();
        m.calls = &calls_;
        tw_.create("Default").addComponent<DefaultMarkers>();
        return frame();
    }

    // The colour seen where `world` shows, the nearest of the 3 x 3 pixels round it to
    // `expected`.
    Vec4 seen(const Image& img, const Vec3& world, const Vec4& expected) const {
        const Vec3 s = cam_->worldToScreenPoint(world);
        Vec4 best(-10);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = int(s.x) + dx, y = int(s.y) + dy;
                if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
                const Vec4 c = at(img, x, y);
                if (glm::length(c - expected) < glm::length(best - expected)) best = c;
            }
        return best;
    }
    // Whether the hue of `c` is that of `hue` (a unit colour), whatever the lighting.
    static bool looksLike(const Vec4& c, const Vec4& hue) {
        for (int i = 0; i < 3; ++i)
            if ((hue[i] > 0.5f) != (c[i] > 0.3f) || (hue[i] < 0.5f && c[i] > 0.15f)) return false;
        return true;
    }

    Camera* cam_ = nullptr;
    std::vector<std::string> calls_;
};

class MarkerView : public MarkerScene {
protected:
    MarkerView() : MarkerScene(true) {}
};
class NoMarkerView : public MarkerScene {
protected:
    NoMarkerView() : MarkerScene(false) {}
};

TEST_F(MarkerView, MarkersAreDrawnOverThePictureWhereTheyStand) {
    const Image img = build();
    const Vec4 grey{0.5f, 0.5f, 0.5f, 1};
    const Vec4 yellow{1, 1, 0, 1};
    struct Case {
        const char* what;
        Vec3 world;
        Vec4 hue;
    };
    const Case cases[] = {
        {"line, middle", {0, 0, 6}, kRed},
        {"line, left end", {-4.5f, 0, 6}, kRed},
        {"solid cube", {-2.5f, -1.5f, 6}, kGreen},
        {"solid sphere", {-2.5f, 1.5f, 6}, kWhite},
        {"wire cube, right edge", {3.25f, 1.5f, 5.25f}, kCyan},
        {"box in the object's frame", {2.5f, -1.5f, 6}, kMagenta},
        // Along the frame's x axis, turned by 45 degrees and scaled by 2.
        {"ray in the object's frame", Vec3(2.5f, -1.5f, 6) + Vec3(1, 1, 0) * 0.9f, kMagenta},
        {"default colour and matrix", {1, 2, 6}, yellow},
        {"inside the wire cube", {2.5f, 1.5f, 6}, grey},
        {"beside the line", {0, 0.7f, 6}, grey},
        {"where the ray would be unturned", {3.6f, -1.5f, 6}, grey},
    };
    for (const Case& c : cases) {
        const Vec4 col = seen(img, c.world, c.hue);
        EXPECT_TRUE(c.hue == grey ? glm::length(col - grey) < 0.05f : looksLike(col, c.hue))
            << c.what << ": (" << col.r << ", " << col.g << ", " << col.b << ")";
    }
    // Once a frame, after the after-frame hooks.
    EXPECT_EQ(calls_, (std::vector<std::string>{"after frame", "markers"}));
    tw_.step(2);
    EXPECT_EQ(calls_.size(), 6u);
}

TEST_F(MarkerView, MarkersLastOneFrame) {
    build();
    tw_.scene().destroy(*tw_.scene().find("Markers"));
    tw_.scene().destroy(*tw_.scene().find("Default"));
    tw_.step(1);
    const Image img = frame();
    EXPECT_LT(glm::length(seen(img, {0, 0, 6}, kRed) - Vec4(0.5f, 0.5f, 0.5f, 1)), 0.05f);
}

TEST_F(NoMarkerView, WithoutTheMarkerViewNoHookRunsAndNothingIsDrawn) {
    EXPECT_FALSE(Gizmos::enabled());
    const Image img = build();
    EXPECT_EQ(calls_, (std::vector<std::string>{"after frame"}));
    // Called from elsewhere, the drawing functions draw nothing.
    Gizmos::setColor(kRed);
    Gizmos::drawLine({-5, 0, 6}, {5, 0, 6});
    Gizmos::drawCube({0, 0, 6}, Vec3(2));
    const Image again = frame();
    for (const Image* i : {&img, &again}) {
        for (int y = 0; y < i->height; ++y)
            for (int x = 0; x < i->width; ++x) {
                const Vec4 c = at(*i, x, y);
                ASSERT_LT(glm::length(c - Vec4(0.5f, 0.5f, 0.5f, 1)), 0.05f) << x << ", " << y;
            }
    }
}

}  // namespace
