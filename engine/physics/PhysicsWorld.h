#pragma once

// Private to engine/physics: the Bullet world behind PhysicsSystem and the records that
// tie components to Bullet objects. Game code never includes this header.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/CapsuleTriangleAlgorithm.h"
#include "engine/physics/QueryTrees.h"
#include "engine/physics/MeshRayBatch.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/WheelHit.h"

namespace engine {
class Scene;
class GameObject;
class Transform;
class Collider;
class RigidBody;
class WheelCollider;
class Joint;
class Component;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat toGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform toBt(const Vec3& p, const Quat& r) { return btTransform(toBt(r), toBt(p)); }

// How deep resting contacts settle (m).
constexpr float kRestingOverlap = 0.005f;

// A collider's frame in the world: its transform's rotation at the shape's centre.
btTransform frameOf(const Collider& c);
// How many parents a transform has.
int depthOf(const Transform& t);

template <class T>
void eraseValue(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// Broadphase groups: statics meet only dynamic bodies, kinematic bodies meet dynamic
// bodies and triggers, triggers meet bodies and triggers.
enum Group : int { kGroupStatic = 1, kGroupDynamic = 2, kGroupKinematic = 4, kGroupTrigger = 8 };
// What a Bullet object's user pointer holds (its user index says which).
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyRec;

struct ColliderRec {
    Collider* comp = nullptr;
    std::unique_ptr<btCollisionShape> shape;    // owned shape, if any
    btCollisionShape* use = nullptr;            // the shape in use (owned or a shared mesh)
    std::unique_ptr<btCollisionObject> object;  // own object: static colliders and riders
    BodyRec* body = nullptr;                     // owning body, null when static
    int child = -1;                              // index in the body's compound, -1 otherwise
    bool trigger = false;                        // as built
    btTransform localToBody = btTransform::getIdentity();  // riders and members
    Vec3 builtScale{0};
    // Shape measures as built, scale applied (for overlap and inside tests).
    Vec3 halfExtents{0};
    float radius = 0;
    float halfHeight = 0;  // capsule: half the distance between the cap centres
    int axis = 1;
    uint64_t seenPose = 0;
    bool shapeDirty = true;
    bool queued = false;
};

struct WheelRec {
    WheelCollider* comp = nullptr;
    BodyRec* body = nullptr;
    btTransform localToBody = btTransform::getIdentity();  // top of travel, wheel axes
    uint64_t seenPose = 0;
    bool queued = false;
    float omega = 0;         // rad/s
    float spinDegrees = 0;   // 0..360
    float sprungMass = 0;    // kg
    // What the sprung mass was shared out for: the body, its mass and number of wheels,
    // this wheel's place and whether it took part (the share is worked out again when any
    // of these change).
    const BodyRec* sharedBy = nullptr;
    size_t sharedAmong = 0;
    float sharedMass = 0;
    btVector3 sharedAt{0, 0, 0};
    bool sharedEnabled = false;
    float compression = 0;   // m, 0..suspension distance, of the last step
    bool grounded = false;
    WheelHit hit;
};

struct JointRec {
    Joint* comp = nullptr;
    // The joint's object and the id of the body it names, kept here so that a body being
    // rebuilt finds the joints naming it without reading every joint component.
    const GameObject* object = nullptr;
    HandleId connected;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
    bool queued = false;
};

struct BodyRec {
    RigidBody* comp = nullptr;
    GameObject* object = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderRec*> members;  // compound children, by child index
    std::vector<ColliderRec*> riders;   // triggers and meshes that follow the body
    std::vector<WheelRec*> wheels;
    std::vector<MeshRayBatch::Near> wheelGround;  // the ground meshes' triangles near the wheels
    Vec3 comLocal{0};                    // object space
    btVector3 comOffset{0, 0, 0};        // body frame: centre of mass minus object origin
    Vec3 inertia{1};
    uint64_t seenPose = 0;
    Transform* parentSeen = nullptr;
    int depth = 0;
    bool queued = false;
    bool rebuild = true;  // shape, mass or flags changed
    bool inWorld = false;
    bool watching = true;  // its transform's moves are followed (not while out of the world)
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vec3 movePosition{0};
    Quat moveRotation{1, 0, 0, 0};
    // Object poses after the last two steps, for interpolation.
    Vec3 prevPos{0}, currPos{0};
    Quat prevRot{1, 0, 0, 0}, currRot{1, 0, 0, 0};
    bool interpolated = false;  // the transform shows an in-between pose
    // Velocities at the start of the step, for contact reports.
    btVector3 v0{0, 0, 0}, w0{0, 0, 0}, com0{0, 0, 0};
    // Set when the sweep ahead cut the speed into a surface: the velocity it met it with,
    // which the next step's contacts report.
    bool landed = false;
    btVector3 landingVelocity{0, 0, 0};
};

// The physics world: owns every record and Bullet object, keeps them in line with the
// scene, steps, reports events and answers queries. Its parts are defined in one file each:
// PhysicsWorld.cpp (records and flush), PhysicsWorldBodies.cpp (bodies and colliders),
// PhysicsWorldJoints.cpp, PhysicsWorldStep.cpp, PhysicsWorldEvents.cpp (contact events) and
// PhysicsWorldQueries.cpp.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Component side: called from onEnable/onDisable and from setters.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    void bodyChanged(RigidBody& b);
    void addWheel(WheelCollider& w);
    void removeWheel(WheelCollider& w);
    void wheelChanged(WheelCollider& w);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);
    void jointChanged(Joint& j);

