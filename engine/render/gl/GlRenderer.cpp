/*
 * Draws a frame with GL into its own framebuffer and shows it in a window or reads it back as an
 * Image. The order is beginFrame, drawCameras, quads over the picture, endFrame, then blitToWindow
 * or readFrame. Meshes and textures are copied to the GPU when first drawn, found again by serial,
 * refreshed when their version differs and dropped after a time without use. Scene, particles and
 * markers share one shader program, whose uniforms keep their values between draws, so each step
 * sets those it depends on. A GL context must be current for all of it, destruction included.
 */
#include "engine/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GizmoDrawList.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/Texture.h"

namespace engine::gl {

namespace {

// Matches the array sizes in kLitFragment, so the two must change together. Light numbers are also
// bits of a 32-bit mask, which sets an upper bound of 32.
constexpr int kMaxLights = 8;
// With 4-byte floats a vertex takes 48 bytes, and its attributes start at bytes 0, 12, 24 and 32.
// The attribute pointers and the code that fills vertices all depend on this layout.
constexpr int kFloatsPerVertex = 12;  // position 3, normal 3, uv 2, colour 4
// Checked at every frame number divisible by 60, so the real wait is longer. A mesh last used in
// frame 10 is 110 frames old at 120 and stays; at 180 it is 170 old and goes.
constexpr uint64_t kEvictAfterFrames = 120;

// The world position is passed on because lighting and fog are worked out per pixel in world
// space. Normals have their own matrix, since uModel would tilt them under uneven scale.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)";

// Point and spot light fades to zero at its range: with range 10 and distance 5, f is 1 - 25/100 =
// 0.75 and the light keeps 0.75 squared, about 0.56. A spot's edge is softened over the first
// quarter from the cone's cosine towards 1, so 0.8 fades in up to 0.85. Fog is linear: from 10 to
// 50, a point 30 away is half fog. Back faces turn their normal round, so both sides of a
// double-sided surface are lit.
const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTex;
uniform float uUseVertexColor;
uniform int uMode;  // 0 lit, 1 unlit, 2 soft particle
uniform int uLightCount;
uniform int uLightMask;       // bit i: light i can reach what is drawn
uniform vec4 uLightPos[8];    // xyz position, w type (0 directional, 1 point, 2 spot)
uniform vec4 uLightDir[8];    // xyz direction the light shines along, w cos of the half cone
uniform vec4 uLightColor[8];  // rgb colour times intensity, w range
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform int uFog;
uniform vec4 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTex, vUv) * mix(vec4(1.0), vColor, uUseVertexColor);
    if (uMode == 2) {
        float r = length(vUv * 2.0 - 1.0);
        base.a *= 1.0 - smoothstep(0.35, 1.0, r);
    }
    vec3 rgb = base.rgb;
    if (uMode == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 toEye = normalize(uEye - vWorld);
        vec3 light = uAmbient * (0.8 + 0.2 * n.y);
        vec3 specular = vec3(0.0);
        for (int i = 0; i < uLightCount; ++i) {
            if ((uLightMask & (1 << i)) == 0) continue;
            vec3 l;
            float att = 1.0;
            if (uLightPos[i].w < 0.5) {
                l = -uLightDir[i].xyz;
            } else {
                vec3 d = uLightPos[i].xyz - vWorld;
                float dist = length(d);
                l = d / max(dist, 1e-4);
                float range = max(uLightColor[i].w, 1e-4);
                float f = clamp(1.0 - (dist * dist) / (range * range), 0.0, 1.0);
                att = f * f;
                if (uLightPos[i].w > 1.5) {
                    float c = dot(-l, uLightDir[i].xyz);
                    float outer = uLightDir[i].w;
                    att *= smoothstep(outer, mix(outer, 1.0, 0.25), c);
                }
            }
            float ndl = max(dot(n, l), 0.0);
            light += uLightColor[i].rgb * ndl * att;
            vec3 h = normalize(l + toEye);
            specular += uLightColor[i].rgb * pow(max(dot(n, h), 0.0), 32.0) * 0.15 * att * step(0.0, ndl);
        }
        rgb = rgb * light + specular;
    }
    rgb += uEmission;
    if (uFog != 0) {
        float dist = length(uEye - vWorld);
        float f = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
        rgb = mix(rgb, uFogColor.rgb, f);
    }
    fragColor = vec4(rgb, base.a);
}
)";

// Turns pixels into clip space with the origin at the bottom left: on a screen 800 wide, x = 200
// becomes 200 / 800 * 2 - 1 = -0.5. Locations 0 and 2 match the shared vertex layout, so quads can
// use the same vertex array as particles.
const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The texture is multiplied by the colour, so a white texture gives the plain colour and a white
// colour leaves the texture as it is.
const char* kQuadFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor * texture(uTex, vUv); }
)";

// Returns the shader even when it fails to compile. The failure is logged here, and the link in
// Program then fails and logs as well.
GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::error(std::string("render: shader does not compile: ") + log);
    }
    return s;
}

}  // namespace

