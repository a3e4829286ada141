#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

#include "engine/render/Material.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;
using render_test::OffscreenScene;

namespace {

std::shared_ptr<Material> unlit(const Vec4& c) { return Material::create("Flat", Shader::Unlit, c); }

::testing::AssertionResult near(const Vec4& actual, const Vec4& expected, float tolerance = 0.02f) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vec4(tolerance))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                         << actual.a << ") is not near (" << expected.r << ", " << expected.g
                                         << ", " << expected.b << ", " << expected.a << ")";
}

TEST_F(OffscreenScene, RedBoxInFrontOfTheCameraShowsRedAtTheCentre) {
    camera({0, 0, -5});
    box({0, 0, 0}, unlit({1, 0, 0, 1}));
    const Image img = frame();
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 48);
    EXPECT_TRUE(near(at(img, 32, 24), Vec4(1, 0, 0, 1)));
    EXPECT_TRUE(near(at(img, 1, 1), Vec4(0, 0, 1, 1)));  // background
}

TEST_F(OffscreenScene, LitBoxIsShadedByTheSun) {
    camera({0, 0, -5});
    box({0, 0, 0}, Material::create("Body", Shader::Lit, {1, 0, 0, 1}));
    auto& sun = tw_.create("Sun");
    sun.transform().setEulerAngles({0, 0, 0});  // shines along +Z, onto the face we see
    sun.addComponent<Light>().setIntensity(1);
    const Vec4 lit = at(frame(), 32, 24);
    sun.getComponent<Light>()->setEnabled(false);
    const Vec4 dark = at(frame(), 32, 24);
    EXPECT_GT(lit.r, dark.r + 0.2f);
    EXPECT_LT(lit.g, 0.3f);
}

TEST_F(OffscreenScene, PointAndSpotLightsReachAsFarAsTheirRange) {
    camera({0, 0, -5});
    // A wide lit wall; only the local lights shine on it.
    box({0, 0, 0}, Material::create("Wall", Shader::Lit, {1, 1, 1, 1}), Vec3(20, 20, 0.2f));
    auto& lamp = tw_.create("Lamp");
    lamp.transform().setPosition({-3, 0, -1});
    Light& point = lamp.addComponent<Light>();
    point.setType(LightType::Point);
    point.setColor({1, 0, 0});
    point.setIntensity(3);
    point.setRange(2.5f);
    const Image img = frame();
    // Left of centre, in reach: red; the right side is out of reach.
    const Vec4 nearLamp = at(img, 12, 24), far = at(img, 52, 24);
    EXPECT_GT(nearLamp.r, far.r + 0.2f);
    EXPECT_LT(nearLamp.g, nearLamp.r);
    point.setEnabled(false);
    EXPECT_LT(at(frame(), 12, 24).r, nearLamp.r - 0.2f) << "a disabled light gives nothing";
    // A spot light lights what is inside its cone only.
    point.setEnabled(true);
    point.setType(LightType::Spot);
    point.setRange(10);
    point.setSpotAngle(20);
    lamp.transform().setPosition({0, 0, -3});
    lamp.transform().setEulerAngles({0, 0, 0});  // along +Z, onto the wall's middle
    const Image spot = frame();
    EXPECT_GT(at(spot, 32, 24).r, at(spot, 4, 24).r + 0.2f);
}

TEST_F(OffscreenScene, FogHidesFarThingsInItsColour) {
    Camera& cam = camera({0, 0, -5});
    cam.setFarClip(1000);
    box({0, 0, 200}, Material::create("Far", Shader::Lit, {1, 0, 0, 1}), Vec3(200, 200, 1));
    auto& sun = tw_.create("Sun");
    sun.addComponent<Light>().setIntensity(1);
    const Vec4 clear = at(frame(), 32, 24);
    EXPECT_GT(clear.r, 0.3f);
    render_->settings().fog = true;
    render_->settings().fogColor = {0, 1, 0, 1};
    render_->settings().fogStart = 10;
    render_->settings().fogEnd = 100;
    EXPECT_TRUE(near(at(frame(), 32, 24), Vec4(0, 1, 0, 1))) << "beyond the fog's end: all fog";
}

