/*
 * Wraps each plain traffic car template in one that also fits the car for spawning. The wrapper
 * builds the traffic car first and then passes it to fit, which looks up the painted renderers and
 * adds the colour and culling components.
 */
#include "game/traffic/SpawnedCarTemplates.h"

#include <string>

#include "content/models/CarModel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/traffic/AiVehicleCustoms.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/vehicles/TrafficCarTemplates.h"

namespace game {

engine::GameObject& SpawnedCarTemplates::fit(engine::GameObject& car) {
    auto& customs = car.addComponent<AiVehicleCustoms>();
    customs.targetMaterialName = kBodyMaterial;
    for (engine::MeshRenderer* r : car.getComponentsInChildren<engine::MeshRenderer>(true))
        for (const auto& m : r->sharedMaterials())
            if (m && m->name().find(kBodyMaterial) != std::string::npos) {
                // The match is on part of the name, so "CarBodyRed" would count too. The break
                // lists a renderer once even when several of its materials match.
                customs.objectRenderer.emplace_back(r);
                break;
            }
    auto& culling = car.addComponent<DestroyGameObject>();
    culling.clearDistance = kClearDistance;
    culling.myRoot = car;
    if (!customs.objectRenderer.empty()) culling.myBody = customs.objectRenderer.front().get();
    culling.vehicle = true;
    return car;
}

std::vector<engine::TemplateRef> SpawnedCarTemplates::all() {
    // Built on the first call and kept; later calls return copies of the list that share the same
    // templates.
    static const std::vector<engine::TemplateRef> templates = [] {
        std::vector<engine::TemplateRef> t;
        for (content::CarBody body : {content::CarBody::Hatchback, content::CarBody::Sedan, content::CarBody::Van}) {
            const engine::TemplateRef traffic = TrafficCarTemplates::carTemplate(body);
            t.push_back(std::make_shared<const engine::Template>(
                "Spawned" + traffic->name(), [traffic](engine::Scene& scene) -> engine::GameObject& {
                    // The lambda holds its own copy of traffic, which keeps the plain template
                    // alive as long as this one.
                    return scene.build([&]() -> engine::GameObject& { return fit(traffic->build(scene)); });
                }));
        }
        return t;
    }();
    return templates;
}

}  // namespace game
