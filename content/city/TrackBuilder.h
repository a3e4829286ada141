#pragma once

namespace engine {
class GameObject;
class Scene;
}  // namespace engine

namespace content {

// The "track" test ground: a flat square of road 600 m across (tagged "street"), ramps of
// 10 and 20 degrees, a row of bumps, a patch of grass and one of sand, the sun and a
// camera. Vehicle tests and benchmarks drive on it. Returns the root "Track".
class TrackBuilder {
public:
    static constexpr float kSize = 600;  // m, edge of the ground
    static engine::GameObject& build(engine::Scene& scene);
};

}  // namespace content
