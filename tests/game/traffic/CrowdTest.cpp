#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "content/sounds/GameSounds.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/traffic/AICharacterControl.h"
#include "game/traffic/CountedMark.h"
#include "engine/render/MeshRenderer.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/traffic/PedestrianTemplates.h"
#include "tests/game/traffic/PopulationFixture.h"

using namespace engine;
using game::AICharacterControl;
using game::PedestrianTemplates;
using testing_support::PopulationWorld;

namespace {

// The street: 60 m of walkable ground round the origin and one counted pedestrian on it.
struct Street {
    PopulationWorld w;
    GameObject* figure = nullptr;
    HandleId id;
    AICharacterControl* control = nullptr;

    explicit Street(bool walkable = true) {
        if (walkable) w.navigationGround(Vec3(0), 60);
        figure = &PedestrianTemplates::build(w.gw.scene(), 0);
        figure->transform().setPosition({0, 0, 5});
        figure->addComponent<game::CountedMark>().human = true;
        w.manager->currentHumans = 1;
        id = figure->id();
        control = figure->getComponent<AICharacterControl>();
        w.gw.step();
    }
    bool alive() { return w.gw.scene().resolve(id) != nullptr; }
    // A collision as the physics reports it, from a body of `tag` moving at `speed`.
    void hitBy(const std::string& tag, float speed, bool withBody = true) {
        GameObject& car = w.gw.create("Car");
        car.setTag(tag);
        car.transform().setPosition({40, 1, 40});
        Collision c;
        c.collider = &car.addComponent<BoxCollider>();
        c.gameObject = &car;
        if (withBody) {
            c.rigidbody = &car.addComponent<RigidBody>();
            c.rigidbody->setVelocity({0, 0, -speed});
        }
        c.thisCollider = figure->getComponent<Collider>();
        control->onCollisionEnter(c);
    }
};

TEST(Crowd, OnlyAVehicleFasterThanTenKnocksAPedestrianDown) {
    struct Case {
        const char* tag;
        float speed;
        bool withBody;
        bool down;
    };
    for (const Case c : {Case{"Vehicle", 10, true, false}, Case{"Vehicle", 10.01f, true, true},
                         Case{"Untagged", 50, true, false}, Case{"Human", 50, true, false},
                         Case{"Vehicle", 50, false, false}}) {
        SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.speed));
        Street s;
        s.hitBy(c.tag, c.speed, c.withBody);
        EXPECT_EQ(s.control->knockedDown(), c.down);
        s.w.gw.step();
        EXPECT_EQ(s.figure->getComponent<AICharacterControl>() == nullptr, c.down);
    }
}

// Two collisions beginning in one step knock the pedestrian down once: one cry, the
// figure loose as a ragdoll, removed 10 s later with the count lowered by one.
TEST(Crowd, TheKnockDownRunsOnceInOrderAndRemovesTheFigureAfterTenSeconds) {
    Street s;
    s.w.manager->currentHumans = 2;  // another pedestrian elsewhere
    s.hitBy("Vehicle", 20);
    AudioSource& voice = *s.figure->getComponent<AudioSource>();
    EXPECT_TRUE(voice.isPlaying());
    EXPECT_EQ(voice.clip(), content::GameSounds::get().cry);
    s.hitBy("Vehicle", 30);
    s.w.gw.step();

    GameObject& f = *s.figure;
    EXPECT_EQ(f.getComponent<AICharacterControl>(), nullptr);
    EXPECT_TRUE(f.getComponent<RigidBody>()->isKinematic());
    EXPECT_TRUE(f.getComponent<CapsuleCollider>()->isTrigger());
    EXPECT_FALSE(f.getComponent<Animator>()->enabled());
    EXPECT_EQ(f.getComponent<NavMeshAgent>(), nullptr);
    EXPECT_FALSE(f.getComponent<game::ThirdPersonCharacter>()->enabled());
    const Transform& hips = *f.transform().find("Hips");
    int limbs = 0;
    for (const RigidBody* b : hips.gameObject().getComponentsInChildren<RigidBody>(true)) {
        EXPECT_FALSE(b->isKinematic());
        ++limbs;
    }
    for (const Collider* c : hips.gameObject().getComponentsInChildren<Collider>(true)) EXPECT_TRUE(c->enabled());
    EXPECT_GE(limbs, 10);

    s.w.gw.run(AICharacterControl::kRemovalDelay - 0.3);
    EXPECT_TRUE(s.alive());
    EXPECT_EQ(s.w.manager->currentHumans, 2);
    s.w.gw.run(0.5);
    EXPECT_FALSE(s.alive());
    EXPECT_EQ(s.w.manager->currentHumans, 1);
}

