// Bodies and colliders of PhysicsWorld: collider shapes, static objects and riders, the
// compound, mass, centre of mass and inertia of each body, and the wheels it carries.

#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CollisionMeshShared.h"
#include "engine/physics/Joint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"

namespace engine::physics_detail {

namespace {

// Bodies slower than these for a while go to sleep (m/s, rad/s).
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
// A member collider's frame in its body, worked out from world poses, is trusted to this share
// of its distance from the origin (a few roundings of a float) and its turn to this sine of
// half the angle (about 0.0001 degrees).
constexpr float kPoseRounding = 1e-6f;
constexpr float kTurnRounding = 1e-6f;

// The centre is in the object's own space and without scale, because frameOf passes it through
// transformPoint, which applies both. A mesh has no centre of its own, so its frame sits at the
// object's origin.
Vec3 colliderCenter(const Collider& c) {
    switch (c.kind()) {
        case Collider::Kind::Box: return static_cast<const BoxCollider&>(c).center();
        case Collider::Kind::Sphere: return static_cast<const SphereCollider&>(c).center();
        case Collider::Kind::Capsule: return static_cast<const CapsuleCollider&>(c).center();
        case Collider::Kind::Mesh: break;
    }
    return Vec3(0);
}

// Works from the scaled measures that buildShape leaves in the record, so the shape must be built
// first. A capsule is a cylinder plus one whole sphere: radius 0.5 and halfHeight 0.5 give 0.785 +
// 0.524 = 1.309. A mesh gives 0, and callers raise the result to at least 1e-9 before dividing by
// a sum of volumes.
float volumeOf(const ColliderRec& c) {
    switch (c.comp->kind()) {
        case Collider::Kind::Box: return 8 * c.halfExtents.x * c.halfExtents.y * c.halfExtents.z;
        case Collider::Kind::Sphere: return 4.0f / 3.0f * math::kPi * c.radius * c.radius * c.radius;
        case Collider::Kind::Capsule:
            return math::kPi * c.radius * c.radius * (2 * c.halfHeight) +
                   4.0f / 3.0f * math::kPi * c.radius * c.radius * c.radius;
        case Collider::Kind::Mesh: break;
    }
    return 0;
}

}  // namespace

// Scale reaches only the position of the centre. The frame itself is a pure rotation and
// translation, so the shape has to carry the scale, which is why buildShape works it into the
// measures.
btTransform frameOf(const Collider& c) {
    const Transform& t = c.transform();
    return toBt(t.transformPoint(colliderCenter(c)), t.rotation());
}

int depthOf(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p != nullptr; p = p->parent()) ++d;
    return d;
}

// ---------------------------------------------------------------- colliders

BodyRec* PhysicsWorld::findOwner(const Transform& t) const {
    // The walk starts at the transform itself, so a body on the collider's own object comes first,
    // and with nested bodies the nearest one up the hierarchy owns the collider.
    for (const Transform* p = &t; p != nullptr; p = p->parent()) {
        auto it = bodyByObject_.find(&p->gameObject());
        if (it != bodyByObject_.end()) return it->second;
    }
    return nullptr;
}