// A linked program together with the uniform locations already asked for. It needs the context
// both when made and when destroyed.
struct GlRenderer::Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> locations;
    Program(const char* vs, const char* fs) {
        GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
        id = glCreateProgram();
        glAttachShader(id, v);
        glAttachShader(id, f);
        glLinkProgram(id);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[2048];
            glGetProgramInfoLog(id, sizeof log, nullptr, log);
            Log::error(std::string("render: shader program does not link: ") + log);
        }
        // An attached shader is only marked for deletion here; GL frees it when the program that
        // holds it goes.
        glDeleteShader(v);
        glDeleteShader(f);
    }
    ~Program() { glDeleteProgram(id); }
    // Looks a uniform up in GL once and then answers from the map. A name the program lacks is
    // remembered as -1, which the glUniform calls silently ignore. Those calls write to the
    // program in use, so glUseProgram must come before them.
    GLint at(const char* name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        const GLint loc = glGetUniformLocation(id, name);
        locations.emplace(name, loc);
        return loc;
    }
};

// The GPU copy of one mesh. The version tells which state of the mesh it holds, and lastUsed is
// the frame in which it was last asked for, which decides when it is evicted.
struct GlRenderer::GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = 0;
    GLsizei indexCount = 0;
    uint64_t lastUsed = 0;
    ~GpuMesh() {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteVertexArrays(1, &vao);
    }
};

// The GPU copy of one texture. An ordinary texture leaves fbo and depth at 0, which the delete
// calls ignore, so one destructor serves both sorts.
struct GlRenderer::GpuTexture {
    GLuint tex = 0;
    GLuint fbo = 0, depth = 0;  // render targets only
    int width = 0, height = 0;
    uint64_t version = 0;
    uint64_t lastUsed = 0;
    ~GpuTexture() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, &tex);
    }
};

// A framebuffer whose colour and depth are renderbuffers: it can be drawn to, blitted and read,
// but not sampled by a shader. With samples at 0 it has plain storage. Construction leaves the new
// framebuffer bound, so the caller has to bind the one it wants afterwards.
struct GlRenderer::Target {
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0, samples = 0;
    Target(int w, int h, int s) : width(w), height(h), samples(s) {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        if (s > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        if (s > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::once("gl-fbo", "render: the frame buffer is incomplete", Log::Level::Error);
    }
    ~Target() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
    }
};

// One mesh drawn with one material. The pointers are borrowed, and the items live no longer than
// one drawCamera call; GPU meshes stay in place meanwhile, because eviction runs at the start of a
// frame.
struct GlRenderer::DrawItem {
    MeshRenderer* renderer;
    const Material* material;
    GpuMesh* mesh;
    float distance;
    uint32_t lights;  // the frame's lights whose reach touches the renderer's bounds
};

GlRenderer::GlRenderer() {
    lit_ = std::make_unique<Program>(kLitVertex, kLitFragment);
    quad_ = std::make_unique<Program>(kQuadVertex, kQuadFragment);
    glGenVertexArrays(1, &dynamicVao_);
    glGenBuffers(1, &dynamicVbo_);
    // The vertex array records these pointers together with the buffer bound at the time. Later
    // draws need only bind the array and refill the buffer; the layout is not set again.
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
    glBindVertexArray(0);
    // Stands in wherever no texture is given. Sampling it yields 1 in each channel, so the shaders
    // need no separate case for untextured drawing.
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    const uint32_t white = 0xffffffffu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// The GL objects are deleted while the members still exist; the two programs follow when their
// pointers are destroyed after this body. The context must therefore outlive the renderer.
GlRenderer::~GlRenderer() {
    meshes_.clear();
    textures_.clear();
    frame_.reset();
    resolved_.reset();
    glDeleteBuffers(1, &dynamicVbo_);
    glDeleteVertexArrays(1, &dynamicVao_);
    glDeleteTextures(1, &whiteTexture_);
}

// Prepares the frame's target and clears it to opaque black. Sizes below 1 become 1, and the
// sample count is held between 0 and what the driver allows, so asking for 16 where the limit is 8
// gives 8.
void GlRenderer::beginFrame(int width, int height, int samples, uint64_t frame) {
    frame_number_ = frame;
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    if (samples > 0) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = std::min(samples, int(maxSamples));
    }
    samples_ = std::max(0, samples);
    // Targets are rebuilt only when size or sample count differ from the last frame. The second,
    // single-sample target exists just for multisampled frames: it receives the averaged picture
    // in endFrame.
    if (!frame_ || frame_->width != width_ || frame_->height != height_ || frame_->samples != samples_) {
        frame_ = std::make_unique<Target>(width_, height_, samples_);
        resolved_ = samples_ > 0 ? std::make_unique<Target>(width_, height_, 0) : nullptr;
    }
    // Needed even when nothing was rebuilt, and after a rebuild it undoes the binding that the
    // Target constructor left behind.
    glBindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
    glViewport(0, 0, width_, height_);
    // glClear obeys the scissor box, so a box left enabled would keep part of the last picture.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (frame % 60 == 0) evictUnused();
}

// Frees GPU copies that have not been asked for lately, which also covers those whose mesh or
// texture no longer exists. One that is needed again is simply uploaded anew. The loops step on
// from what erase returns, since the erased iterator is no longer valid.
void GlRenderer::evictUnused() {
    for (auto it = meshes_.begin(); it != meshes_.end();)
        it = frame_number_ - it->second->lastUsed > kEvictAfterFrames ? meshes_.erase(it) : std::next(it);
    for (auto it = textures_.begin(); it != textures_.end();)
        it = frame_number_ - it->second->lastUsed > kEvictAfterFrames ? textures_.erase(it) : std::next(it);
}

// Returns the mesh's GPU copy, creating or refreshing it as needed, and marks it as used in this
// frame. An unchanged version returns early, so asking repeatedly is cheap. Attributes are
// interleaved into one buffer with 12 floats to a vertex. The returned pointer stays good until
// the copy is evicted or the renderer destroyed.
GlRenderer::GpuMesh* GlRenderer::upload(const Mesh& mesh) {
    auto& slot = meshes_[mesh.serial()];
    if (!slot) {
        slot = std::make_unique<GpuMesh>();
        glGenVertexArrays(1, &slot->vao);
        glGenBuffers(1, &slot->vbo);
        glGenBuffers(1, &slot->ibo);
        glBindVertexArray(slot->vao);
        glBindBuffer(GL_ARRAY_BUFFER, slot->vbo);
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        for (int a = 0; a < 4; ++a) glEnableVertexAttribArray(GLuint(a));
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        // The vertex array records the index buffer too, so it is bound while that array is bound,
        // and the array is unbound before anything else can replace it.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, slot->ibo);
        glBindVertexArray(0);
    }
    GpuMesh* g = slot.get();
    g->lastUsed = frame_number_;
    if (g->version == mesh.version()) return g;
    g->version = mesh.version();
    const size_t n = mesh.vertexCount();
    // An attribute array is used only if it has one entry per vertex. With 4 vertices and 3
    // normals the normals are dropped and a message is logged; an empty array is dropped without
    // one.
    const bool normals = mesh.normals().size() == n, uv = mesh.uv().size() == n, colors = mesh.colors().size() == n;
    if ((!mesh.normals().empty() && !normals) || (!mesh.uv().empty() && !uv) || (!mesh.colors().empty() && !colors))
        Log::once("mesh-arrays:" + std::to_string(mesh.serial()),
                  "mesh '" + mesh.name() + "': an attribute array's length differs from the vertex count; it is ignored");
    std::vector<float> data(n * kFloatsPerVertex);
    for (size_t i = 0; i < n; ++i) {
        float* d = &data[i * kFloatsPerVertex];
        // A position that is not finite becomes the origin, so that infinities and NaN do not
        // reach the GPU. Absent attributes get an upward normal, uv (0, 0) and white.
        const Vec3 p = math::isFinite(mesh.vertices()[i]) ? mesh.vertices()[i] : Vec3(0);
        const Vec3 nr = normals ? mesh.normals()[i] : Vec3(0, 1, 0);
        const Vec2 t = uv ? mesh.uv()[i] : Vec2(0);
        const Vec4 c = colors ? mesh.colors()[i] : Vec4(1);
        d[0] = p.x, d[1] = p.y, d[2] = p.z;
        d[3] = nr.x, d[4] = nr.y, d[5] = nr.z;
        d[6] = t.x, d[7] = t.y;
        d[8] = c.r, d[9] = c.g, d[10] = c.b, d[11] = c.a;
    }
    // Binding the mesh's own array first keeps the index buffer binding below from being recorded
    // in some other vertex array.
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.triangles().size() * sizeof(uint32_t)),
                 mesh.triangles().data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    g->indexCount = GLsizei(mesh.triangles().size());
    return g;
}