TEST(Crowd, WithoutDeathSoundsTheKnockDownIsSilentButComplete) {
    Street s;
    s.control->deathSoundClips.clear();
    s.hitBy("Vehicle", 20);
    EXPECT_FALSE(s.figure->getComponent<AudioSource>()->isPlaying());
    s.w.gw.run(AICharacterControl::kRemovalDelay + 0.2);
    EXPECT_FALSE(s.alive());
    EXPECT_EQ(s.w.manager->currentHumans, 0);
}

// A real car body driven through a walking pedestrian: the physics' own collision knocks
// it down once.
TEST(Crowd, ACarDrivenThroughAPedestrianKnocksItDown) {
    Street s;
    const Vec3 at = s.figure->transform().position();
    GameObject& car = s.w.gw.create("Car");
    car.setTag("Vehicle");
    car.transform().setPosition(at + Vec3(0, 1, 8));
    car.addComponent<BoxCollider>().setSize({2, 1.4f, 4});
    auto& body = car.addComponent<RigidBody>();
    body.setMass(1200);
    body.setUseGravity(false);
    body.setVelocity({0, 0, -25});
    s.w.gw.run(1);
    EXPECT_EQ(s.figure->getComponent<AICharacterControl>(), nullptr);
    EXPECT_TRUE(s.figure->getComponent<RigidBody>()->isKinematic());
    // The limbs stay joined: the head keeps to the hips as the ragdoll falls.
    s.w.gw.run(2);
    const Transform* hips = s.figure->transform().findDeep("Hips");
    const Transform* head = s.figure->transform().findDeep("Head");
    ASSERT_TRUE(hips && head);
    EXPECT_LT(glm::distance(hips->position(), head->position()), 1.0f);
    EXPECT_GT(head->position().y, -0.5f);
}

// A standing pedestrian asks for a new destination at once and walks toward it.
TEST(Crowd, AStandingPedestrianPicksADestinationAndWalks) {
    Street s;
    NavMeshAgent& agent = *s.control->agent();
    EXPECT_FALSE(agent.updateRotation);
    EXPECT_TRUE(agent.updatePosition);
    EXPECT_TRUE(agent.hasPath() || agent.pathPending());
    EXPECT_GT(s.control->navMeshSize(), 0.0f);
    const Vec3 start = s.figure->transform().position();
    s.w.gw.run(3);
    EXPECT_GT(glm::distance(s.figure->transform().position(), start), 1.0f);
    EXPECT_LE(std::abs(s.figure->transform().position().x), 30.5f);
    EXPECT_LE(std::abs(s.figure->transform().position().z), 30.5f);
}

// Within the stopping distance the motor is given no move; beyond it, half the agent's
// wanted velocity.
TEST(Crowd, StandsWithinTheStoppingDistance) {
    for (const float stopping : {0.0f, 1e6f}) {
        SCOPED_TRACE(stopping);
        Street s;
        s.control->agent()->stoppingDistance = stopping;
        s.w.gw.run(1);
        EXPECT_EQ(s.figure->getComponent<game::ThirdPersonCharacter>()->m_ForwardValue > 0.05f, stopping == 0);
    }
}

// While the agent plans a path the controller neither picks a destination nor moves.
struct CountingControl : AICharacterControl {
    int draws = 0;
    void UpdateDestination() override {
        ++draws;
        AICharacterControl::UpdateDestination();
    }
};

TEST(Crowd, WaitsWhileAPathIsPending) {
    PopulationWorld w;
    w.navigationGround(Vec3(0), 60);
    GameObject& figure = PedestrianTemplates::build(w.gw.scene(), 1);
    figure.transform().setPosition({0, 0, 5});
    w.gw.scene().destroy(*figure.getComponent<AICharacterControl>());
    auto& control = figure.addComponent<CountingControl>();
    control.playerRoot = figure.transform().find("Hips");
    w.gw.step();
    ASSERT_GT(control.draws, 0);
    control.agent()->setDestination({10, 0, 10});
    ASSERT_TRUE(control.agent()->pathPending());
    const int before = control.draws;
    const float forward = figure.getComponent<game::ThirdPersonCharacter>()->m_ForwardValue;
    control.update();
    EXPECT_EQ(control.draws, before);
    EXPECT_EQ(figure.getComponent<game::ThirdPersonCharacter>()->m_ForwardValue, forward);
}