    // System side.
    void bindScene(Scene& scene);
    void clear();
    void step(float dt);
    void interpolate();
    // Applies structural changes (and, with `moves`, transform moves made by others).
    void flush(bool moves);
    // Before a query: applies pending changes, and moves made to transforms since the
    // world last looked (so that a query sees an object moved earlier in the same frame).
    void flushForQuery();

    Vec3 gravity() const { return gravity_; }
    void setGravity(const Vec3& g);
    btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }
    size_t bodyCount() const { return bodies_.size(); }
    size_t colliderCount() const { return colliders_.size(); }

    std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& dir, float length,
                                      uint32_t mask, bool triggers);
    std::optional<RaycastHit> sphereCast(const Vec3& origin, float radius, const Vec3& dir,
                                         float length, uint32_t mask, bool triggers);
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t mask,
                                         bool triggers);

    // Helpers shared with the wheel solver and the components.
    ColliderRec* colliderOf(const btCollisionObject* o, int childIndex) const;
    BodyRec* ownerOf(const btCollisionObject* o) const;
    bool related(const BodyRec* a, const BodyRec* b) const;
    btTransform colliderWorld(const ColliderRec& c) const;
    Bounds bounds(const ColliderRec& c) const;
    // Exact ray test against a box, sphere or capsule collider (false for meshes): the
    // fraction along from..to and the world normal of the first hit. A ray that starts
    // inside the shape does not hit it.
    bool rayHitsShape(const ColliderRec& c, const btVector3& from, const btVector3& to, float& fraction,
                      btVector3& normal) const;
    // Whether a sphere (radius 0: a point) at `p` touches the collider.
    bool touchesSphere(const ColliderRec& c, const btVector3& p, float radius) const;
    btTransform bodyFrameOf(const BodyRec& b) const;  // from the object's transform
    // The world's ray and sweep tests, as the library's would run them, over the query
    // trees in `trees` (QueryTrees::treesFor).
    void rayWalk(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& cb, uint64_t trees);
    void sweepWalk(const btConvexShape& shape, const btTransform& from, const btTransform& to,
                   btCollisionWorld::ConvexResultCallback& cb, uint64_t trees);
    float stepSeconds() const { return lastDt_; }

