/*
 * Runs once at awake: the colour step fills two parallel lists, palette and weights, draws one
 * entry and writes it to the matching materials, then the tyre step sets the suspension travel.
 * Leaving the colour step early for an empty name does not skip the tyre step, but an exception in
 * it does.
 */
#include "game/traffic/AiVehicleCustoms.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/vehicles/VehicleControl.h"

namespace game {

using engine::Vec4;

void AiVehicleCustoms::awake() {
    BodyColor_Handler();
    SprintTire_Handler();
}

void AiVehicleCustoms::BodyColor_Handler() {
    const Vec4 black(0, 0, 0, 1);
    // Entry i here pairs with weight i below, so both lists must keep the same order and length.
    // Black stands twice, and its two weights of 0.1 make its 20 %.
    for (const Vec4& c : {Vec4(1, 1, 1, 1), black, Vec4(0.5f, 0.5f, 0.5f, 1), Vec4(1, 0, 0, 1), black,
                          random().colorHSV(0, 1, 0, 1, 0, 1)})
        colorChoices_.push_back(c);
    for (float w : {0.5f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}) colorWeights_.push_back(w);
    // Set even when no material is painted afterwards.
    newColor = PickWeightedColor();

    // Every name contains the empty text: that would paint the windows and tyres too.
    if (targetMaterialName.empty()) {
        engine::Log::once("AiVehicleCustoms:noTarget", "AiVehicleCustoms: targetMaterialName is empty on " +
                                                           gameObject().name() + "; the body keeps its colour");
        return;
    }
    for (const engine::Required<engine::MeshRenderer>& r : objectRenderer) {
        materials_ = r->materials();  // this renderer's own instances
        for (const std::shared_ptr<engine::Material>& m : materials_) {
            if (!m) throw engine::MissingReference("a material of " + r->gameObject().name());
            if (m->name().find(targetMaterialName) != std::string::npos) m->setColor("_BaseColor", newColor);
        }
    }
}

void AiVehicleCustoms::SprintTire_Handler() {
    VehicleControl& car = engine::Required<VehicleControl>(gameObject().getComponent<VehicleControl>()).require();
    car.carWheels.setting.Distance = random().range(kMinTravel, kMaxTravel);
}

// The draw spans the sum of the weights, so they need not add up to 1.
Vec4 AiVehicleCustoms::PickWeightedColor() {
    float total = 0;
    for (float w : colorWeights_) total += w;
    return pickWeighted(colorChoices_, colorWeights_, random().range(0.0f, total));
}

Vec4 AiVehicleCustoms::pickWeighted(const std::vector<Vec4>& choices, const std::vector<float>& weights, float r) {
    // With r = 0.65, white takes off 0.5 and leaves 0.15, black takes off 0.1 and leaves about
    // 0.05, which is below grey's 0.1, so grey is chosen.
    for (size_t i = 0; i < choices.size() && i < weights.size(); ++i) {
        if (r < weights[i]) return choices[i];
        r -= weights[i];
    }
    return choices.empty() ? Vec4(0) : choices.back();
}

}  // namespace game
