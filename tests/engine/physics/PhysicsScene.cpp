/*
 * Builds the ground, boxes and cars that physics tests place in a PhysicsScene. Each builder
 * creates an object through create(), poses it, adds its collider and, for moving things, a
 * RigidBody, then hands back a reference or pointers into the scene. No builder runs a step, so a
 * caller can adjust the result before the simulation sees any time pass.
 */
#include "tests/engine/physics/PhysicsScene.h"

using namespace engine;

namespace physics_test {

GameObject& PhysicsScene::groundBox(float top, float size) {
    GameObject& g = create("Ground");
    // The box is 1 thick and centred on its object, so the centre goes half a unit below the
    // surface: top = 0 puts it at -0.5, filling y from -1 to 0.
    g.transform().setPosition({0, top - 0.5f, 0});
    g.addComponent<BoxCollider>().setSize({size, 1, size});
    return g;
}

GameObject& PhysicsScene::groundMesh(int cells, float extent, float top) {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    const float step = extent / float(cells);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            vertices.push_back({-extent / 2 + x * step, 0, -extent / 2 + z * step});
    // A row has one vertex more than it has cells, so i + row is the vertex one step further along
    // z.
    const uint32_t row = uint32_t(cells + 1);
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            const uint32_t i = uint32_t(z) * row + uint32_t(x);
            // Both triangles wind so that their right-hand normal points up. With 10 cells, row is
            // 11 and the first cell gives 0, 11, 1 and 1, 11, 12, sharing the diagonal 11 to 1.
            indices.insert(indices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
        }
    }
    GameObject& g = create("GroundMesh");
    g.transform().setPosition({0, top, 0});
    g.addComponent<MeshCollider>().setMesh(CollisionMesh::create(std::move(vertices), std::move(indices)));
    return g;
}

GameObject& PhysicsScene::staticBox(const Vec3& position, const Vec3& size) {
    GameObject& g = create("StaticBox");
    g.transform().setPosition(position);
    g.addComponent<BoxCollider>().setSize(size);
    return g;
}

RigidBody& PhysicsScene::dynamicBox(const Vec3& position, const Vec3& size, float mass) {
    GameObject& g = create("Box");
    g.transform().setPosition(position);
    g.addComponent<BoxCollider>().setSize(size);
    RigidBody& b = g.addComponent<RigidBody>();
    b.setMass(mass);
    return b;
}

Car PhysicsScene::car(const Vec3& position, const CarDesign& design) {
    Car c;
    c.root = &create("Car");
    c.root->transform().setPosition(position);
    c.root->addComponent<BoxCollider>().setSize(design.bodySize);
    c.body = &c.root->addComponent<RigidBody>();
    c.body->setMass(design.mass);
    c.body->setCenterOfMass(design.centerOfMass);
    c.body->setDrag(design.drag);
    const char* names[4] = {"FrontRightWheelCollider", "FrontLeftWheelCollider", "BackRightWheelCollider",
                            "BackLeftWheelCollider"};
    // These arrays run parallel to names, which fixes the order of Car::wheels. The default track
    // of 1.6 and wheelbase of 2.6 put wheel 0 at x = 0.8, z = 1.3.
    const float x[4] = {design.track / 2, -design.track / 2, design.track / 2, -design.track / 2};
    const float z[4] = {design.wheelbase / 2, design.wheelbase / 2, -design.wheelbase / 2, -design.wheelbase / 2};
    for (int i = 0; i < 4; ++i) {
        GameObject& w = create(names[i], &c.root->transform());
        w.transform().setLocalPosition({x[i], design.wheelHeight, z[i]});
        WheelCollider& wc = w.addComponent<WheelCollider>();
        wc.setRadius(design.radius);
        wc.setSuspensionDistance(design.travel);
        wc.setMass(design.wheelMass);
        wc.setSuspensionSpring(design.spring);
        wc.setForwardFriction(design.forward);
        wc.setSidewaysFriction(design.sideways);
        c.wheels[size_t(i)] = &wc;
    }
    return c;
}

}  // namespace physics_test