// Returns the texture's GPU copy, refreshed if its version has moved on. A texture's version
// starts at 1 and the copy's at 0, so a new copy is filled the first time. This binds the texture
// on the active unit, so callers bind what they want to sample afterwards.
GlRenderer::GpuTexture* GlRenderer::upload(const Texture& texture) {
    auto& slot = textures_[texture.serial()];
    if (!slot) {
        slot = std::make_unique<GpuTexture>();
        glGenTextures(1, &slot->tex);
    }
    GpuTexture* g = slot.get();
    g->lastUsed = frame_number_;
    if (g->version == texture.version()) return g;
    g->version = texture.version();
    glBindTexture(GL_TEXTURE_2D, g->tex);
    const GLint filter = texture.filter() == TextureFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = texture.wrap() == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (texture.isRenderTarget()) {
        // A render target has a single level and no mipmaps, so its minifying filter must be a
        // plain one; a mipmap filter would leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        // A change of filter or wrap also raises the version but must not lose the picture, so
        // storage is renewed only for a new size or the first use.
        if (g->width != texture.width() || g->height != texture.height() || g->fbo == 0) {
            g->width = texture.width();
            g->height = texture.height();
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g->width, g->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            if (g->fbo == 0) glGenFramebuffers(1, &g->fbo);
            if (g->depth == 0) glGenRenderbuffers(1, &g->depth);
            glBindRenderbuffer(GL_RENDERBUFFER, g->depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, g->width, g->height);
            // This can run in the middle of a camera's drawing, when a material shows a render
            // texture. The framebuffer in use is put back below, or the remaining draws would land
            // in this one.
            GLint previous = 0;
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
            glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g->tex, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g->depth);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        }
        return g;
    }
    const Image& img = texture.image();
    g->width = img.width;
    g->height = img.height;
    // Image rows run top first; GL's first row is v = 0, the bottom.
    std::vector<uint8_t> flipped(img.rgba.size());
    // Bytes in a row: 12 for a width of 3. With a height of 2, output row 0 is copied from image
    // row 1 and output row 1 from image row 0.
    const size_t row = size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&img.rgba[size_t(img.height - 1 - y) * row], row, &flipped[size_t(y) * row]);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    // Must follow the upload, since the smaller levels are computed from the pixels just sent.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    filter == GL_NEAREST ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    return g;
}

