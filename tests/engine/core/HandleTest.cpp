#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/fixtures/TestWorld.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

struct Marker : Component {};

TEST(HandleTest, HandlesToDestroyedObjectsReadMissingEvenWhenTheSlotIsReused) {
    TestWorld tw;
    GameObject& a = tw.create("a");
    Marker& m = a.addComponent<Marker>();
    Ref<GameObject> objectRef(a);
    Ref<Transform> transformRef(a.transform());
    Ref<Marker> componentRef(m);
    const HandleId oldId = a.id();
    tw.scene().destroyImmediate(a);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(transformRef);
    EXPECT_FALSE(componentRef);
    // The next object takes the freed slot under a new generation.
    GameObject& b = tw.create("b");
    b.addComponent<Marker>();
    EXPECT_EQ(b.id().index, oldId.index);
    EXPECT_NE(b.id().generation, oldId.generation);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_EQ(objectRef.get(), nullptr);
}

// Code that keeps what its own handles resolved to relies on the release count: it goes up
// by the time any handle reads missing that read its target before, and stays put while
// objects and components are only made, moved or handed out slots again.
TEST(HandleTest, TheReleaseCountGoesUpWhenAndOnlyWhenTargetsGo) {
    TestWorld tw;
    GameObject& keep = tw.create("keep");
    Marker* parts[3] = {&tw.create("a").addComponent<Marker>(), &tw.create("b").addComponent<Marker>(),
                        &keep.addComponent<Marker>()};
    Ref<Marker> refs[3] = {*parts[0], *parts[1], *parts[2]};
    struct Case {
        const char* what;
        std::function<void()> act;
        bool released;
    };
    const Case cases[] = {
        {"objects and components made", [&] { tw.create("c", &keep.transform()).addComponent<Marker>(); }, false},
        {"an object moved and a frame run", [&] { keep.transform().setPosition({1, 2, 3}); tw.step(); }, false},
        {"a component's destruction asked for", [&] { tw.scene().destroy(*parts[2]); }, false},
        {"its frame ended", [&] { tw.step(); }, true},
        {"an object destroyed at once", [&] { tw.scene().destroyImmediate(parts[0]->gameObject()); }, true},
        {"its slot handed out again", [&] { tw.create("d").addComponent<Marker>(); }, false},
        {"the scene unloaded", [&] { tw.world().newScene("next"); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bool before[3];
        for (int i = 0; i < 3; ++i) before[i] = refs[i].get() != nullptr;
        const uint64_t count = handleReleases();
        k.act();
        EXPECT_EQ(handleReleases() != count, k.released);
        if (!k.released) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(refs[i].get() != nullptr, before[i]);
        }
    }
    for (const Ref<Marker>& r : refs) EXPECT_FALSE(r);
}

// Every scene numbers its slots from the start, so the first object of the next scene
// takes the same slot and generation as the first of the last one.
TEST(HandleTest, HandlesReadMissingOnceTheirSceneIsUnloaded) {
    TestWorld tw;
    World& world = tw.world();
    Ref<GameObject> objectRef;
    Ref<Transform> transformRef;
    Ref<Marker> componentRef;
    Required<Marker> required;
    world.registerScene("a", [&](Scene& scene) {
        GameObject& o = scene.createObject("in a");
        objectRef = o;
        transformRef = o.transform();
        componentRef = o.addComponent<Marker>();
        required = &*componentRef;
    });
    world.registerScene("b", [](Scene&) {});
    const std::function<void()> nextScenes[] = {
        [&] { ASSERT_TRUE(world.loadScene("b")); },
        [&] { world.newScene("c"); },
    };
    for (const auto& next : nextScenes) {
        ASSERT_TRUE(world.loadScene("a"));
        ASSERT_TRUE(objectRef && transformRef && componentRef && required);
        const HandleId oldId = objectRef.id();
        next();
        GameObject& fresh = world.scene().createObject("in the next scene");
        fresh.addComponent<Marker>();
        EXPECT_EQ(fresh.id(), oldId) << "the new scene reuses the slot";
        EXPECT_FALSE(objectRef);
        EXPECT_EQ(transformRef.get(), nullptr);
        EXPECT_EQ(componentRef.get(), nullptr);
        EXPECT_TRUE(objectRef.isSet());
        EXPECT_THROW(required.require(), MissingReference);
    }
}

// Each world has a scene of its own, alive together: handles into each read their own
// targets, however many scenes live, whichever die and are made later and however far
// their tables grow, and read missing once their scene is gone, also when a later scene
// hands out the same ids.
TEST(HandleTest, HandlesReadTheirOwnSceneAmongManyLiveOnes) {
    struct Handles {
        std::unique_ptr<TestWorld> world;
        GameObject* object = nullptr;
        Marker* marker = nullptr;
        Ref<GameObject> objectRef;
        Ref<Transform> transformRef;
        Ref<Marker> componentRef;
    };
    auto make = [](int extraObjects) {
        Handles h;
        h.world = std::make_unique<TestWorld>();
        h.object = &h.world->create("first");
        h.marker = &h.object->addComponent<Marker>();
        h.objectRef = *h.object;
        h.transformRef = h.object->transform();
        h.componentRef = *h.marker;
        // The scene's tables grow (and move) after the handles were taken, the object
        // table last.
        for (int i = 0; i < extraObjects; ++i) h.world->create().addComponent<Marker>();
        for (int i = 0; i < extraObjects; ++i) h.world->create();
        return h;
    };
    auto expectOwn = [](const Handles& h) {
        EXPECT_EQ(h.objectRef.get(), h.object);
        EXPECT_EQ(h.transformRef.get(), &h.object->transform());
        EXPECT_EQ(h.componentRef.get(), h.marker);
    };
    auto expectMissing = [](const Handles& h) {
        EXPECT_EQ(h.objectRef.get(), nullptr);
        EXPECT_EQ(h.transformRef.get(), nullptr);
        EXPECT_EQ(h.componentRef.get(), nullptr);
    };
    std::vector<Handles> all;
    for (int i = 0; i < 40; ++i) all.push_back(make(i % 4 * 20));
    for (const Handles& h : all) expectOwn(h);
    EXPECT_EQ(Ref<GameObject>().get(), nullptr);
    EXPECT_EQ(Ref<Marker>().get(), nullptr);

    std::vector<Handles> gone;
    for (size_t i = 0; i < all.size(); i += 2) {
        all[i].world.reset();
        gone.push_back(std::move(all[i]));
    }
    std::erase_if(all, [](const Handles& h) { return h.world == nullptr; });
    for (int i = 0; i < 50; ++i) all.push_back(make(i % 3));
    for (const Handles& h : all) expectOwn(h);
    for (const Handles& h : gone) {
        EXPECT_EQ(h.objectRef.id(), all.back().objectRef.id()) << "a later scene hands out the same id";
        expectMissing(h);
    }
    EXPECT_EQ(Ref<Transform>().get(), nullptr);
}

TEST(HandleTest, NullAndEquality) {
    TestWorld tw;
    Ref<GameObject> empty;
    EXPECT_FALSE(empty);
    EXPECT_FALSE(empty.isSet());
    GameObject& a = tw.create();
    Ref<GameObject> r1(a), r2(&a);
    EXPECT_TRUE(r1 == r2);
    EXPECT_TRUE(r1.isSet());
    EXPECT_NE(r1.id().asInteger(), 0u);
    Ref<Component> base = Ref<Marker>(a.addComponent<Marker>());
    EXPECT_TRUE(base);
}

TEST(HandleTest, DestroyImmediateInsideAHookIsSafe) {
    TestWorld tw;
    struct Killer : Component {
        Ref<GameObject> victim;
        void update() override {
            if (victim) scene().destroyImmediate(*victim);
        }
    };
    struct Counter : Component {
        int n = 0;
        void update() override { ++n; }
    };
    GameObject& k = tw.create("killer");
    GameObject& v = tw.create("victim");
    Counter& c = v.addComponent<Counter>();
    (void)c;
    k.addComponent<Killer>().victim = v;
    tw.step(3);
    EXPECT_EQ(tw.scene().objectCount(), 1u);
}

}  // namespace
