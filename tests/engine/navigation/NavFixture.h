#pragma once

#include "engine/core/GameObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/navigation/NavigationSystem.h"
#include "tests/fixtures/TestWorld.h"

namespace testing_support {

// The headless scene with a navigation system and a helper or two for placing ground,
// walls and agents.
class NavWorld {
public:
    explicit NavWorld(engine::NavigationSettings settings = {})
        : nav(tw.world().addSystem<engine::NavigationSystem>(std::move(settings))) {}

    TestWorld tw;
    engine::NavigationSystem& nav;

    engine::NavMeshSource& box(const engine::Vec3& position, const engine::Vec3& size,
                               int area = engine::kNavAreaWalkable) {
        engine::GameObject& o = tw.create("source");
        o.transform().setPosition(position);
        auto& s = o.addComponent<engine::NavMeshSource>();
        s.setBox(engine::Vec3(0), size);
        s.area = area;
        return s;
    }
    // Ground with its top at y = 0.
    engine::NavMeshSource& ground(const engine::Vec3& center, float sizeX, float sizeZ) {
        return box(center + engine::Vec3(0, -0.1f, 0), {sizeX, 0.2f, sizeZ});
    }
    engine::NavMeshAgent& agent(const engine::Vec3& position, const std::string& name = "agent") {
        engine::GameObject& o = tw.create(name);
        o.transform().setPosition(position);
        return o.addComponent<engine::NavMeshAgent>();
    }
    void build() { nav.rebuild(tw.scene()); }
    // Steps frames until `done` holds or `seconds` pass; true when it held.
    template <class F>
    bool runUntil(F&& done, double seconds, float frame = 1.0f / 60.0f) {
        const double end = tw.time().time() + seconds;
        while (tw.time().time() < end) {
            tw.step(1, frame);
            if (done()) return true;
        }
        return false;
    }
};

}  // namespace testing_support