void PhysicsWorld::buildShape(ColliderRec& c) {
    const Collider& comp = *c.comp;
    // Mirrored objects have negative scale; the absolute value keeps extents and radii positive.
    const Vec3 s = glm::abs(comp.transform().lossyScale());
    c.builtScale = s;
    // Frees the old shape, so no collision object may still be using it; bindCollider detaches the
    // collider first. A body's old compound keeps a raw pointer to the shape until rebuildBody
    // replaces it, so that rebuild has to come before Bullet reads the compound again.
    c.shape.reset();
    c.use = nullptr;
    switch (comp.kind()) {
        case Collider::Kind::Box: {
            c.halfExtents = static_cast<const BoxCollider&>(comp).size() * s * 0.5f;
            auto box = std::make_unique<btBoxShape>(toBt(c.halfExtents));
            const float smallest = std::min({c.halfExtents.x, c.halfExtents.y, c.halfExtents.z});
            // The default rounding would swallow small boxes.
            box->setMargin(std::min(0.04f, smallest * 0.2f));
            // Bullet stores a box as a core with the margin added around it, so the core is set to
            // the wanted size less the margin. Half extents (0.05, 0.5, 0.5) give a margin of 0.01
            // and a core of (0.04, 0.49, 0.49); from a smallest half extent of 0.2 upwards the
            // margin stays at 0.04.
            box->setImplicitShapeDimensions(toBt(c.halfExtents) - btVector3(1, 1, 1) * box->getMargin());
            c.shape = std::move(box);
            break;
        }
        case Collider::Kind::Sphere: {
            // A sphere cannot be stretched, so the largest scale wins: radius 0.5 under scale (1,
            // 2, 1) becomes 1.
            c.radius = static_cast<const SphereCollider&>(comp).radius() * std::max({s.x, s.y, s.z});
            c.shape = std::make_unique<btSphereShape>(c.radius);
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(comp);
            c.axis = int(cap.direction());
            const float along = s[c.axis];
            // The modulo picks the two axes other than the capsule's own, for example 0 and 1 when
            // the axis is 2. The larger of their scales sets the radius, as the cross-section must
            // stay round.
            const float across = std::max(s[(c.axis + 1) % 3], s[(c.axis + 2) % 3]);
            c.radius = cap.radius() * across;
            // The collider's height includes both caps, while Bullet wants the distance between
            // the cap centres. Height 2 with radius 0.5 gives halfHeight 0.5 and a Bullet height
            // of 1. Height 0.8 with radius 0.5 would give -0.1, so it is held at 0 and the capsule
            // becomes a plain sphere.
            c.halfHeight = std::max(0.0f, cap.height() * along * 0.5f - c.radius);
            if (c.halfHeight <= 0) {
                c.shape = std::make_unique<btSphereShape>(c.radius);
            } else if (c.axis == 0) {
                c.shape = std::make_unique<btCapsuleShapeX>(c.radius, 2 * c.halfHeight);
            } else if (c.axis == 1) {
                c.shape = std::make_unique<btCapsuleShape>(c.radius, 2 * c.halfHeight);
            } else {
                c.shape = std::make_unique<btCapsuleShapeZ>(c.radius, 2 * c.halfHeight);
            }
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(comp).mesh();
            // With no mesh, use stays null, which bindCollider takes as having nothing to place.
            if (!mesh) break;
            btBvhTriangleMeshShape* base = mesh->shared().shape.get();
            // At unit scale the record only borrows the mesh's shape and owns nothing. Any other
            // scale gets an owned wrapper that still refers to the shared triangles, so they are
            // not copied.
            if (glm::all(glm::epsilonEqual(s, Vec3(1), 1e-5f))) {
                c.use = base;
            } else {
                c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(base, toBt(s));
            }
            break;
        }
    }
    if (c.shape) c.use = c.shape.get();
    c.shapeDirty = false;
}

// Takes the collider out of its body or the world; its shape is kept.
void PhysicsWorld::detachCollider(ColliderRec& c) {
    if (c.body != nullptr) {
        BodyRec& b = *c.body;
        // A member has no Bullet object of its own, so leaving means remaking the compound and the
        // mass properties. Erasing it also shifts the members behind it, whose child numbers are
        // right again only after rebuildBody renumbers them. A rider adds no mass or shape, so it
        // is just dropped from the list.
        if (c.child >= 0) {
            eraseValue(b.members, &c);
            b.rebuild = true;
            queue(b);
        } else {
            eraseValue(b.riders, &c);
        }
    }
    if (c.object) {
        // The query trees and the world refer to the object by address, so both must let go of it
        // before it is destroyed.
        trees_.remove(*c.object);
        dynamics_->removeCollisionObject(c.object.get());
        c.object.reset();
    }
    c.body = nullptr;
    c.child = -1;
}

// Gives a static collider or a rider its own Bullet object and adds it to the world. Both callers
// come here only while the record has no object, so nothing is added twice. The shape must be
// built, and for a rider the body must exist and localToBody be current.
void PhysicsWorld::placeOwnObject(ColliderRec& c) {
    const bool trigger = c.comp->isTrigger();
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kColliderObject);
    }
    btCollisionObject& o = *c.object;
    o.setCollisionShape(c.use);
    // Riders carry the static flag too: the solver never moves them, updateRiders places them from
    // the body's pose.
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    o.setFriction(c.comp->friction());
    o.setRestitution(c.comp->bounciness());
    // A rider is placed from the pose Bullet holds for the body, not from the scene transform,
    // which may be showing an interpolated pose.
    o.setWorldTransform(c.body != nullptr ? c.body->body->getWorldTransform() * c.localToBody
                                          : frameOf(*c.comp));
    // Riders move every step and must meet sleeping statics; statics sleep.
    o.forceActivationState(c.body != nullptr ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    const int group = trigger ? kGroupTrigger : kGroupStatic;
    const int mask = trigger ? (kGroupDynamic | kGroupKinematic | kGroupTrigger) : kGroupDynamic;
    dynamics_->addCollisionObject(&o, group, mask);
    trees_.file(o, treeOf(c));
}