// Without a mesh no destination is set and the mesh is measured again later; once a mesh
// exists the pedestrian sets off.
TEST(Crowd, WithoutAMeshNoDestinationIsSetAndTheNextDrawTriesAgain) {
    Street s(false);
    s.w.gw.step(5);
    EXPECT_LT(s.control->navMeshSize(), 0.0f);
    EXPECT_FALSE(s.control->agent()->hasPath());
    EXPECT_TRUE(math::isFinite(s.control->agent()->destination()));
    s.w.navigationGround(Vec3(0), 60);
    s.w.gw.step(3);
    EXPECT_GT(s.control->navMeshSize(), 0.0f);
    EXPECT_TRUE(s.control->agent()->hasPath() || s.control->agent()->pathPending());
}

// A pedestrian stands on the ground it walks, not on the navigation mesh a little above
// it: from the first landing on, its capsule's lowest point keeps within 2 cm of the
// ground under it and it never starts a physics step falling, whether it walks the
// street, steps up a kerb onto a raised pavement or stands still.
TEST(Crowd, APedestrianStandsOnTheGroundItWalks) {
    constexpr float kKerb = 0.12f;     // m, the raised pavement's top, from x = 10 on
    constexpr float kKerbEdge = 10;    // m
    struct Case {
        const char* name;
        bool kerb;
        float stopping;  // m, the agent's stopping distance: far, it stands
        Vec3 from, to;
    };
    for (const Case c : {Case{"street", false, 0, {0, 0, 5}, {4, 0, 9}},
                         Case{"up the kerb", true, 0, {7, 0, 5}, {13, kKerb, 5}},
                         Case{"standing", false, 1e6f, {0, 0, 5}, {0, 0, 5}}}) {
        SCOPED_TRACE(c.name);
        PopulationWorld w;
        w.navigationGround(Vec3(0), 60);
        if (c.kerb) {
            GameObject& pavement = w.gw.create("Pavement");
            pavement.setLayer(content::ContentLayers::kGround);
            pavement.transform().setPosition({kKerbEdge + 10, kKerb / 2, 0});
            pavement.addComponent<BoxCollider>().setSize({20, kKerb, 60});
            pavement.addComponent<NavMeshSource>().setBox(Vec3(0), {20, kKerb, 60});
            w.gw.navigation().rebuild(w.gw.scene());
        }
        GameObject& figure = PedestrianTemplates::build(w.gw.scene(), 0);
        figure.transform().setPosition(c.from);
        auto& control = *figure.getComponent<AICharacterControl>();
        const RigidBody& body = *figure.getComponent<RigidBody>();
        const CapsuleCollider& capsule = *figure.getComponent<CapsuleCollider>();
        w.gw.step();
        control.agent()->stoppingDistance = c.stopping;
        ASSERT_TRUE(control.agent()->setDestination(c.to));
        w.gw.run(0.5);  // placed on the mesh, it lands once
        const Vec3 start = figure.transform().position();
        for (int frame = 0; frame < 360; ++frame) {
            w.gw.step();
            const Vec3 at = figure.transform().position();
            const auto ground = w.gw.physics().raycast(at + Vec3(0, 1, 0), -math::kUp, 2,
                                                       1u << uint32_t(content::ContentLayers::kGround));
            ASSERT_TRUE(ground.has_value()) << "frame " << frame;
            const float feet = at.y + capsule.center().y - capsule.height() / 2;
            // Stepping up the kerb's edge the capsule's round end rides up it for a moment.
            if (c.kerb && std::abs(at.x - kKerbEdge) < capsule.radius()) continue;
            ASSERT_NEAR(feet, ground->point.y, 0.02f) << "frame " << frame << " at x " << at.x;
            ASSERT_LT(std::abs(body.velocity().y), 0.1f) << "frame " << frame << " at x " << at.x;
        }
        const Vec3 end = figure.transform().position();
        const float walked = glm::length(Vec2(end.x - start.x, end.z - start.z));
        if (c.stopping > 0) {
            EXPECT_LT(walked, 0.05f);
        } else {
            EXPECT_GT(walked, 2.5f);
        }
        if (c.kerb) {
            EXPECT_GT(end.x, kKerbEdge + capsule.radius()) << "it stepped up onto the pavement";
        }
        EXPECT_LT(std::abs(body.velocity().y), 0.02f);
    }
}

// A template of the four, as the game's manager holds them.
TemplateRef pedestrianTemplate() {
    return std::make_shared<const Template>(
        "Pedestrian1", [](Scene& scene) -> GameObject& { return PedestrianTemplates::build(scene, 0); });
}

