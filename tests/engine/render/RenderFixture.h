/*
 * Builds a small offscreen world in which tests place cameras and boxes, run a frame and compare
 * its pixels. Set-up adds the render system to the world, and the helpers then add objects to that
 * same world. A test places its objects first, then calls frame() for a picture and at() for
 * colours in it.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/fixtures/TestWorld.h"

namespace render_test {

// The headless scene with an offscreen render system of a small frame.
class OffscreenScene : public ::testing::Test {
protected:
    explicit OffscreenScene(engine::WorldOptions options = {}) : tw_(options) {}

    void SetUp() override {
        engine::RenderSettings s;
        s.mode = engine::RenderMode::Offscreen;
        s.width = 64;
        s.height = 48;
        render_ = &tw_.world().addSystem<engine::RenderSystem>(tw_.world(), s);
        // The mode is read back because the system may not end up in the one asked for; skipping
        // here keeps the test body from running.
        if (render_->mode() != engine::RenderMode::Offscreen) GTEST_SKIP() << "no offscreen GL on this machine";
    }

    engine::Camera& camera(const engine::Vec3& position, const engine::Vec3& euler = engine::Vec3(0)) {
        auto& go = tw_.create("Camera");
        go.setTag("MainCamera");
        go.transform().setPosition(position);
        go.transform().setEulerAngles(euler);
        auto& cam = go.addComponent<engine::Camera>();
        // Blue is what tests expect wherever nothing is drawn.
        cam.setBackgroundColor({0, 0, 1, 1});
        return cam;
    }

    engine::MeshRenderer& box(const engine::Vec3& position, const std::shared_ptr<engine::Material>& m,
                              const engine::Vec3& size = engine::Vec3(1)) {
        auto& go = tw_.create("Box");
        go.transform().setPosition(position);
        auto& r = go.addComponent<engine::MeshRenderer>();
        r.setMesh(engine::Mesh::box(size));
        r.setSharedMaterial(m);
        return r;
    }

    // Runs one frame and reads back what it drew.
    engine::Image frame() {
        // The request must come before the step, whose frame it captures.
        render_->requestCapture();
        tw_.step(1);
        return render_->capturedFrame() ? *render_->capturedFrame() : engine::Image{};
    }

    // Pixel at (x, y) with y counted from the bottom, as the screen's origin is.
    static engine::Vec4 at(const engine::Image& img, int x, int y) {
        // Rows are stored top first: in a 48-high image, y = 0 reads row 47.
        const uint8_t* p = img.pixel(x, img.height - 1 - y);
        return engine::Vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    }

    testing_support::TestWorld tw_;
    engine::RenderSystem* render_ = nullptr;
};

}  // namespace render_test
