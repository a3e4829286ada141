#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Scene;

// A named factory that builds an object tree in a scene; the designer values are the
// factory's own arguments (captured when it is made). Scene::instantiate places the
// tree and runs its creation steps once it is complete.
class Template {
public:
    using Factory = std::function<GameObject&(Scene&)>;
    Template(std::string name, Factory factory) : name_(std::move(name)), factory_(std::move(factory)) {}
    const std::string& name() const { return name_; }
    GameObject& build(Scene& scene) const { return factory_(scene); }

private:
    std::string name_;
    Factory factory_;
};

// How components hold an object template; empty is "unset".
using TemplateRef = std::shared_ptr<const Template>;

// The templates a game registers by name.
class TemplateLibrary {
public:
    TemplateRef add(std::string name, Template::Factory factory);
    TemplateRef find(std::string_view name) const;  // nullptr when unknown
    std::vector<std::string> names() const;

private:
    std::map<std::string, TemplateRef, std::less<>> templates_;
};

}  // namespace engine