// Gives the GL name for use outside this class, uploading first if needed; 0 means the texture has
// no size yet. The name can change after an eviction, so it should be asked for in each frame
// rather than kept.
uint32_t GlRenderer::textureHandle(const Texture& texture) {
    if (texture.width() <= 0 || texture.height() <= 0) return 0;
    return upload(texture)->tex;
}

// Draws each camera that can project, then the markers, and returns the number of draw calls. The
// lights are chosen and sent once for all cameras. It relies on beginFrame having made the frame's
// target, and leaves that target bound with its full viewport.
int GlRenderer::drawCameras(RenderRegistry& registry, const FrameSettings& settings) {
    std::vector<Camera*> cams;
    for (Camera* c : registry.cameras())
        if (c->canProject()) cams.push_back(c);
    // Cameras that feed textures first, so the screen's cameras show this frame's maps.
    std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) {
        // A camera with depth 5 that feeds a texture still goes before a screen camera with depth
        // 0. Within each group the lower depth goes first, so higher ones draw over it, and equal
        // depths keep the registry's order.
        const bool ta = a->targetTexture() != nullptr, tb = b->targetTexture() != nullptr;
        if (ta != tb) return ta;
        return a->depth() < b->depth();
    });
    int calls = 0;
    glUseProgram(lit_->id);
    // Lights of the frame: directional first, then the strongest.
    std::vector<Light*> lights;
    for (Light* l : registry.lights())
        if (l->intensity() > 0) lights.push_back(l);
    std::stable_sort(lights.begin(), lights.end(), [](const Light* a, const Light* b) {
        const bool da = a->type() == LightType::Directional, db = b->type() == LightType::Directional;
        if (da != db) return da;
        // Strength is intensity times range, with the range counted as at least 1. Intensity 2
        // with range 10 scores 20 and goes before intensity 5 with range 0.5, which scores 5.
        return a->intensity() * std::max(1.0f, a->range()) > b->intensity() * std::max(1.0f, b->range());
    });
    // The list is sorted by now, so what is cut off is the weakest.
    if (lights.size() > size_t(kMaxLights)) lights.resize(kMaxLights);
    Vec4 pos[kMaxLights], dir[kMaxLights], col[kMaxLights];
    Vec3 ambient(0);
    // Filled in the same order as the uniform arrays, so entry k here, bit k of a draw's mask and
    // light k in the shader are the same light.
    lightReach_.clear();
    for (size_t i = 0; i < lights.size(); ++i) {
        const Light& l = *lights[i];
        lightReach_.push_back({l.type() == LightType::Directional, l.transform().position(), l.range()});
        const float type = l.type() == LightType::Directional ? 0.0f : l.type() == LightType::Point ? 1.0f : 2.0f;
        pos[i] = Vec4(l.transform().position(), type);
        // The shader compares cosines, so the half angle is converted once here: a spot angle of
        // 60 degrees gives cos 30, about 0.87.
        dir[i] = Vec4(l.transform().forward(), std::cos(l.spotAngle() * 0.5f * math::kDeg2Rad));
        col[i] = Vec4(l.color() * l.intensity(), l.range());
        if (l.type() == LightType::Directional) ambient += l.color() * l.ambient();
    }
    // With no sun, the ambient colour alone lights the scene.
    if (lights.empty() || ambient == Vec3(0)) ambient = Vec3(1);
    glUniform1i(lit_->at("uLightCount"), GLint(lights.size()));
    // All eight entries are sent, but the shader loops no further than uLightCount.
    glUniform4fv(lit_->at("uLightPos"), kMaxLights, glm::value_ptr(pos[0]));
    glUniform4fv(lit_->at("uLightDir"), kMaxLights, glm::value_ptr(dir[0]));
    glUniform4fv(lit_->at("uLightColor"), kMaxLights, glm::value_ptr(col[0]));
    glUniform3fv(lit_->at("uAmbient"), 1, glm::value_ptr(Vec3(settings.ambient * ambient)));
    glUniform1i(lit_->at("uFog"), settings.fog ? 1 : 0);
    glUniform4fv(lit_->at("uFogColor"), 1, glm::value_ptr(settings.fogColor));
    glUniform2f(lit_->at("uFogRange"), settings.fogStart, settings.fogEnd);
    // The sampler reads texture unit 0, the unit that bindMaterial and drawMarkers bind to.
    glUniform1i(lit_->at("uTex"), 0);
    for (Camera* cam : cams) drawCamera(*cam, registry, settings, calls);
    if (!GizmoDrawList::empty()) {
        // Over the view that fills most of the screen; of equals, the one drawn last.
        Camera* view = nullptr;
        for (Camera* cam : cams)
            if (!cam->targetTexture() && (view == nullptr || cam->rect().z * cam->rect().w >=
                                                                 view->rect().z * view->rect().w))
                view = cam;
        if (view != nullptr) drawMarkers(*view, calls);
    }
    // The last camera may have left a part of the screen selected, or a texture's framebuffer
    // bound. The scissor must be off for what follows as well, because blits obey it.
    glBindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    return calls;
}

