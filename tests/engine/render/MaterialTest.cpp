/*
 * Checks named material colours and how renderers share materials. Assigning shared materials
 * leaves the renderer pointing at the given objects; asking for its own materials replaces them
 * with copies for that renderer, which can then be recoloured without affecting others.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/fixtures/TestWorld.h"

using namespace engine;

namespace {

TEST(MaterialTest, NamedColoursAndTheMainColour) {
    Material m("Body");
    EXPECT_EQ(m.color(), Vec4(1)) << "white by default";
    m.setColor("_BaseColor", {1, 0, 0, 1});
    EXPECT_EQ(m.getColor("_Color"), Vec4(1, 0, 0, 1)) << "the other name of the main colour";
    EXPECT_FALSE(m.hasColor("_Tint"));
    // Reading a colour that was never set gives zeros, so hasColor is what tells it from a stored
    // black.
    EXPECT_EQ(m.getColor("_Tint"), Vec4(0));
    // Components that are not finite are stored as 0 and the others are kept.
    m.setColor("_Tint", {std::nanf(""), 0.5f, INFINITY, 1});
    EXPECT_EQ(m.getColor("_Tint"), Vec4(0, 0.5f, 0, 1));
}

// Two cars from one template share their materials until one is coloured.
TEST(MaterialTest, RendererInstancesChangeOnlyThatRenderer) {
    testing_support::TestWorld tw;
    auto body = Material::create("CarBody", Shader::Lit, {1, 1, 1, 1});
    auto glass = Material::create("Glass", Shader::Transparent, {0.2f, 0.2f, 0.3f, 0.5f});
    auto& a = tw.create("A").addComponent<MeshRenderer>();
    auto& b = tw.create("B").addComponent<MeshRenderer>();
    a.setSharedMaterials({body, glass, nullptr});
    b.setSharedMaterials({body, glass, nullptr});

    // This call makes the instances; an empty slot stays null so that the indices still match the
    // shared list.
    const auto& mine = a.materials();
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_NE(mine[0], body);
    EXPECT_EQ(mine[0]->name(), "CarBody (Instance)");
    EXPECT_EQ(mine[2], nullptr);
    EXPECT_EQ(&a.materials(), &mine) << "the same instances on later calls";
    EXPECT_EQ(a.materials()[0], mine[0]);
    // The instance keeps the template's name as a prefix, so a search by name still finds it.
    for (const auto& m : a.materials())
        if (m && m->name().find("Body") != std::string::npos) m->setColor("_BaseColor", {1, 0, 0, 1});

    EXPECT_EQ(a.material()->color(), Vec4(1, 0, 0, 1));
    EXPECT_EQ(a.materials()[1]->color(), glass->color()) << "the other material keeps its colour";
    EXPECT_EQ(body->color(), Vec4(1)) << "the shared material is untouched";
    EXPECT_EQ(b.sharedMaterial(), body);
    // Reading sharedMaterial just before made no instance.
    EXPECT_FALSE(b.hasInstances());
    EXPECT_EQ(tw.create("C").addComponent<MeshRenderer>().material(), nullptr);
}

}  // namespace
