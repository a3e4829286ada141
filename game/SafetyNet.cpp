/*
 * Watches a scene's dynamic bodies and deals with those that leave the box measured round its
 * static colliders. start() measures that box and the one round the roads; update() refreshes the
 * body list now and then, tests each body with isOut(), and either rescues the keeper it belongs
 * to or removes the fallen part. A rescue searches for ground in widening rings, first on roads
 * and then anywhere level. The measured boxes are not updated later, so static geometry added
 * after start() does not widen the world.
 */
#include "game/SafetyNet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "content/models/ModelTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "game/traffic/AIVehicle.h"

namespace game {

using engine::GameObject;
using engine::Vec3;
namespace math = engine::math;

namespace {

constexpr float kMinUpNormal = 0.9f;  // a spot's ground may lean by about 25 degrees at most
constexpr float kArcStep = 4;         // m between the points of one ring of the search

bool finite(const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// An object counts as within itself, so callers need no separate test for equality.
bool isWithin(const GameObject& object, const GameObject& ancestor) {
    for (const engine::Transform* t = &object.transform(); t != nullptr; t = t->parent())
        if (&t->gameObject() == &ancestor) return true;
    return false;
}

std::string where(const Vec3& p) {
    char text[96];
    // Huge coordinates can need more than the buffer holds; snprintf then cuts the text short and
    // still ends it.
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", double(p.x), double(p.y), double(p.z));
    return text;
}

// The box round the object's solid colliders (its own and its children's).
engine::Bounds solidBounds(GameObject& object) {
    // Starts as a point at the root, so an object with no solid collider still gives a valid box,
    // of zero size.
    engine::Bounds box{object.transform().position(), object.transform().position()};
    for (engine::Collider* c : object.getComponentsInChildren<engine::Collider>()) {
        if (c->isTrigger() || !c->enabled()) continue;
        const engine::Bounds b = c->bounds();
        box.min = glm::min(box.min, b.min);
        box.max = glm::max(box.max, b.max);
    }
    return box;
}

}  // namespace

SafetyNet& SafetyNet::addTo(engine::Scene& scene) {
    return scene.createObject("SafetyNet").addComponent<SafetyNet>();
}

void SafetyNet::start() {
    hasWorld_ = hasRoads_ = false;
    // The first box replaces whatever the target held, so clearing the flags is enough to measure
    // afresh.
    auto grow = [](engine::Bounds& box, bool& has, const engine::Bounds& b) {
        if (has) {
            box.min = glm::min(box.min, b.min);
            box.max = glm::max(box.max, b.max);
        } else {
            box = b;
            has = true;
        }
    };
    for (engine::Collider* c : scene().findObjectsOfType<engine::Collider>()) {
        // Anything attached to a rigid body can move or fall itself, so it must not stretch the
        // world it is measured against.
        if (c->isTrigger() || !c->enabled() || c->attachedRigidbody() != nullptr) continue;
        const engine::Bounds b = c->bounds();
        grow(world_, hasWorld_, b);
        if (c->gameObject().compareTag(roadTag)) grow(roads_, hasRoads_, b);
    }
}

bool SafetyNet::isOut(const Vec3& p) const {
    // Must come first: every comparison with NaN is false, so a NaN position would otherwise pass
    // as inside.
    if (!finite(p)) return true;
    // With the floor at -5 a point is out below -25; with the sides at 0 and 100 it is out below
    // -500 or above 600 on that axis.
    return p.y < world_.min.y - kFallDepth || p.x < world_.min.x - kOutreach || p.x > world_.max.x + kOutreach ||
           p.z < world_.min.z - kOutreach || p.z > world_.max.z + kOutreach;
}

void SafetyNet::update() {
    if (!hasWorld_) return;
    // nextScan_ starts at 0, so the first update takes the list. The refs let a body be destroyed
    // between two scans: it then reads as null below and is skipped.
    if (time().timeSinceLevelLoad() >= nextScan_) {
        bodies_.clear();
        for (engine::RigidBody* body : scene().findObjectsOfType<engine::RigidBody>())
            if (!body->isKinematic()) bodies_.emplace_back(body);
        nextScan_ = time().timeSinceLevelLoad() + kScanSeconds;
    }
    // Each keeper is put back and each fallen part removed once, however many of its
    // bodies fell.
    std::vector<GameObject*> handled;
    for (const engine::Ref<engine::RigidBody>& ref : bodies_) {
        engine::RigidBody* body = ref.get();
        // A kinematic body goes where its transform goes: it falls only with what carries it.
        if (body == nullptr || body->isKinematic()) continue;
        GameObject& object = body->gameObject();
        if (!isOut(object.transform().position())) continue;
        if (std::any_of(handled.begin(), handled.end(), [&](GameObject* h) { return isWithin(object, *h); }))
            continue;
        if (GameObject* keeper = keeperOf(object)) {
            rescue(*keeper);
            handled.push_back(keeper);
        } else {
            GameObject* part = &object;
            // Climbs while the parent too holds only fallen things, so a broken-up object goes as
            // one piece. The body's own object is not tested: it goes even when its parent has to
            // stay.
            while (engine::Transform* parent = part->transform().parent()) {
                if (!onlyFallen(parent->gameObject())) break;
                part = &parent->gameObject();
            }
            remove(*part, object.transform().position());
            handled.push_back(part);
        }
    }
}

SafetyNet::Survey SafetyNet::survey() const {
    Survey s;
    // Needed because lowestY starts at 0: bodies at 7 and 3 must give 3, not 0. With no body at a
    // finite position it stays 0.
    bool any = false;
    for (engine::RigidBody* body : scene().findObjectsOfType<engine::RigidBody>()) {
        if (body->isKinematic()) continue;
        const Vec3 p = body->gameObject().transform().position();
        if (!finite(p)) {
            ++s.nonFinite;
        } else if (!any || p.y < s.lowestY) {
            s.lowestY = p.y;
            any = true;
        }
    }
    return s;
}

GameObject* SafetyNet::keeperOf(GameObject& object) {
    // The climb starts at the object itself and the nearest match wins, so a companion parented to
    // a vehicle is its own keeper.
    for (engine::Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (o.name() == content::ModelTemplates::kPlayer || o.name() == content::ModelTemplates::kCompanion ||
            o.getComponent<AIVehicle>() != nullptr)
            return &o;
    }
    return nullptr;
}

bool SafetyNet::onlyFallen(GameObject& object) const {
    for (engine::Collider* c : object.getComponentsInChildren<engine::Collider>(true))
        if (c->gameObject().getComponentInParent<engine::RigidBody>() == nullptr) return false;  // part of the world
    // Below every static collider is fallen enough: the parts of a falling figure cross the
    // net's depth one after another.
    for (engine::RigidBody* b : object.getComponentsInChildren<engine::RigidBody>(true)) {
        const Vec3 p = b->transform().position();
        // With the floor at 0, a body at -21 sets off the removal; a sibling at -3 counts as
        // fallen, while one at 1 keeps their parent in the scene.
        if (!isOut(p) && !(p.y < world_.min.y)) return false;
    }
    return keeperOf(object) == nullptr;
}

void SafetyNet::rescue(GameObject& keeper) {
    const Vec3 from = keeper.transform().position();
    Vec3 spot;
    // The whole radius is searched for road before other ground is considered, so a distant road
    // wins over a near field.
    if (!findGround(from, keeper, true, spot) && !findGround(from, keeper, false, spot)) {
        // Held where it is rather than left to fall for ever.
        for (engine::RigidBody* b : keeper.getComponentsInChildren<engine::RigidBody>(true)) b->setKinematic(true);
        engine::Log::warning("safety net: " + keeper.name() + " fell out of the world at " + where(from) +
                             "; no free ground to put it back on, held there");
        return;
    }
    const bool vehicle = keeper.getComponent<AIVehicle>() != nullptr;
    spot.y += vehicle ? kVehicleLift : kWalkerLift;
    // Upright, keeping the heading (north when the fall left none).
    Vec3 forward = keeper.transform().forward();
    forward.y = 0;
    // Yaw is measured from +z towards +x: forward (1, 0, 0) gives 90. A keeper pointing straight
    // up or down has almost no horizontal part left, hence the length test.
    const float yaw = finite(forward) && glm::length(forward) > 1e-3f
                          ? std::atan2(forward.x, forward.z) * math::kRad2Deg
                          : 0.0f;
    keeper.transform().setPositionAndRotation(spot, math::euler(0, yaw, 0));
    for (engine::RigidBody* b : keeper.getComponentsInChildren<engine::RigidBody>(true)) {
        if (b->isKinematic()) continue;
        // Without this the keeper would carry its falling speed into the ground it was just set
        // on.
        b->setVelocity(Vec3(0));
        b->setAngularVelocity(Vec3(0));
    }
    ++rescues_;
    engine::Log::info("safety net: " + keeper.name() + " fell out of the world at " + where(from) +
                      "; put back at " + where(spot));
}

void SafetyNet::remove(GameObject& fallen, const Vec3& at) {
    ++removals_;
    engine::Log::info("safety net: " + fallen.name() + " fell out of the world at " + where(at) + "; removed");
    scene().destroy(fallen);
}

bool SafetyNet::findGround(const Vec3& near, GameObject& keeper, bool roadOnly, Vec3& spot) const {
    // From the nearest point over the roads (over the world when it has none).
    const engine::Bounds& area = hasRoads_ ? roads_ : world_;
    // Clamping starts the search at the edge nearest the fall: x = 900 over roads from -200 to 300
    // starts at 300. A non-finite coordinate counts as 0 before the clamp.
    const Vec3 centre(std::clamp(finite(near) ? near.x : 0.0f, area.min.x, area.max.x), 0,
                      std::clamp(finite(near) ? near.z : 0.0f, area.min.z, area.max.z));
    // The ray overshoots the world by 1 m at both ends: for heights -5 to 30 it starts at 31 and
    // runs 37 m down to -6.
    const float top = world_.max.y + 1, depth = world_.max.y - world_.min.y + 2;
    const engine::Bounds size = solidBounds(keeper);
    const float radius = std::clamp(std::max(size.extents().x, size.extents().z), 0.3f, 3.0f);
    auto freeAt = [&](const Vec3& ground) {
        // The sphere's lowest point is 0.15 m above the hit, so level ground does not count as an
        // obstacle to itself.
        const Vec3 c = ground + Vec3(0, radius + 0.15f, 0);
        for (engine::Collider* other : engine::Physics::overlapSphere(*this, c, radius, engine::Layers::kAll,
                                                                      engine::QueryTriggers::Ignore))
            if (!isWithin(other->gameObject(), keeper)) return false;
        return true;
    };
    for (float r = 0; r <= kSearchRadius; r += kSearchStep) {
        // Keeps the points about kArcStep apart, with at least 8 to a ring: r = 2 needs 4 and gets
        // 8, r = 20 gets 32.
        const int points = r == 0 ? 1 : std::max(8, int(std::ceil(2 * math::kPi * r / kArcStep)));
        for (int i = 0; i < points; ++i) {
            const float a = 2 * math::kPi * float(i) / float(points);
            const Vec3 origin(centre.x + r * std::sin(a), top, centre.z + r * std::cos(a));
            const auto hit = engine::Physics::raycast(*this, origin, Vec3(0, -1, 0), depth, engine::Layers::kAll,
                                                      engine::QueryTriggers::Ignore);
            // Only the ray's one hit is judged: if it belongs to a rigid body, such as a parked
            // car, the point is dropped rather than searched beneath.
            if (!hit || hit->rigidbody != nullptr || hit->normal.y < kMinUpNormal) continue;
            if (roadOnly && !hit->gameObject->compareTag(roadTag)) continue;
            if (!freeAt(hit->point)) continue;
            // Rings grow outwards, so the first spot accepted is the nearest to within about one
            // ring step. On failure `spot` is left unset.
            spot = hit->point;
            return true;
        }
    }
    return false;
}

}  // namespace game
