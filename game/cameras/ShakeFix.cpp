#include "game/cameras/ShakeFix.h"

#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"

namespace game {

void ShakeFix::FixShake() {
    if (gameObject().getComponent<engine::RigidBody>() == nullptr) return;
    startCoroutine(shakeFix());
}

engine::Coroutine ShakeFix::shakeFix() {
    co_await engine::waitForFixedStep();
    // Looked up again after each wait: the body may have gone meanwhile.
    if (auto* body = gameObject().getComponent<engine::RigidBody>()) body->setInterpolate(false);
    co_await engine::waitForFixedStep();
    if (auto* body = gameObject().getComponent<engine::RigidBody>()) body->setInterpolate(true);
}

}  // namespace game
