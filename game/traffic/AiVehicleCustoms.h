#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace game {

// Makes traffic cars from one template look different: at creation it gives the car a
// body colour drawn by weight from a small palette (white 50 %, black 20 %, grey, red and
// one random colour 10 % each) on its own instances of the materials whose names contain
// `targetMaterialName`, and a random suspension travel in [0.1, 0.5] m, before the car
// controller's start step reads it. Put it on the car's root next to VehicleControl.
class AiVehicleCustoms : public engine::Component {
public:
    static constexpr float kMinTravel = 0.1f;  // m
    static constexpr float kMaxTravel = 0.5f;  // m

    engine::Vec4 newColor{0, 0, 0, 0};
    // Text that the names of the body materials contain (case-sensitive). Empty matches
    // no material: nothing is recoloured and that is logged once.
    std::string targetMaterialName;
    std::vector<engine::Required<engine::MeshRenderer>> objectRenderer;

    // Appends the palette, picks a colour into `newColor` and applies it.
    void BodyColor_Handler();
    // Draws the suspension travel of the VehicleControl on this object.
    void SprintTire_Handler();

    // The weighted walk: the first entry whose weight exceeds what is left of `r`, or the
    // last entry when the walk runs out (`r` at the total, or rounding).
    static engine::Vec4 pickWeighted(const std::vector<engine::Vec4>& choices, const std::vector<float>& weights,
                                     float r);
    const std::vector<engine::Vec4>& colorChoices() const { return colorChoices_; }
    const std::vector<float>& colorWeights() const { return colorWeights_; }

    void awake() override;

private:
    engine::Vec4 PickWeightedColor();

    std::vector<std::shared_ptr<engine::Material>> materials_;  // of the renderer being coloured
    std::vector<engine::Vec4> colorChoices_;
    std::vector<float> colorWeights_;
};

}  // namespace game