int PhysicsWorld::treeOf(const ColliderRec& c) const {
    // The layer is part of a trigger's tree number, so a layer change means filing the trigger
    // again. Solid colliders are split only by whether they follow a body.
    if (c.comp->isTrigger()) return QueryTrees::kTrigger + c.comp->gameObject().layer();
    return c.body != nullptr ? QueryTrees::kMoving : QueryTrees::kSolid;
}

void PhysicsWorld::refreshAabb(btCollisionObject& o) {
    dynamics_->updateSingleAabb(&o);
    trees_.sync(o);
}

// Brings one collider in line with its component and place in the hierarchy, and may be run again
// after any change. It does the least that is enough: nothing for a member that moved along with
// its body, a new pose where only the position changed, and otherwise a full detach and attach as
// member, rider or static.
void PhysicsWorld::bindCollider(ColliderRec& c) {
    Collider& comp = *c.comp;
    if (comp.kind() == Collider::Kind::Mesh && c.body == nullptr) {
        // Mesh colliders under a body stay static; say so once.
        if (findOwner(comp.transform()) != nullptr)
            Log::once("physics.meshUnderBody." + comp.gameObject().name(),
                      "MeshCollider on '" + comp.gameObject().name() +
                          "' is under a rigid body; it follows the object but is not part of the body");
    }
    const Vec3 scale = glm::abs(comp.transform().lossyScale());
    // Comparing with the scale last built catches a parent being rescaled, which does not mark
    // this collider's shape as dirty.
    const bool reshape = c.shapeDirty || glm::any(glm::epsilonNotEqual(scale, c.builtScale, 1e-5f));
    // A part of the body on the body's own object (a walker's capsule) that has moved with
    // it keeps its place in it: its owner changes only when the body goes, which takes it
    // out of the body first.
    if (!reshape && c.body != nullptr && c.body->body && c.child >= 0 && &comp.gameObject() == c.body->object &&
        !c.trigger && !comp.isTrigger()) {
        c.seenPose = comp.transform().poseVersion();
        return;
    }
    BodyRec* owner = findOwner(comp.transform());
    if (owner != nullptr && !owner->inWorld && !owner->body) owner->rebuild = true;
    // Triggers and meshes never join the compound. Under a body they become riders, with an object
    // of their own and no share in its mass.
    const bool wantMember = owner != nullptr && !comp.isTrigger() && comp.kind() != Collider::Kind::Mesh;
    const bool isMember = c.body != nullptr && c.child >= 0;
    // The last condition sends a collider that has neither an object nor a place in a compound
    // down the full path, such as a rider still waiting for its body or a mesh collider that had
    // no mesh.
    const bool sameShape = !reshape && c.trigger == comp.isTrigger() && c.body == owner &&
                           isMember == wantMember && (c.object != nullptr || isMember);
    c.seenPose = comp.transform().poseVersion();
    if (sameShape) {
        const btTransform world = frameOf(comp);
        if (isMember) {
            // A collider on the body's own object cannot move within it (a new centre is a
            // new shape); another one has moved when its frame in the body's differs by more
            // than the rounding of poses this far from the origin.
            if (&comp.gameObject() == owner->object) return;
            const btTransform local = bodyFrameOf(*owner).inverse() * world;
            const btTransform& old = c.localToBody;
            // The tolerance grows with distance because float rounding does: about 0.000001 at the
            // origin, about 0.001 at 1000 units out. A fixed small limit would rebuild bodies far
            // from the origin over rounding noise alone.
            const float reach = 1 + world.getOrigin().length();
            // The x, y and z parts of the relative rotation have a length equal to the sine of
            // half the angle, and it is the same for a quaternion and its negative, so no sign
            // check is needed.
            const btQuaternion turn = old.getRotation().inverse() * local.getRotation();
            const bool moved = (local.getOrigin() - old.getOrigin()).length() > kPoseRounding * reach ||
                               btVector3(turn.x(), turn.y(), turn.z()).length() > kTurnRounding;
            if (moved) {
                // A shifted member changes the centre of mass and the inertia as well as its own
                // frame, so the whole body is made again.
                owner->rebuild = true;
                queue(*owner);
            }
        } else if (owner != nullptr) {
            // The offset is measured between scene poses and then applied to Bullet's pose of the
            // body, so the rider stays in step with the simulated body.
            c.localToBody = bodyFrameOf(*owner).inverse() * world;
            c.object->setWorldTransform(owner->body ? owner->body->getWorldTransform() * c.localToBody : world);
            refreshAabb(*c.object);
        } else {
            c.object->setWorldTransform(world);
            refreshAabb(*c.object);
        }
        return;
    }
    // Detaching comes before buildShape, since the object being removed still uses the shape that
    // buildShape frees.
    detachCollider(c);
    if (reshape) buildShape(c);
    c.trigger = comp.isTrigger();
    if (c.use == nullptr) return;  // no usable shape (a mesh collider without a mesh)
    c.body = owner;
    if (wantMember) {
        // A provisional index at the end of the list; rebuildBody numbers all members again when
        // it fills the compound.
        c.child = int(owner->members.size());
        owner->members.push_back(&c);
        owner->rebuild = true;
        queue(*owner);
        return;
    }
    if (owner != nullptr) {
        owner->riders.push_back(&c);
        c.localToBody = bodyFrameOf(*owner).inverse() * frameOf(comp);
        if (!owner->body) {
            // The body is made later in this flush and places its riders then.
            queue(*owner);
        } else if (!owner->inWorld) {
            // The body exists but was left out of the world as idle. Now that it has a rider,
            // rebuildBody finds it no longer idle and adds it.
            owner->rebuild = true;
            queue(*owner);
        }
    }
    // Without a Bullet body there is no pose to place a rider from, so it waits, and rebuildBody
    // places it.
    if (owner == nullptr || owner->body) placeOwnObject(c);
}