// Each draw skips the lights that cannot reach its renderer's bounds: what a lamp's range
// touches, even away from the renderer's centre, is still lit by it.
TEST_F(OffscreenScene, ALampLightsEveryRendererItsRangeTouches) {
    camera({0, 0, -8});
    struct Case {
        float x;       // box centre; the box is 1 wide, the lamp at 0 with range 3
        bool reached;  // nearest point of the box within the range
    };
    const Case cases[] = {{-2.0f, true}, {3.2f, true}, {5.0f, false}};
    std::vector<MeshRenderer*> boxes;
    for (const Case& c : cases) boxes.push_back(&box({c.x, 0, 0}, Material::create("Wall", Shader::Lit, {1, 1, 1, 1})));
    auto& lamp = tw_.create("Lamp");
    lamp.transform().setPosition({0, 0, -0.6f});
    Light& point = lamp.addComponent<Light>();
    point.setType(LightType::Point);
    point.setColor({1, 0, 0});
    point.setIntensity(40);
    point.setRange(3);
    Camera& cam = *tw_.scene().findWithTag("MainCamera")->getComponent<Camera>();
    auto pixelOf = [&](float x) {
        const Vec3 p = cam.worldToScreenPoint({x, 0, -0.5f});
        return std::pair<int, int>{int(p.x), int(p.y)};
    };
    const Image lit = frame();
    point.setEnabled(false);
    const Image dark = frame();
    for (const Case& c : cases) {
        // The side of the box nearest the lamp.
        const auto [px, py] = pixelOf(c.x < 0 ? c.x + 0.45f : c.x - 0.45f);
        const float gain = at(lit, px, py).r - at(dark, px, py).r;
        if (c.reached) {
            EXPECT_GT(gain, 0.01f) << c.x;
        } else {
            EXPECT_EQ(gain, 0.0f) << c.x;
        }
    }
}

// Things wholly past the fog's end are not drawn at all (the clear already shows the fog's
// colour there); what reaches into the fog, or a camera that keeps the picture below, is.
TEST_F(OffscreenScene, WhatTheFogHidesWhollyIsNotDrawn) {
    Camera& cam = camera({0, 0, -5});
    cam.setFarClip(1000);
    render_->settings().fog = true;
    render_->settings().fogColor = {0, 1, 0, 1};
    render_->settings().fogStart = 10;
    render_->settings().fogEnd = 100;
    struct Case {
        float z, depth;  // the box's centre and size along the view
        CameraClear clear;
        int draws;
    };
    const Case cases[] = {
        {200, 1, CameraClear::SolidColor, 0},  // past the end
        {95, 20, CameraClear::SolidColor, 1},  // reaches back before the end
        {200, 1, CameraClear::Depth, 1},       // over another camera's picture: drawn
    };
    for (const Case& c : cases) {
        cam.setClearFlags(c.clear);
        MeshRenderer& far = box({0, 0, c.z}, Material::create("Far", Shader::Lit, {1, 0, 0, 1}), Vec3(200, 200, c.depth));
        const Image img = frame();
        EXPECT_EQ(render_->drawCalls(), c.draws) << c.z;
        if (c.draws == 0) {
            EXPECT_TRUE(near(at(img, 32, 24), Vec4(0, 1, 0, 1))) << c.z;
        }
        tw_.scene().destroy(far.gameObject());
        tw_.step();
    }
}

