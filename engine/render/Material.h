#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

// How a material is shaded.
enum class Shader {
    Lit,          // lit by the scene's lights, main colour × texture × vertex colour
    Unlit,        // main colour × texture × vertex colour, no lighting
    Transparent,  // like Lit, alpha blended, drawn after opaque things, far to near
    Particles,    // unlit, alpha blended, soft round billboards (particle systems)
};

// Surface settings shared by every renderer that uses the material. A renderer's own
// instance (MeshRenderer::materials()) is a copy that changes that renderer only.
//
// Colours are named properties; "_BaseColor" is the main colour (and "_Color" the same
// property under its other usual name). "_EmissionColor" is added unlit on top.
class Material {
public:
    explicit Material(std::string name = "Material", Shader shader = Shader::Lit);
    static std::shared_ptr<Material> create(std::string name = "Material", Shader shader = Shader::Lit,
                                            const Vec4& color = Vec4(1));
    // A new material with the same settings, named "<name> (Instance)".
    std::shared_ptr<Material> instance() const;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Shader shader() const { return shader_; }
    void setShader(Shader shader) { shader_ = shader; }

    Vec4 color() const { return getColor("_BaseColor"); }
    void setColor(const Vec4& rgba) { setColor("_BaseColor", rgba); }
    // Non-finite components are replaced by 0 so that no NaN reaches a shader.
    void setColor(std::string_view property, const Vec4& rgba);
    // Black (0, 0, 0, 0) for a property never set (the main colour defaults to white).
    Vec4 getColor(std::string_view property) const;
    bool hasColor(std::string_view property) const;

    const std::shared_ptr<Texture>& mainTexture() const { return mainTexture_; }
    void setMainTexture(std::shared_ptr<Texture> texture) { mainTexture_ = std::move(texture); }
    // Multiplies the vertex colours in (run-time meshes such as skid marks use their alpha).
    bool vertexColors() const { return vertexColors_; }
    void setVertexColors(bool on) { vertexColors_ = on; }
    // Draws both faces of each triangle (flat strips seen from either side).
    bool doubleSided() const { return doubleSided_; }
    void setDoubleSided(bool on) { doubleSided_ = on; }
    // Drawing order among transparent materials (higher later), as with queues.
    int renderQueue() const { return renderQueue_; }
    void setRenderQueue(int q) { renderQueue_ = q; }
    bool transparent() const { return shader_ == Shader::Transparent || shader_ == Shader::Particles; }

private:
    static std::string canonical(std::string_view property);

    std::string name_;
    Shader shader_;
    std::map<std::string, Vec4, std::less<>> colors_;
    std::shared_ptr<Texture> mainTexture_;
    bool vertexColors_ = true;
    bool doubleSided_ = false;
    int renderQueue_ = 0;
};

}  // namespace engine
