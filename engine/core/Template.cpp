/*
 * Keeps registered templates by name in shared ownership, so that one already handed out lives on
 * when add replaces its name.
 */
#include "engine/core/Template.h"

namespace engine {

TemplateRef TemplateLibrary::add(std::string name, Template::Factory factory) {
    // The name is copied here, since the next line moves it away.
    auto t = std::make_shared<const Template>(name, std::move(factory));
    templates_[std::move(name)] = t;
    return t;
}

TemplateRef TemplateLibrary::find(std::string_view name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second;
}

std::vector<std::string> TemplateLibrary::names() const {
    std::vector<std::string> out;
    for (const auto& [name, t] : templates_) out.push_back(name);
    return out;
}

}  // namespace engine
