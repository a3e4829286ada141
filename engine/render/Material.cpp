/*
 * Stores a material's colours in a map keyed by property name. setColor, getColor and hasColor
 * pass the name through canonical() first, so both names of the main colour reach one entry.
 */
#include "engine/render/Material.h"

#include <cmath>

namespace engine {

Material::Material(std::string name, Shader shader) : name_(std::move(name)), shader_(shader) {
    // Present from the start, so getColor finds white here instead of the zeros it returns for an
    // absent property.
    colors_["_BaseColor"] = Vec4(1);
}

std::shared_ptr<Material> Material::create(std::string name, Shader shader, const Vec4& color) {
    auto m = std::make_shared<Material>(std::move(name), shader);
    m->setColor(color);
    return m;
}

std::shared_ptr<Material> Material::instance() const {
    // Copies the colour map but only the pointer to the texture, which both materials then share.
    auto m = std::make_shared<Material>(*this);
    m->name_ = name_ + " (Instance)";
    return m;
}

std::string Material::canonical(std::string_view property) {
    if (property == "_Color") return "_BaseColor";
    return std::string(property);
}

void Material::setColor(std::string_view property, const Vec4& rgba) {
    Vec4 c = rgba;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(c[i])) c[i] = 0;
    colors_[canonical(property)] = c;
}

Vec4 Material::getColor(std::string_view property) const {
    auto it = colors_.find(canonical(property));
    return it == colors_.end() ? Vec4(0) : it->second;
}

bool Material::hasColor(std::string_view property) const { return colors_.count(canonical(property)) > 0; }

}  // namespace engine
