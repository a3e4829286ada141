/*
 * Tests distance, then visibility, then passengers, and removes the root only when all three allow
 * it. Without a player nothing is culled.
 */
#include "game/traffic/DestroyGameObject.h"

#include "content/models/ModelTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/CountedMark.h"

namespace game {

namespace {
// The player and the companion sit in a vehicle as children of its seat.
bool carriesSomeoneWhoStays(const engine::Transform& root) {
    // Searches the whole hierarchy below the root, so the depth of the seat does not matter.
    return root.findDeep(content::ModelTemplates::kPlayer) != nullptr ||
           root.findDeep(content::ModelTemplates::kCompanion) != nullptr;
}
}  // namespace

void DestroyGameObject::update() {
    const engine::Transform* player = AIContoller::manager->player.get();
    if (player == nullptr) return;
    const float d = glm::distance(transform().position(), player->position());
    if (!(d > clearDistance) || myBody->isVisible()) return;
    engine::GameObject& root = *myRoot;
    if (carriesSomeoneWhoStays(root.transform())) return;
    scene().destroy(root);
    // Lowers the counts within this call; the mark's released flag turns its later onDestroy into
    // a no-op.
    if (auto* mark = root.getComponent<CountedMark>()) mark->release();
}

}  // namespace game