// ---------------------------------------------------------------- bodies

btTransform PhysicsWorld::bodyFrameOf(const BodyRec& b) const {
    // Bullet puts a body's origin at its centre of mass, so this frame has the object's rotation
    // but sits at comLocal. Frames taken against it go stale when comLocal changes, which is why
    // rebuildBody works out riders, wheels and joints afresh.
    const Transform& t = b.object->transform();
    return toBt(t.transformPoint(b.comLocal), t.rotation());
}

// Makes or remakes the Bullet body from its component and members. The order matters: out of the
// world, centre of mass, the frame built on it, shape and inertia in that frame, flags and mass,
// pose and velocity, then back into the world and on to riders and wheels.
void PhysicsWorld::rebuildBody(BodyRec& b) {
    RigidBody& comp = *b.comp;
    Transform& t = b.object->transform();
    // Joints hold frames relative to the centre of mass: they are made again. The joints
    // naming this body are told by the id they hold, without resolving every reference.
    for (JointRec* jr : jointList_)
        if (jr->a == &b || jr->b == &b || jr->connected == comp.id() || jr->object == b.object) {
            // The constraint refers to the Bullet body and to its old centre of mass, so it goes
            // before either changes and is queued to be made again.
            removeJointConstraint(*jr);
            queue(*jr);
        }
    // The component's stored velocities count only for the first build; after that the live body's
    // own motion is carried over.
    btVector3 oldCom(0, 0, 0), v = toBt(comp.velocity_), w = toBt(comp.angularVelocity_);
    const bool existed = b.body != nullptr;
    if (existed) {
        oldCom = b.body->getCenterOfMassPosition();
        v = b.body->getLinearVelocity();
        w = b.body->getAngularVelocity();
    }
    // Bullet fixes a body's collision group and mask when it is added, so the body is taken out
    // before they change and added again with the new ones.
    if (b.inWorld) {
        trees_.remove(*b.body);
        dynamics_->removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    // Centre of mass: as set, or the centre of the members' volumes.
    if (comp.comSet_) {
        b.comLocal = comp.com_;
    } else {
        Vec3 sum(0);
        float vol = 0;
        for (ColliderRec* m : b.members) {
            // Volume stands in for mass, as if all members had the same density: volumes 1 and 3
            // at x = 0 and x = 4 put the centre at x = 3. The floor of 1e-9 keeps a flat box from
            // making the sum zero.
            const float mv = std::max(volumeOf(*m), 1e-9f);
            sum += mv * t.inverseTransformPoint(toGlm(frameOf(*m->comp).getOrigin()));
            vol += mv;
        }
        b.comLocal = vol > 0 ? sum / vol : Vec3(0);
    }
    const btTransform frame = bodyFrameOf(b);
    const btTransform toBody = frame.inverse();
    // The transposed rotation is its inverse, so the world offset is turned into the body's axes
    // and stays valid however the body turns later.
    b.comOffset = frame.getBasis().transpose() * (frame.getOrigin() - toBt(t.position()));

    // Shape and inertia about the centre of mass, along the object's axes.
    b.compound = std::make_unique<btCompoundShape>(false, int(b.members.size()));
    float totalVolume = 0;
    for (ColliderRec* m : b.members) totalVolume += std::max(volumeOf(*m), 1e-9f);
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < b.members.size(); ++i) {
        ColliderRec& m = *b.members[i];
        // Closes any gaps left by detached members, so that a compound child index leads to the
        // right entry in members.
        m.child = int(i);
        m.localToBody = toBody * frameOf(*m.comp);
        b.compound->addChildShape(m.localToBody, m.use);
        // Each member takes mass by its share of the volume: with mass 10 and volumes 1 and 3, the
        // shares are 2.5 and 7.5.
        const float mi = comp.mass_ * std::max(volumeOf(m), 1e-9f) / totalVolume;
        btVector3 li;
        m.use->calculateLocalInertia(mi, li);
        const btMatrix3x3& r = m.localToBody.getBasis();
        btMatrix3x3 diag(li.x(), 0, 0, 0, li.y(), 0, 0, 0, li.z());
        // Turns the inertia from the shape's own axes into the body's.
        btMatrix3x3 rot = r * diag * r.transpose();
        // The loop below moves each inertia to the common centre by the parallel axis theorem. A
        // share of 2 at (3, 0, 0) adds 2 * (9 - 9) = 0 about x and 2 * 9 = 18 about y and z.
        const btVector3 d = m.localToBody.getOrigin();
        const float d2 = d.length2();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                inertia[row][col] += rot[row][col] + mi * ((row == col ? d2 : 0) - d[row] * d[col]);
    }
    // Only the diagonal is kept, as Bullet takes local inertia as three numbers along the body's
    // axes. A body without colliders gets a tenth of its mass on each axis, so torque can still
    // turn it.
    b.inertia = b.members.empty() ? Vec3(0.1f * comp.mass_)
                                  : Vec3(inertia[0][0], inertia[1][1], inertia[2][2]);
    // Bullet reads a zero here as an axis that cannot turn. The floor keeps tiny bodies from
    // freezing by accident, so that zero is left for the frozen axes below; b.inertia keeps the
    // values without freezing.
    btVector3 localInertia = toBt(glm::max(b.inertia, Vec3(1e-6f)));
    const uint32_t k = comp.constraints_;
    if (k & RigidbodyConstraints::FreezeRotationX) localInertia.setX(0);
    if (k & RigidbodyConstraints::FreezeRotationY) localInertia.setY(0);
    if (k & RigidbodyConstraints::FreezeRotationZ) localInertia.setZ(0);

    btCollisionShape* shape = b.members.empty() ? static_cast<btCollisionShape*>(&b.empty)
                                                : static_cast<btCollisionShape*>(b.compound.get());
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(comp.mass_, nullptr, shape, localInertia);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kBodyObject);
    } else {
        // The compound this body pointed to was destroyed when the new one was made above, so the
        // pointer must be replaced even if the members are the same.
        b.body->setCollisionShape(shape);
    }
    btRigidBody& body = *b.body;
    // The flag stops Bullet from giving the body the world's gravity when it is added. setFlags
    // replaces the whole set, so any flags the body started with are cleared as well.
    body.setFlags(comp.useGravity_ ? 0 : BT_DISABLE_WORLD_GRAVITY);
    body.setDamping(0, 0);
    body.setSleepingThresholds(kSleepLinear, kSleepAngular);
    body.setLinearFactor(btVector3(k & RigidbodyConstraints::FreezePositionX ? 0 : 1,
                                   k & RigidbodyConstraints::FreezePositionY ? 0 : 1,
                                   k & RigidbodyConstraints::FreezePositionZ ? 0 : 1));
    // A Bullet body has one friction and one restitution, so the first member speaks for the whole
    // compound.
    if (!b.members.empty()) {
        body.setFriction(b.members[0]->comp->friction());
        body.setRestitution(b.members[0]->comp->bounciness());
    }
    int group, mask;
    if (comp.kinematic_) {
        body.setCollisionFlags((body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                               ~btCollisionObject::CF_STATIC_OBJECT);
        body.setMassProps(0, btVector3(0, 0, 0));
        // A kinematic body must stay awake, as it is moved from outside and has to keep meeting
        // the bodies around it.
        body.forceActivationState(DISABLE_DEACTIVATION);
        group = kGroupKinematic;
        mask = kGroupDynamic | kGroupTrigger;
        v = w = btVector3(0, 0, 0);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                            btCollisionObject::CF_STATIC_OBJECT));
        body.setMassProps(comp.mass_, localInertia);
        // A body that was kinematic is still barred from sleeping, so it is put back to normal
        // here. One that was already dynamic keeps its state, and a rebuild alone does not wake
        // it.
        if (body.getActivationState() == DISABLE_DEACTIVATION || !existed)
            body.forceActivationState(ACTIVE_TAG);
        group = kGroupDynamic;
        mask = kGroupStatic | kGroupDynamic | kGroupKinematic | kGroupTrigger;
        // Fast bodies sweep a sphere against the world so they do not pass through walls.
        if (!b.members.empty()) {
            btVector3 mn, mx;
            b.compound->getAabb(btTransform::getIdentity(), mn, mx);
            // Half the thinnest side of the body's box. A 1 x 0.2 x 3 box gives 0.1: motion beyond
            // 0.1 in a step starts the sweep, with a sphere of radius 0.08 that fits inside the
            // body.
            const float half = 0.5f * (mx - mn).minAxis() >= 0 ? 0.5f * (mx - mn)[(mx - mn).minAxis()] : 0;
            body.setCcdMotionThreshold(half);
            body.setCcdSweptSphereRadius(half * 0.8f);
        }
    }
    // Zero bits overlap no group, so a body without members collides with nothing but can still
    // fall and be held by joints.
    if (b.members.empty()) group = mask = 0;
    body.setWorldTransform(frame);
    // Bullet derives a kinematic body's velocity from the difference between this pose and the
    // world transform, so leaving the old one would look like a sudden rush.
    body.setInterpolationWorldTransform(frame);
    // The stored velocity belonged to the old centre of mass, and a spinning body moves
    // differently at the new one. With spin (0, 0, 2) and a shift of (1, 0, 0), the velocity gains
    // (0, 2, 0).
    if (existed && !comp.kinematic_) v += w.cross(frame.getOrigin() - oldCom);
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    body.setInterpolationLinearVelocity(v);
    body.setInterpolationAngularVelocity(w);
    // The world-space inertia depends on both the mass properties and the rotation, so it is
    // refreshed after both are set.
    body.updateInertiaTensor();
    // A kinematic body with nothing to collide with or carry (a ragdoll's limb while its
    // figure walks, its colliders off) stays out of the library's world: there it would only
    // be driven and boxed again every step. A collider, rider or wheel brings it back.
    const bool idle = comp.kinematic_ && b.members.empty() && b.riders.empty() && b.wheels.empty();
    if (!idle) {
        dynamics_->addRigidBody(&body, group, mask);
        trees_.file(body, QueryTrees::kMoving);
        // Comes after addRigidBody, which may write the world's gravity into the body, and after
        // setMassProps, because Bullet stores gravity as a force scaled by the mass.
        body.setGravity(comp.useGravity_ ? toBt(gravity_) : btVector3(0, 0, 0));
    }
    b.inWorld = !idle;
    worldBodiesStale_ = true;
    watchBody(b, b.inWorld);
    b.rebuild = false;

    b.parentSeen = t.parent();
    // The list stays sorted by depth unless this body's depth is new.
    const int depth = depthOf(t);
    if (depth != b.depth) {
        b.depth = depth;
        bodiesUnsorted_ = true;
    }
    b.seenPose = t.poseVersion();
    // Both interpolation poses start equal, so the object does not slide in from where it was
    // before the rebuild.
    b.prevPos = b.currPos = t.position();
    b.prevRot = b.currRot = t.rotation();
    for (ColliderRec* r : b.riders) {
        // The centre of mass may have moved, so each rider's offset is measured again. Riders that
        // were waiting for the body get their objects here.
        r->localToBody = toBody * frameOf(*r->comp);
        if (!r->object) {
            placeOwnObject(*r);
        } else {
            r->object->setWorldTransform(frame * r->localToBody);
            refreshAabb(*r->object);
        }
    }
    // Wheel frames are relative to the centre of mass too, and bindWheel works them out again.
    for (WheelRec* wr : b.wheels) queue(*wr);
    if (!b.wheels.empty() && std::find(wheelBodies_.begin(), wheelBodies_.end(), &b) == wheelBodies_.end())
        wheelBodies_.push_back(&b);
}