TEST_F(OffscreenScene, CamerasDrawInDepthOrderIntoTheirViewports) {
    Camera& back = camera({0, 0, -5});
    back.setBackgroundColor({1, 0, 0, 1});
    Camera& front = camera({0, 0, -5});
    front.setBackgroundColor({0, 1, 0, 1});
    front.setRect({0, 0, 0.5f, 1});  // the left half
    front.setDepth(1);
    const Image img = frame();
    EXPECT_TRUE(near(at(img, 8, 24), Vec4(0, 1, 0, 1)));
    EXPECT_TRUE(near(at(img, 56, 24), Vec4(1, 0, 0, 1)));
    // Swapping the depths draws the full-screen camera last, over the whole frame.
    front.setDepth(-1);
    EXPECT_TRUE(near(at(frame(), 8, 24), Vec4(1, 0, 0, 1)));
}

// A top-down orthographic camera of half height 5 over a 64×48 frame: one world unit is
// 4.8 pixels, world +X is screen right and world +Z is screen up.
TEST_F(OffscreenScene, TopDownOrthographicCameraSeesTheBoxWhereExpected) {
    auto& cam = camera({0, 10, 0}, {90, 0, 0});
    cam.setOrthographic(true);
    cam.setOrthographicSize(5);
    box({3, 0, 2}, unlit({0, 1, 0, 1}));
    const Image img = frame();
    const int px = int(32 + 3 * 4.8f), py = int(24 + 2 * 4.8f);
    EXPECT_TRUE(near(at(img, px, py), Vec4(0, 1, 0, 1)));
    EXPECT_TRUE(near(at(img, 32, 24), Vec4(0, 0, 1, 1)));
    // A negative size turns the picture by 180 degrees: the box shows on the other side.
    cam.setOrthographicSize(-5);
    const Image turned = frame();
    EXPECT_TRUE(near(at(turned, 64 - px, 48 - py), Vec4(0, 1, 0, 1)));
    EXPECT_TRUE(near(at(turned, px, py), Vec4(0, 0, 1, 1)));
}

TEST_F(OffscreenScene, MaterialInstanceChangesOneRendererOnly) {
    camera({0, 0, -6});
    auto shared = unlit({1, 1, 1, 1});
    auto& left = box({-1.5f, 0, 0}, shared);
    box({1.5f, 0, 0}, shared);
    left.material()->setColor("_BaseColor", {1, 0, 0, 1});
    const Image img = frame();
    const Vec3 lp = tw_.scene().findWithTag("MainCamera")->getComponent<Camera>()->worldToScreenPoint({-1.5f, 0, -0.5f});
    const Vec3 rp = tw_.scene().findWithTag("MainCamera")->getComponent<Camera>()->worldToScreenPoint({1.5f, 0, -0.5f});
    EXPECT_TRUE(near(at(img, int(lp.x), int(lp.y)), Vec4(1, 0, 0, 1)));
    EXPECT_TRUE(near(at(img, int(rp.x), int(rp.y)), Vec4(1, 1, 1, 1)));
    EXPECT_EQ(shared->color(), Vec4(1));
}

TEST_F(OffscreenScene, RunTimeMeshWithPerVertexAlphaBlends) {
    camera({0, 0, -5});
    box({0, 0, 2}, unlit({1, 1, 1, 1}), Vec3(20, 20, 1));  // white wall behind
    auto& go = tw_.create("Strip");
    auto& r = go.addComponent<MeshRenderer>();
    auto mesh = std::make_shared<Mesh>("strip");
    // A quad facing the camera: left half alpha 0, right half alpha 1 (black), as skid marks are.
    mesh->setVertices({{-2, -1, 0}, {-2, 1, 0}, {2, 1, 0}, {2, -1, 0}});
    mesh->setTriangles({0, 1, 2, 0, 2, 3});
    mesh->setColors({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}});
    r.setMesh(mesh);
    auto marks = Material::create("Marks", Shader::Transparent);
    marks->setDoubleSided(true);
    r.setSharedMaterial(marks);
    auto& sun = tw_.create("Sun");
    sun.addComponent<Light>();
    const Image img = frame();
    const Camera& cam = *tw_.scene().findWithTag("MainCamera")->getComponent<Camera>();
    const Vec3 mid = cam.worldToScreenPoint({0, 0, 0});
    const Vec3 leftEdge = cam.worldToScreenPoint({-1.9f, 0, 0});
    const Vec3 rightEdge = cam.worldToScreenPoint({1.9f, 0, 0});
    const float l = at(img, int(leftEdge.x), int(leftEdge.y)).r;
    const float m = at(img, int(mid.x), int(mid.y)).r;
    const float rr = at(img, int(rightEdge.x), int(rightEdge.y)).r;
    EXPECT_GT(l, 0.85f);   // nearly clear: the wall shows through
    EXPECT_NEAR(m, 0.5f, 0.12f);
    EXPECT_LT(rr, 0.15f);  // nearly opaque black
    // Rebuilt in place: all opaque now, the same mesh object.
    mesh->setColors(std::vector<Vec4>(4, Vec4(0, 0, 0, 1)));
    EXPECT_LT(at(frame(), int(leftEdge.x), int(leftEdge.y)).r, 0.15f);
}

}  // namespace