// The spawner puts pedestrians on the mesh, never within 25 of a human or a vehicle,
// and up to the cap.
TEST(Crowd, TheSpawnerPlacesPedestriansOnTheMeshClearOfOthersUpToTheCap) {
    struct Case {
        const char* blocker;  // tag of a collider in the middle of the mesh, or none
        float meshSize;       // m
        int made;
    };
    // On a small mesh the first pedestrian keeps every later one away.
    for (const Case c : {Case{nullptr, 400, 3}, Case{nullptr, 8, 1}, Case{"Human", 8, 0}, Case{"Vehicle", 8, 0},
                         Case{"Untagged", 8, 1}}) {
        SCOPED_TRACE(std::string(c.blocker ? c.blocker : "nothing") + " " + std::to_string(c.meshSize));
        PopulationWorld w;
        w.navigationGround(Vec3(0), c.meshSize);
        if (c.blocker) w.tagged(c.blocker, {0, 1, 0});
        w.manager->humansPrefabs = {pedestrianTemplate()};
        w.manager->maxHumans = 3;
        w.spawner->createHumans = true;
        w.spawner->InstantiateTime = 0.1f;
        w.spawner->createVehicles = false;
        w.gw.run(3);
        EXPECT_EQ(w.manager->currentHumans, c.made);
        int figures = 0;
        for (const GameObject* o : w.gw.scene().rootObjects())
            if (o->name() == "Pedestrian1") {
                ++figures;
                const Vec3 p = o->transform().position();
                EXPECT_LE(std::max(std::abs(p.x), std::abs(p.z)), c.meshSize / 2 + 0.5f);
            }
        EXPECT_EQ(figures, c.made);
        // Each attempt resets the timer, made or not.
        EXPECT_GT(w.spawner->humanTimer(), 0.0f);
    }
}

// Eight spawned pedestrians run over and removed lower the count by eight, and the
// spawner makes new ones in their place.
TEST(Crowd, RunOverPedestriansAreReplaced) {
    PopulationWorld w;
    w.navigationGround(Vec3(0), 400);
    w.manager->humansPrefabs = {pedestrianTemplate()};
    w.spawner->createHumans = true;
    w.spawner->InstantiateTime = 0.05f;
    w.spawner->createVehicles = false;
    w.gw.run(4);
    ASSERT_EQ(w.manager->currentHumans, 8);
    // Clear of the others: the spawner waits until the knocked-down ones are gone.
    w.spawner->createHumans = false;
    GameObject& car = w.gw.create("Car");
    car.setTag("Vehicle");
    car.transform().setPosition({900, 1, 900});
    Collision hit;
    hit.collider = &car.addComponent<BoxCollider>();
    hit.gameObject = &car;
    hit.rigidbody = &car.addComponent<RigidBody>();
    hit.rigidbody->setVelocity({0, 0, 20});
    for (AICharacterControl* p : w.gw.scene().findObjectsOfType<AICharacterControl>()) p->onCollisionEnter(hit);
    w.gw.run(AICharacterControl::kRemovalDelay + 0.5);
    EXPECT_EQ(w.manager->currentHumans, 0);
    EXPECT_TRUE(w.gw.scene().findObjectsOfType<AICharacterControl>().empty());
    w.spawner->createHumans = true;
    w.gw.run(4);
    EXPECT_EQ(w.manager->currentHumans, 8);
}

// The templates: culling beyond the spawner's reach, the ragdoll's root, the death cry.
TEST(Crowd, ThePedestrianTemplatesCarryTheirGameComponents) {
    PopulationWorld w;
    for (int i = 0; i < 4; ++i) {
        GameObject& f = PedestrianTemplates::build(w.gw.scene(), i);
        SCOPED_TRACE(f.name());
        EXPECT_EQ(f.name(), "Pedestrian" + std::to_string(i + 1));
        EXPECT_EQ(f.tag(), "Human");
        const auto* culling = f.getComponent<game::DestroyGameObject>();
        ASSERT_NE(culling, nullptr);
        EXPECT_EQ(culling->myRoot.get(), &f);
        EXPECT_NE(culling->myBody.get(), nullptr);
        EXPECT_TRUE(culling->human);
        EXPECT_FALSE(culling->vehicle);
        EXPECT_GT(culling->clearDistance, game::CreateAI::kScatterRadius);
        const auto* control = f.getComponent<AICharacterControl>();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->playerRoot.get(), f.transform().find("Hips"));
        EXPECT_EQ(control->deathSoundClips.size(), 1u);
        for (const RigidBody* b : f.transform().find("Hips")->gameObject().getComponentsInChildren<RigidBody>(true))
            EXPECT_TRUE(b->isKinematic());
    }
}

}  // namespace