// Sets everything that differs from one material to the next: colours, shader mode, texture,
// culling, blending and depth writes. Each switch is set in both directions, so nothing carries
// over from the previous material. The lit program must already be in use.
void GlRenderer::bindMaterial(const Material& m, const Camera&) {
    glUniform4fv(lit_->at("uColor"), 1, glm::value_ptr(m.color()));
    glUniform3fv(lit_->at("uEmission"), 1, glm::value_ptr(Vec3(m.getColor("_EmissionColor"))));
    glUniform1f(lit_->at("uUseVertexColor"), m.vertexColors() ? 1.0f : 0.0f);
    // Lit and Transparent share the lighting path, Unlit skips it, and the remaining case is the
    // soft round particle.
    const int mode = m.shader() == Shader::Lit || m.shader() == Shader::Transparent ? 0
                     : m.shader() == Shader::Unlit                                ? 1
                                                                                  : 2;
    glUniform1i(lit_->at("uMode"), mode);
    // Chosen before upload, which binds textures on whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
    const Texture* t = m.mainTexture().get();
    glBindTexture(GL_TEXTURE_2D, t != nullptr && t->width() > 0 ? upload(*t)->tex : whiteTexture_);
    if (m.doubleSided())
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    if (m.transparent()) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque picture stays opaque: alpha 0.5 drawn over 1
        // gives 0.5 + 1 * 0.5 = 1. Using the colour factors for it would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are tested against depth but do not write it, so one does not hide
        // another that is drawn after it.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}

// Draws one camera's view: clear, collect what is visible, then opaque items, transparent items
// and particles. The output goes to the camera's texture if it has one, otherwise to the frame.
// The calls counter is raised once per draw.
void GlRenderer::drawCamera(Camera& cam, RenderRegistry& registry, const FrameSettings& settings, int& calls) {
    int tw = width_, th = height_;
    if (const auto& target = cam.targetTexture()) {
        GpuTexture* g = upload(*target);
        glBindFramebuffer(GL_FRAMEBUFFER, g->fbo);
        tw = g->width;
        th = g->height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
    }
    const Vec4 r = cam.rect();
    // The rectangle holds fractions of the target, measured from the bottom left. On 1280x720,
    // (0.5, 0, 0.5, 1) becomes a viewport at 640, 0 of 640x720. A view that rounds to nothing is
    // left out.
    const int vx = int(std::lround(r.x * float(tw))), vy = int(std::lround(r.y * float(th)));
    const int vw = int(std::lround(r.z * float(tw))), vh = int(std::lround(r.w * float(th)));
    if (vw <= 0 || vh <= 0) return;
    glViewport(vx, vy, vw, vh);
    // The viewport does not limit glClear; the scissor box does, and so keeps this camera from
    // wiping its neighbours' views.
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    // glClear leaves depth alone while depth writes are off.
    glDepthMask(GL_TRUE);
    if (cam.clearFlags() == CameraClear::SolidColor) {
        // With fog on, the fog's colour takes the place of the background, so distant things merge
        // into it. Skipping objects beyond the fog's end below depends on this.
        const Vec4 bg = settings.fog ? settings.fogColor : cam.backgroundColor();
        glClearColor(bg.r, bg.g, bg.b, bg.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (cam.clearFlags() == CameraClear::Depth) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so a mesh with several materials can be drawn again over itself.
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glUseProgram(lit_->id);
    const Mat4 viewProj = cam.viewProjectionMatrix();
    const Vec3 eye = cam.transform().position();
    glUniformMatrix4fv(lit_->at("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(lit_->at("uEye"), 1, glm::value_ptr(eye));
    const Frustum frustum = Frustum::fromMatrix(viewProj);
    const uint32_t mask = cam.cullingMask();

    std::vector<DrawItem> opaque, transparent;
    // Holds only when this camera has just cleared to the fog's colour. With another clear mode
    // something else may be behind the object, and leaving the object out would show it.
    const bool fogHides = settings.fog && cam.clearFlags() == CameraClear::SolidColor;
    const auto& renderers = registry.renderers();
    for (size_t i = 0; i < renderers.size(); ++i) {
        MeshRenderer* mr = renderers[i];
        const int layer = mr->gameObject().layer();
        // The layer is checked first because shifting a 32-bit mask by a negative amount, or by 32
        // or more, is undefined.
        if (layer < 0 || layer >= 32 || ((mask >> layer) & 1u) == 0) continue;
        if (!mr->mesh() || !mr->mesh()->drawable() || mr->mesh()->triangles().empty()) continue;
        // The registry's bounds are looked up by the same index as its renderers, which is why the
        // loop counts instead of walking the list.
        if (!frustum.intersects(registry.worldBounds(int(i)))) continue;
        const Aabb& bounds = registry.worldBounds(int(i));
        // Wholly past the fog's end, every point of it would be drawn in the fog's colour,
        // which is what the clear left there: nothing to draw.
        if (fogHides && glm::length(glm::clamp(eye, bounds.min, bounds.max) - eye) >= settings.fogEnd) continue;
        // Done after the culling tests, so a mesh that no camera sees is not uploaded, and one
        // that stays out of view grows old and is evicted.
        GpuMesh* gm = upload(*mr->mesh());
        const float dist = glm::length(bounds.center() - eye);
        // A point or spot light lights nothing at or beyond its range: the shader skips the
        // lights that cannot reach any point of the bounds, and draws the same picture.
        uint32_t reach = 0;
        // Clamping the light's position to the box gives the box's nearest point. With a light at
        // x = 0 of range 4 and a box from x = 5 to 9, that point is 5 away, so the bit stays
        // clear. A light inside the box has distance 0. Directional lights reach everything.
        for (size_t k = 0; k < lightReach_.size(); ++k) {
            const LightReach& l = lightReach_[k];
            if (l.everywhere || glm::length(glm::clamp(l.position, bounds.min, bounds.max) - l.position) < l.range)
                reach |= 1u << k;
        }
        // Each material draws the whole mesh once more; empty slots are passed over.
        for (const auto& m : mr->sharedMaterials()) {
            if (!m) continue;
            (m->transparent() ? transparent : opaque).push_back({mr, m.get(), gm, dist, reach});
        }
    }
    // Remembers the mask the shader holds at the moment, so that draw sends it again only when an
    // item needs a different one.
    uint32_t lightMask = ~0u;
    glUniform1i(lit_->at("uLightMask"), GLint(lightMask));
    // Opaque near to far (less overdraw), grouped by material; transparent far to near.
    std::sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        // Comparing addresses only brings equal materials together; the order among materials has
        // no meaning. Near to far therefore holds within one material.
        if (a.material != b.material) return a.material < b.material;
        return a.distance < b.distance;
    });
    std::stable_sort(transparent.begin(), transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        // The render queue comes before distance, so a material can be placed ahead of or behind
        // others on purpose. Within a queue, an item 9 away is drawn before one 4 away, as
        // blending needs what lies behind first.
        if (a.material->renderQueue() != b.material->renderQueue())
            return a.material->renderQueue() < b.material->renderQueue();
        return a.distance > b.distance;
    });
    auto draw = [&](const std::vector<DrawItem>& items) {
        // Starts empty for each list, so the first item always sets its material's state and does
        // not rely on what was bound before.
        const Material* bound = nullptr;
        for (const DrawItem& it : items) {
            if (it.material != bound) {
                bindMaterial(*it.material, cam);
                bound = it.material;
            }
            if (it.lights != lightMask) {
                glUniform1i(lit_->at("uLightMask"), GLint(it.lights));
                lightMask = it.lights;
            }
            const Mat4& model = it.renderer->transform().localToWorld();
            // The inverse transpose keeps normals at right angles to the surface under uneven
            // scale. If x is doubled, the normal (1, 1, 0) becomes (0.5, 1, 0) and the tangent (1,
            // -1, 0) becomes (2, -1, 0); their product is 1 - 1 = 0, as before.
            const Mat3 normal = glm::transpose(glm::inverse(Mat3(model)));
            glUniformMatrix4fv(lit_->at("uModel"), 1, GL_FALSE, glm::value_ptr(model));
            glUniformMatrix3fv(lit_->at("uNormalMat"), 1, GL_FALSE, glm::value_ptr(normal));
            // Triangles are clockwise from the front; a mirroring scale turns them round.
            glFrontFace(glm::determinant(Mat3(model)) < 0 ? GL_CCW : GL_CW);
            glBindVertexArray(it.mesh->vao);
            glDrawElements(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++calls;
        }
    };
    draw(opaque);
    draw(transparent);
    glUniform1i(lit_->at("uLightMask"), ~0);  // particles and markers: every light

    // Particles: camera-facing quads built here, one draw per system.
    const Vec3 right = cam.transform().right(), up = cam.transform().up();
    std::vector<float> verts;
    // The quads are built in world space, so the model matrix has nothing left to do.
    glUniformMatrix4fv(lit_->at("uModel"), 1, GL_FALSE, glm::value_ptr(Mat4(1)));
    glUniformMatrix3fv(lit_->at("uNormalMat"), 1, GL_FALSE, glm::value_ptr(Mat3(1)));
    for (ParticleSystem* ps : registry.particleSystems()) {
        const int layer = ps->gameObject().layer();
        if (ps->particleCount() == 0 || layer < 0 || layer >= 32 || ((mask >> layer) & 1u) == 0) continue;
        if (!ps->material() || !frustum.intersects(ps->bounds())) continue;
        verts.clear();
        const bool local = !ps->settings().worldSpace;
        const Mat4& toWorld = ps->transform().localToWorld();
        for (const auto& p : ps->particles()) {
            // Only the centre goes through the system's transform. The corners are laid out from
            // it along the camera's axes, so the transform's rotation and scale do not turn or
            // stretch the quad itself.
            const Vec3 c = local ? Vec3(toWorld * Vec4(p.position, 1)) : p.position;
            const float h = ps->sizeOf(p) * 0.5f;
            const Vec4 col = ps->colorOf(p);
            // Bottom left, top left, top right, bottom right as the camera sees them. A size of 2
            // puts each side 1 away from the centre. The indices 0 1 2 and 0 2 3 below make two
            // triangles that share a diagonal.
            const Vec3 corners[4] = {c - right * h - up * h, c - right * h + up * h, c + right * h + up * h,
                                     c + right * h - up * h};
            const Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int k : {0, 1, 2, 0, 2, 3}) {
                const Vec3& q = corners[k];
                verts.insert(verts.end(), {q.x, q.y, q.z, 0, 1, 0, uvs[k].x, uvs[k].y, col.r, col.g, col.b, col.a});
            }
        }
        bindMaterial(*ps->material(), cam);
        // After bindMaterial, which may have turned culling on for this material.
        glDisable(GL_CULL_FACE);
        drawVertices(GL_TRIANGLES, verts);
        ++calls;
    }

    glBindVertexArray(0);
    // The last material may have turned depth writes off; the next frame's clear in beginFrame
    // needs them on.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws vertices in the shared 12-float layout from a buffer that is replaced at each call. The
// count comes from the length: one particle is 6 vertices, so 72 floats. The caller chooses the
// program, uniforms and state beforehand, and the vertex array stays bound afterwards.
void GlRenderer::drawVertices(unsigned primitive, const std::vector<float>& verts) {
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
    glDrawArrays(GLenum(primitive), 0, GLsizei(verts.size() / kFloatsPerVertex));
}

// Draws the gizmo solids and then the lines over one camera's finished view. It overwrites the
// scene's light and fog uniforms, so it has to come after the last camera of the frame.
void GlRenderer::drawMarkers(const Camera& cam, int& calls) {
    const Vec4 r = cam.rect();
    const int vx = int(std::lround(r.x * float(width_))), vy = int(std::lround(r.y * float(height_)));
    const int vw = int(std::lround(r.z * float(width_))), vh = int(std::lround(r.w * float(height_)));
    if (vw <= 0 || vh <= 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
    glViewport(vx, vy, vw, vh);
    glScissor(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    // Over the picture: no depth test. A convex solid shows only its front faces.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(lit_->id);
    glUniformMatrix4fv(lit_->at("uViewProj"), 1, GL_FALSE, glm::value_ptr(cam.viewProjectionMatrix()));
    glUniform3fv(lit_->at("uEye"), 1, glm::value_ptr(cam.transform().position()));
    // Markers should stay readable at a distance, and drawCameras sets the scene's fog again in
    // the next frame.
    glUniform1i(lit_->at("uFog"), 0);
    glUniform3f(lit_->at("uEmission"), 0, 0, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);

    // Solids are lit by a lamp at the eye, from above right, whatever the scene's lights,
    // so that they read the same by day and by night. (The next frame sets the scene's
    // lights again.)
    const Transform& eye = cam.transform();
    const Vec4 lampDir(glm::normalize(eye.forward() - eye.up() * 0.5f - eye.right() * 0.3f), 0);
    // A w of 0 in the position marks the lamp as directional, so the shader uses neither its range
    // nor its cone. A side face looking straight into the lamp gets 0.5 * 0.8 + 0.6 = 1.0 of its
    // colour, plus a faint highlight.
    const Vec4 lampPos(0), lampColor(0.6f, 0.6f, 0.6f, 0);
    glUniform1i(lit_->at("uLightCount"), 1);
    glUniform4fv(lit_->at("uLightPos"), 1, glm::value_ptr(lampPos));
    glUniform4fv(lit_->at("uLightDir"), 1, glm::value_ptr(lampDir));
    glUniform4fv(lit_->at("uLightColor"), 1, glm::value_ptr(lampColor));
    glUniform3f(lit_->at("uAmbient"), 0.5f, 0.5f, 0.5f);
    // Made at the first call and kept from then on. Their serials stay the same, so the GPU copies
    // are found again instead of being rebuilt in each frame.
    static const std::shared_ptr<Mesh> box = Mesh::box(Vec3(1));
    static const std::shared_ptr<Mesh> sphere = Mesh::sphere(0.5f, 24, 12);
    glUniform1f(lit_->at("uUseVertexColor"), 0);
    glUniform1i(lit_->at("uMode"), 0);
    for (const GizmoDrawList::Solid& s : GizmoDrawList::solids()) {
        GpuMesh* gm = upload(s.shape == GizmoDrawList::Shape::Box ? *box : *sphere);
        const Mat3 normal = glm::transpose(glm::inverse(Mat3(s.model)));
        glUniformMatrix4fv(lit_->at("uModel"), 1, GL_FALSE, glm::value_ptr(s.model));
        glUniformMatrix3fv(lit_->at("uNormalMat"), 1, GL_FALSE, glm::value_ptr(normal));
        glUniform4fv(lit_->at("uColor"), 1, glm::value_ptr(s.color));
        // As for scene meshes, a mirrored model reverses its triangles; without this, culling
        // would remove the near faces and show the far ones.
        glFrontFace(glm::determinant(Mat3(s.model)) < 0 ? GL_CCW : GL_CW);
        glBindVertexArray(gm->vao);
        glDrawElements(GL_TRIANGLES, gm->indexCount, GL_UNSIGNED_INT, nullptr);
        ++calls;
    }

    const auto& lines = GizmoDrawList::lines();
    if (!lines.empty()) {
        std::vector<float> verts;
        // Two vertices of 12 floats, so 24 floats for each line.
        verts.reserve(lines.size() * 2 * kFloatsPerVertex);
        for (const auto& l : lines)
            for (const Vec3& q : {l.a, l.b})
                verts.insert(verts.end(), {q.x, q.y, q.z, 0, 1, 0, 0, 0, l.color.r, l.color.g, l.color.b, l.color.a});
        glUniformMatrix4fv(lit_->at("uModel"), 1, GL_FALSE, glm::value_ptr(Mat4(1)));
        // White, with vertex colours on and the unlit mode, lets each line show exactly its own
        // colour, so all the lines fit in one draw.
        glUniform4f(lit_->at("uColor"), 1, 1, 1, 1);
        glUniform1f(lit_->at("uUseVertexColor"), 1);
        glUniform1i(lit_->at("uMode"), 1);
        drawVertices(GL_LINES, verts);
        ++calls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
}

// Gives whatever is drawn over the picture a known start: the whole frame, with no scissor, depth
// test, culling or blending. drawQuad sets the state it needs for itself, so it does not depend on
// this call.
void GlRenderer::beginOverlays() {
    glBindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

// Draws one blended rectangle at once. The rectangle is x, y, width and height in frame pixels
// from the bottom left, and uv holds the left, bottom, right and top texture coordinates. Later
// quads cover earlier ones, since no depth is tested.
void GlRenderer::drawQuad(const Vec4& rect, const Vec4& color, const Texture* texture, const Vec4& uv) {
    // One infinite or NaN value would spoil all the corners, so such a quad is dropped. The fourth
    // value is tested separately because Vec3 keeps the first three.
    if (!math::isFinite(Vec3(rect)) || !std::isfinite(rect.w)) return;
    glUseProgram(quad_->id);
    glUniform2f(quad_->at("uScreen"), float(width_), float(height_));
    glUniform4fv(quad_->at("uColor"), 1, glm::value_ptr(color));
    glUniform1i(quad_->at("uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture != nullptr && texture->width() > 0 ? upload(*texture)->tex : whiteTexture_);
    const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.z, y1 = rect.y + rect.w;
    // Twelve floats per vertex, to suit the shared vertex array. The quad shader reads just x, y
    // and the uv pair; the other values are filler.
    const float v[] = {x0, y0, 0, 0, 0, 0, uv.x, uv.y, 1, 1, 1, 1,  //
                       x1, y0, 0, 0, 0, 0, uv.z, uv.y, 1, 1, 1, 1,  //
                       x1, y1, 0, 0, 0, 0, uv.z, uv.w, 1, 1, 1, 1,  //
                       x0, y0, 0, 0, 0, 0, uv.x, uv.y, 1, 1, 1, 1,  //
                       x1, y1, 0, 0, 0, 0, uv.z, uv.w, 1, 1, 1, 1,  //
                       x0, y1, 0, 0, 0, 0, uv.x, uv.w, 1, 1, 1, 1};
    glBindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(dynamicVao_);
    glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

// Averages a multisampled frame into the single-sample target, which is what blitToWindow and
// readFrame then use. It must come after the last draw, or later drawing is missing from the
// result. Without multisampling there is nothing to do.
void GlRenderer::endFrame() {
    if (resolved_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_->fbo);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
}

// Stretches the frame to the window's size, smoothing if the two differ. The source has to be
// single-sample, because GL does not scale while resolving samples.
void GlRenderer::blitToWindow(int windowWidth, int windowHeight) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_ ? resolved_->fbo : frame_->fbo);
    // Framebuffer 0 is the window's own.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Reads from whatever is bound as the read framebuffer, so the caller binds it first. That
// framebuffer must be single-sample, since glReadPixels fails on a multisampled one.
Image GlRenderer::readBound(int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    img.rgba.resize(size_t(width) * size_t(height) * 4);
    std::vector<uint8_t> raw(img.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL reads bottom row first; images are stored top row first.
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) std::copy_n(&raw[size_t(height - 1 - y) * row], row, &img.rgba[size_t(y) * row]);
    return img;
}

// Returns an empty image before the first beginFrame. With multisampling it reads the resolved
// copy, so endFrame must have run for the picture to be current. Reading waits for the GPU to
// finish drawing.
Image GlRenderer::readFrame() {
    if (!frame_) return Image{};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_ ? resolved_->fbo : frame_->fbo);
    Image img = readBound(width_, height_);
    // Binds the frame for reading and drawing again, so that drawing can go on after a read.
    glBindFramebuffer(GL_FRAMEBUFFER, frame_->fbo);
    return img;
}

// Reads what is on the GPU without creating anything: a texture not yet uploaded, or since
// evicted, gives an empty image. The size comes from the GPU copy, so after a resize it is the old
// one until the texture is next used.
Image GlRenderer::readTexture(const RenderTexture& texture) {
    auto it = textures_.find(texture.serial());
    if (it == textures_.end() || it->second->fbo == 0) return Image{};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second->fbo);
    Image img = readBound(it->second->width, it->second->height);
    glBindFramebuffer(GL_FRAMEBUFFER, frame_ ? frame_->fbo : 0);
    return img;
}

}  // namespace engine::gl
