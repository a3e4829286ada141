#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class RigidBody;
namespace physics_detail {
struct JointRec;
class PhysicsWorld;
}  // namespace physics_detail

// Base of the ragdoll joints: ties the rigid body on this object to `connectedBody` (or to
// its place in the world when none is set) at `anchor`. The two bodies do not touch each
// other unless enableCollision is set. Changes take effect before the next physics step;
// the joint holds its bodies where they are at that moment.
class Joint : public Component {
public:
    enum class Kind { Hinge, ConeTwist };

    ~Joint() override;

    Kind kind() const { return kind_; }
    RigidBody* connectedBody() const;
    void setConnectedBody(RigidBody* body);
    Vec3 anchor() const { return anchor_; }
    void setAnchor(const Vec3& local);  // object space; finite
    Vec3 axis() const { return axis_; }
    void setAxis(const Vec3& local);  // object space; finite and not zero
    bool enableCollision() const { return enableCollision_; }
    void setEnableCollision(bool on);

    void onEnable() override;
    void onDisable() override;

protected:
    explicit Joint(Kind kind) : kind_(kind) {}
    void changed();
    bool refuse(const char* field, const char* why) const;

private:
    friend class physics_detail::PhysicsWorld;
    Kind kind_;
    Ref<RigidBody> connected_;
    Vec3 anchor_{0};
    Vec3 axis_{1, 0, 0};
    bool enableCollision_ = false;
    physics_detail::PhysicsWorld* world_ = nullptr;
    physics_detail::JointRec* rec_ = nullptr;
};

}  // namespace engine
