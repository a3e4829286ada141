/*
 * Times one 1280x720 frame of the demo city in two ways: through the engine's render system, and
 * as one raw OpenGL draw of the triangles that the same camera sees. Both benchmarks build their
 * own StreetView outside the timed loop and give up unless it reports offscreen mode. The raw one
 * also depends on that setup for its GL context, camera matrix and renderer bounds. It gathers and
 * uploads its vertices before timing starts, so its loop holds just the clear, the draw and the
 * wait.
 */
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "bench/Compare.h"
#include "content/city/CityBuilder.h"
#include "content/city/CityLayout.h"
#include "content/city/CityParser.h"
#include "content/city/DefaultCity.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Frustum.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

namespace {

// Shared by the engine's render settings and the reference's attachments and viewport, so that
// both fill the same number of pixels.
constexpr int kWidth = 1280, kHeight = 720;

// The demo city drawn offscreen at 1280x720 through its street camera (eye height beside
// the player's start, looking down the street at the parked pair), every other camera off.
struct StreetView {
    // Owns what the two pointers below refer to, so they are valid only as long as this struct
    // lives.
    World world;
    RenderSystem* render = nullptr;
    Camera* camera = nullptr;

    StreetView() {
        Log::setEcho(false);
        RenderSettings s;
        s.mode = RenderMode::Offscreen;
        s.width = kWidth;
        s.height = kHeight;
        render = &world.addSystem<RenderSystem>(world, s);
        content::CityError error;
        auto data = content::CityParser::parse(content::defaultCityText(), content::kDefaultCityName, error);
        auto layout =
            std::make_shared<const content::CityLayout>(std::move(*content::CityLayout::generate(*data, error)));
        world.scene().build([&] { content::CityBuilder::build(world.scene(), layout); });
        // Switching off comes first: the street camera is among those found, and enabling it
        // before this loop would leave it off too.
        for (Camera* c : world.scene().findObjectsOfType<Camera>(true)) c->setEnabled(false);
        camera = world.scene().find("Street Camera")->getComponent<Camera>();
        camera->setEnabled(true);
        world.tick(1.0f / 60.0f);
        render->renderNow();  // meshes and textures on the GPU, the context current
    }
    // Reads the mode back from the render system, not from the settings asked for, so a machine
    // that could not go offscreen is noticed.
    bool ok() const { return render->mode() == RenderMode::Offscreen; }
};

// Our renderer's frame of the street view: the visibility pass, sorting, materials,
// lighting and the read-back wait, as every drawn frame of the game has them.
void BM_StreetViewDraw(benchmark::State& state) {
    StreetView view;
    if (!view.ok()) {
        state.SkipWithError("no offscreen GL on this machine");
        return;
    }
    for (auto _ : state) {
        view.render->render();
        view.render->endFrame();
    }
    state.counters["drawCalls"] = double(view.render->drawCalls());
}
// Wall-clock time, because a thread waiting for the GPU uses little CPU time and the wait is part
// of the frame.
BENCHMARK(BM_StreetViewDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Has no model matrix, since the positions arrive in world space already.
const char* kBareVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * vec4(aPos, 1.0); }
)";
const char* kBareFragment = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(0.5, 0.5, 0.5, 1.0); }
)";

GLuint bareProgram() {
    auto compile = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint p = glCreateProgram();
    glAttachShader(p, compile(GL_VERTEX_SHADER, kBareVertex));
    glAttachShader(p, compile(GL_FRAGMENT_SHADER, kBareFragment));
    glLinkProgram(p);
    return p;
}

// The reference: the triangles the street camera sees (every renderer in its view, each
// once per material as our renderer draws them), put into world space once, drawn in one
// call with a constant colour and the depth test into a frame of the same size, with the
// same wait for the frame to finish.
void BM_StreetViewBareTriangles(benchmark::State& state) {
    StreetView view;
    if (!view.ok()) {
        state.SkipWithError("no offscreen GL on this machine");
        return;
    }
    RenderRegistry& reg = RenderRegistry::of(view.world.scene());
    const Mat4 viewProj = view.camera->viewProjectionMatrix();
    // Built from the same matrix that the shader gets, so the culling matches the view being
    // drawn.
    const Frustum frustum = Frustum::fromMatrix(viewProj);
    const uint32_t mask = view.camera->cullingMask();
    std::vector<float> positions;
    for (size_t i = 0; i < reg.renderers().size(); ++i) {
        const MeshRenderer* mr = reg.renderers()[i];
        const int layer = mr->gameObject().layer();
        // The range test guards the shift, which is undefined for a negative count or one of 32
        // and more. Layer 5, for example, passes when bit 5 of the mask is set.
        if (layer < 0 || layer >= 32 || ((mask >> layer) & 1u) == 0 || !mr->mesh() || !mr->mesh()->drawable()) continue;
        if (!frustum.intersects(reg.worldBounds(int(i)))) continue;
        const Mat4& model = mr->transform().localToWorld();
        const auto& verts = mr->mesh()->vertices();
        // A mesh of 36 indices with two materials adds 72 positions, that is 24 triangles; one
        // without materials adds none.
        for (size_t m = 0; m < mr->sharedMaterials().size(); ++m)
            for (uint32_t t : mr->mesh()->triangles()) {
                const Vec3 p = Vec3(model * Vec4(verts[t], 1));
                positions.insert(positions.end(), {p.x, p.y, p.z});
            }
    }
    GLuint fbo = 0, colour = 0, depth = 0, vao = 0, vbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), positions.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 matches the location in the vertex shader. The null pointer means offset 0 in
    // the bound buffer, so the buffer must be bound before this call.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    const GLuint program = bareProgram();
    glUseProgram(program);
    // Sets the uniform on the program in use, so glUseProgram has to come first. Once is enough,
    // as the camera stays still.
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glViewport(0, 0, kWidth, kHeight);
    // The engine has already drawn in this context, so each state that matters is set here.
    // Scissor and depth mask affect glClear as well as the draw.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    // With GL_LEQUAL the repeated copies of a triangle, which lie at equal depth, pass again and
    // are shaded again; GL_LESS would reject them.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    const GLsizei count = GLsizei(positions.size() / 3);
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, count);
        // Blocks until the GPU is done; without it the loop would time little more than handing
        // over the commands.
        glFinish();
    }
    state.counters["triangles"] = double(count / 3);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteRenderbuffers(1, &depth);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_StreetViewBareTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCH_COMPARE(BM_StreetViewDraw, BM_StreetViewBareTriangles, 3.0);

}  // namespace