void PhysicsWorld::updateRiders(BodyRec& b) {
    const btTransform& frame = b.body->getWorldTransform();
    for (ColliderRec* r : b.riders) {
        // A rider has no object until its body is first built.
        if (!r->object) continue;
        r->object->setWorldTransform(frame * r->localToBody);
        refreshAabb(*r->object);
    }
}

void PhysicsWorld::sortBodies() {
    if (!bodiesUnsorted_) return;
    // A stable sort keeps bodies of equal depth in registration order, so Bullet is handed them in
    // the same order on every run.
    std::stable_sort(bodyList_.begin(), bodyList_.end(),
                     [](const BodyRec* a, const BodyRec* b) { return a->depth < b->depth; });
    bodiesUnsorted_ = false;
    worldBodiesStale_ = true;
}

const std::vector<BodyRec*>& PhysicsWorld::worldBodies() {
    // The returned list is a shared cache: it is refilled in place by a later call once a body has
    // come in or gone out or the order has changed.
    if (worldBodiesStale_) {
        worldBodies_.clear();
        for (BodyRec* b : bodyList_)
            if (b->inWorld) worldBodies_.push_back(b);
        worldBodiesStale_ = false;
    }
    return worldBodies_;
}

// Moves the Bullet body to where its transform was put, leaving its velocities alone. The body
// must already be built.
void PhysicsWorld::teleport(BodyRec& b) {
    Transform& t = b.object->transform();
    if (!math::isFinite(t.position()) || !math::isFinite(t.rotation())) {
        // A broken pose written by game code never reaches the simulation: the body
        // stays where it was and the transform is put back there.
        Log::once("physics-nan-pose:" + std::to_string(b.object->id().asInteger()),
                  "RigidBody on '" + b.object->name() + "': a non-finite position or rotation was "
                  "written to its transform; the body keeps its last pose");
        // Writing the transform changes its pose version, so the version is read afterwards;
        // otherwise this correction would itself look like a new move.
        t.setPositionAndRotation(b.currPos, b.currRot);
        b.seenPose = t.poseVersion();
        return;
    }
    const btTransform frame = bodyFrameOf(b);
    b.body->setWorldTransform(frame);
    b.body->setInterpolationWorldTransform(frame);
    b.body->activate(true);
    // Equal poses make the jump show at once instead of being blended from the old place.
    b.prevPos = b.currPos = t.position();
    b.prevRot = b.currRot = t.rotation();
    b.interpolated = false;
    refreshAabb(*b.body);
    updateRiders(b);
}

// ---------------------------------------------------------------- wheels

void PhysicsWorld::bindWheel(WheelRec& w) {
    WheelCollider& comp = *w.comp;
    BodyRec* owner = findOwner(comp.transform());
    if (owner != w.body) {
        if (w.body != nullptr) eraseValue(w.body->wheels, &w);
        w.body = owner;
        // The ground contact was found for the old body and says nothing about the new one.
        w.grounded = false;
        if (owner != nullptr) {
            owner->wheels.push_back(&w);
            if (std::find(wheelBodies_.begin(), wheelBodies_.end(), owner) == wheelBodies_.end())
                wheelBodies_.push_back(owner);
        }
    }
    w.seenPose = comp.transform().poseVersion();
    // With no Bullet body yet the centre of mass is not settled; rebuildBody queues its wheels, so
    // the frame is worked out after that.
    if (owner == nullptr || !owner->body) return;
    const Transform& t = comp.transform();
    const btTransform world = toBt(t.transformPoint(comp.center()), t.rotation());
    w.localToBody = bodyFrameOf(*owner).inverse() * world;
}

}  // namespace engine::physics_detail