private:
    struct PairKey {
        uint64_t lo = 0, hi = 0;
        friend bool operator==(const PairKey&, const PairKey&) = default;
        friend bool operator<(const PairKey& a, const PairKey& b) {
            return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi;
        }
    };
    struct TriggerPair {
        PairKey key;
        Ref<Collider> a, b;
    };
    struct ContactObs {
        PairKey key;
        ColliderRec* a;      // the side with the lower id
        ColliderRec* b;
        ColliderRec* body0;  // the manifold's first side, which its normal points to
        const btManifoldPoint* point;
        bool trigger;
    };
    class Filter;
    // A record that follows a transform's moves (one of the three is set).
    struct Follower {
        const Component* comp = nullptr;
        BodyRec* body = nullptr;
        ColliderRec* collider = nullptr;
        WheelRec* wheel = nullptr;
    };

    // Watches the component's transform and lists the record under it; unfollow undoes both
    // (the watch only if it is `watched`).
    void follow(const Follower& f);
    void unfollow(const Component& comp, bool watched = true);
    // A body out of the world has no use for its transform's moves: it is placed anew when it
    // comes in. Its transform (a ragdoll limb the animation moves every frame) is unwatched.
    void watchBody(BodyRec& b, bool on);
    void queue(ColliderRec& c);
    void queue(BodyRec& b);
    void queue(WheelRec& w);
    void queue(JointRec& j);
    void scanMoves();
    void scanBody(BodyRec& b);
    void bindCollider(ColliderRec& c);
    void detachCollider(ColliderRec& c);
    void buildShape(ColliderRec& c);
    void placeOwnObject(ColliderRec& c);
    void rebuildBody(BodyRec& b);
    void bindWheel(WheelRec& w);
    void rebuildJoint(JointRec& j);
    void removeJointConstraint(JointRec& j);
    BodyRec* findOwner(const Transform& t) const;
    void markSubtree(GameObject& root);
    void teleport(BodyRec& b);
    void driveKinematic(BodyRec& b, float dt);
    void applyMoves(BodyRec& b, float dt);
    void sweepAhead(BodyRec& b, float dt);
    void writeBack();
    // What the step or the interpolation wrote to the body's transforms is now known.
    void markSeen(BodyRec& b);
    void updateRiders(BodyRec& b);
    // The library's box of an object after it moved, in the broadphase and the query trees.
    void refreshAabb(btCollisionObject& o);
    int treeOf(const ColliderRec& c) const;  // the query tree of a collider's own object
    void refileTriggers();                   // after layers changed
    void sortBodies();
    // The bodies in the library's world, in the order of bodyList_: the steps go over these
    // alone (most bodies out of it are the ragdoll limbs of walking figures). Made again
    // after a body came in, went out or the list was sorted.
    const std::vector<BodyRec*>& worldBodies();
    void collectEvents();
    void endPairsOf(ColliderRec& c);
    void sendTrigger(Collider& self, Collider& other, int hook);
    PairKey keyOf(const ColliderRec& a, const ColliderRec& b) const;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    CapsuleTriangleAlgorithm::CreateFunc capsuleTriangle_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    std::unique_ptr<Filter> filter_;
    QueryTrees trees_;
    uint64_t layersSeen_ = 0;  // GameObject::layerEpoch() when triggers were last filed

    Scene* scene_ = nullptr;
    Vec3 gravity_{0, -9.81f, 0};
    float lastDt_ = 0.02f;
    double lastStepTime_ = 0;
    // The transforms of every body, collider and wheel report their moves here.
    MoveJournal journal_;
    uint64_t scannedEpoch_ = 0;  // Transform::poseEpoch() when moves were last taken in
    // The records following each watched transform, in the order of its object's
    // components. The transform's watch note points at its list: a moved transform leads
    // straight to what must catch up with it.
    std::unordered_map<const Transform*, std::unique_ptr<std::vector<Follower>>> followers_;

    // Owners, looked up by component and never walked: their order is the heap's. Every
    // walk goes through the lists below, in registration order, so that the same scene
    // and input hand Bullet its objects and constraints in the same order on every run.
    std::unordered_map<const Collider*, std::unique_ptr<ColliderRec>> colliders_;
    std::unordered_map<const RigidBody*, std::unique_ptr<BodyRec>> bodies_;
    std::unordered_map<const WheelCollider*, std::unique_ptr<WheelRec>> wheels_;
    std::unordered_map<const Joint*, std::unique_ptr<JointRec>> joints_;
    std::unordered_map<const GameObject*, BodyRec*> bodyByObject_;
    std::vector<ColliderRec*> colliderList_;
    std::vector<BodyRec*> bodyList_;  // ancestors before descendants once sorted
    std::vector<BodyRec*> worldBodies_;
    bool worldBodiesStale_ = true;
    std::vector<WheelRec*> wheelList_;
    std::vector<JointRec*> jointList_;
    std::vector<BodyRec*> wheelBodies_;
    bool bodiesUnsorted_ = false;

    std::vector<ColliderRec*> dirtyColliders_;
    std::vector<BodyRec*> dirtyBodies_;
    std::vector<WheelRec*> dirtyWheels_;
    std::vector<JointRec*> dirtyJoints_;

    std::vector<TriggerPair> triggerPairs_;  // sorted by key
    std::vector<PairKey> collisionPairs_;    // sorted
    std::vector<ContactObs> contactScratch_;
    bool dispatching_ = false;
};

}  // namespace engine::physics_detail
