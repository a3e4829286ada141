/*
 * Maps template names to the builders of people, cars and the motorbike. registerAll() stores one
 * factory per name, and each factory calls buildBare(), which compares the name with the known
 * ones and fills in the matching design. Vehicles are built without driver or rider.
 * setBodyColour() works afterwards on a finished vehicle and finds the paint by material name.
 */
#include "content/models/ModelTemplates.h"

#include "content/models/BikeModel.h"
#include "content/models/HumanModel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Template.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content {

std::string ModelTemplates::pedestrianTemplateName(int variant) {
    // The remainder of a negative number is negative in C++, hence the second modulo: -1 gives -1,
    // then 3, then "Pedestrian4".
    return "Pedestrian" + std::to_string(((variant % kPedestrianCount) + kPedestrianCount) % kPedestrianCount + 1);
}

std::string ModelTemplates::carTemplateName(CarBody body) {
    switch (body) {
        case CarBody::Hatchback: return kCarHatchback;
        case CarBody::Sedan: return kCarSedan;
        case CarBody::Van: return kCarVan;
    }
    // Reached only by a value outside the three enumerators.
    return kCarSedan;
}

engine::GameObject& ModelTemplates::buildBare(engine::Scene& scene, std::string_view name) {
    if (name == kPlayer) {
        // Height and mass stay at the design's defaults, 1.8 m and 70 kg.
        HumanDesign d;
        d.look = HumanModel::playerLook();
        return HumanModel::build(scene, kPlayer, d);
    }
    if (name == kCompanion) {
        HumanDesign d;
        d.look = HumanModel::companionLook();
        d.height = 1.68f;
        d.mass = 58;
        return HumanModel::build(scene, kCompanion, d);
    }
    for (int i = 0; i < kPedestrianCount; ++i)
        if (name == pedestrianTemplateName(i)) {
            HumanDesign d;
            d.look = HumanModel::pedestrianLook(i);
            // Heights run 1.70, 1.74, 1.78 and 1.82 m.
            d.height = 1.7f + 0.04f * float(i);
            return HumanModel::build(scene, std::string(name), d);
        }
    if (name == kMotorbike) {
        BikeDesign d;
        d.withRider = false;
        return BikeModel::build(scene, d);
    }
    for (CarBody body : {CarBody::Hatchback, CarBody::Sedan, CarBody::Van})
        if (name == carTemplateName(body)) {
            CarDesign d;
            d.body = body;
            d.withDriver = false;
            return CarModel::build(scene, d);
        }
    engine::Log::once("ModelTemplates:" + std::string(name), "no model named '" + std::string(name) + "'",
                      engine::Log::Level::Error);
    // The function returns a reference, so even an unknown name must yield an object.
    return scene.createObject(std::string(name));
}

void ModelTemplates::registerAll(engine::TemplateLibrary& library) {
    std::vector<std::string> names = {kPlayer, kCompanion, kMotorbike, kCarHatchback, kCarSedan, kCarVan};
    for (int i = 0; i < kPedestrianCount; ++i) names.push_back(pedestrianTemplateName(i));
    // The factory captures its name by value, since `names` is gone by the time the library calls
    // it.
    for (const std::string& n : names)
        library.add(n, [n](engine::Scene& scene) -> engine::GameObject& { return buildBare(scene, n); });
}

void ModelTemplates::setBodyColour(engine::GameObject& vehicle, const engine::Vec4& colour) {
    for (engine::MeshRenderer* r : vehicle.getComponentsInChildren<engine::MeshRenderer>(true)) {
        const auto& shared = r->sharedMaterial();
        // Tested on the shared material, so renderers with other materials are passed over before
        // material() is called. Renaming either paint material would make this skip it.
        if (!shared || (shared->name() != "CarBody" && shared->name() != "BikeBody")) continue;
        if (engine::Material* m = r->material()) m->setColor(colour);
    }
}

}  // namespace content