namespace {

// What the UI builds on: overlays after the 3D view, and a map camera drawing into a
// texture that a widget shows live.
TEST_F(OffscreenScene, OverlaysDrawOverTheViewAndRenderTexturesShowAMapCamera) {
    camera({0, 0, -5});
    box({0, 0, 0}, unlit({1, 0, 0, 1}));
    auto map = RenderTexture::create(16, 16, "map");
    auto& mapGo = tw_.create("MapCam");
    mapGo.transform().setPosition({0, 10, 0});
    mapGo.transform().setEulerAngles({90, 0, 0});
    auto& mapCam = mapGo.addComponent<Camera>();
    mapCam.setOrthographic(true);
    mapCam.setOrthographicSize(1);
    mapCam.setTargetTexture(map);
    uint32_t handle = 0;
    std::vector<int> order;
    render_->addOverlay([&](OverlayCanvas& c) {
        order.push_back(1);
        EXPECT_EQ(c.width(), 64);
        c.drawQuad({0, 0, 8, 8}, {0, 1, 0, 1});         // bottom-left corner
        c.drawQuad({56, 40, 8, 8}, {1, 1, 1, 1}, map.get());  // the map, live, top-right
        handle = c.textureHandle(*map);
    });
    const int second = render_->addOverlay([&](OverlayCanvas&) { order.push_back(2); });
    const Image img = frame();
    EXPECT_TRUE(near(at(img, 2, 2), {0, 1, 0, 1}));
    EXPECT_TRUE(near(at(img, 60, 44), {1, 0, 0, 1})) << "the map camera sees the box from above";
    EXPECT_TRUE(near(at(img, 32, 24), {1, 0, 0, 1}));
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    const Image texture = render_->readTexture(*map);
    ASSERT_EQ(texture.width, 16);
    EXPECT_TRUE(near(at(texture, 8, 8), {1, 0, 0, 1}));
    render_->removeOverlay(second);
    frame();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
}

TEST_F(OffscreenScene, CapturedFrameRoundTripsThroughPngAndTextures) {
    camera({0, 0, -5});
    box({0, 0, 0}, unlit({1, 0, 0, 1}));
    frame();
    testing_support::TempDir dir;
    const auto path = (dir.path() / "f.png").string();
    ASSERT_TRUE(render_->writeCapture(path));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto tex = Texture::fromMemory(bytes.data(), bytes.size(), "shot");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 64);
    EXPECT_EQ(tex->image().rgba, render_->capturedFrame()->rgba);
    LogCapture log;
    const uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_EQ(Texture::fromMemory(junk, sizeof junk, "junk"), nullptr);
    EXPECT_EQ(Texture::fromMemory(bytes.data(), bytes.size(), "big", 100), nullptr);
    EXPECT_EQ(Texture::fromImage(Image{}, "empty"), nullptr);
    EXPECT_EQ(log.count("texture 'junk'"), 1);
    EXPECT_EQ(log.count("larger than allowed"), 1);
}

}  // namespace
