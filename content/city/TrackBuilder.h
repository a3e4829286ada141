#pragma once

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// The "track" test ground: a flat square of road 600 m across (tagged "street") closed by a
// concrete barrier with a kerb inside it and fields beyond, ramps of 10 and 20 degrees, a
// row of bumps, a patch of grass and one of sand, the sun and a camera. Vehicle tests and
// benchmarks drive on it. Returns the root "Track".
class TrackBuilder {
public:
    static constexpr float kSize = 600;          // m, edge of the ground, to the barrier's outer face
    static constexpr float kBarrierHeight = 1.2f;  // m above the ground
    static constexpr float kFieldWidth = 300;    // m of grass beyond the barrier
    static engine::GameObject& build(engine::Scene& scene);
};

}  // namespace content
