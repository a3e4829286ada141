/*
 * Turns a finished city layout into scene objects. One short-lived Builder creates the root and
 * its CityMap, then runs its steps in a fixed order that fills the map before the traffic graph
 * receives it. Most steps pour many small shapes into a few merged meshes, which staticMesh draws
 * and, where a collision shape is given, makes solid, while navSource hands triangles to the
 * navigation mesh. Things the game has to find or switch one by one, such as lamp posts, junctions
 * and parked vehicles, also get objects of their own, listed in the CityMap in layout order. The
 * root transform and the one lit material are set up first because the later steps share them.
 */
#include "content/city/CityBuilder.h"

#include <array>
#include <cmath>
#include <string>

#include "content/city/CityMap.h"
#include "content/city/EdgeWall.h"
#include "content/city/TrafficGraph.h"
#include "content/models/ContentLayers.h"
#include "content/models/MeshBuilder.h"
#include "content/models/ModelTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/physics/CollisionMesh.h"
#include "engine/physics/MeshCollider.h"
#include "engine/audio/AudioListener.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace content {

using engine::GameObject;
using engine::Mat4;
using engine::Scene;
using engine::Vec3;
using engine::Vec4;
namespace math = engine::math;

namespace {

constexpr float kGroundBottom = -1.0f;  // m: underside of every ground slab
constexpr float kBasinBottom = -3.0f;   // m: floor of the lake
constexpr float kMarkingLift = 0.012f;  // m: paint above the road, clear of depth fighting
constexpr float kEdgeWallHeight = 4.5f;     // m above the outer pavement: above any jump (the player's feet rise 3.9 m)
constexpr float kEdgeWallThickness = 0.8f;  // m
constexpr float kFieldWidth = 400;          // m of fields beyond the wall

// Flush ground is ground whose top lies at road level. It changes the colour of pavement alone, to
// a warmer tone, so that an area without a kerb still stands out from the street.
Vec4 surfaceColour(Surface s, bool flush) {
    switch (s) {
        case Surface::Street: return {0.22f, 0.22f, 0.24f, 1};
        case Surface::Pavement: return flush ? Vec4(0.69f, 0.64f, 0.56f, 1) : Vec4(0.58f, 0.57f, 0.55f, 1);
        case Surface::Grass: return {0.29f, 0.50f, 0.21f, 1};
        case Surface::Sand: return {0.86f, 0.78f, 0.56f, 1};
        case Surface::Water: return {0.16f, 0.38f, 0.55f, 1};
    }
    // Reached by a value outside the enum; plain white makes it easy to spot.
    return Vec4(1);
}

const char* surfaceObjectName(Surface s) {
    switch (s) {
        case Surface::Street: return "Streets";
        case Surface::Pavement: return "Pavements";
        case Surface::Grass: return "Grass";
        case Surface::Sand: return "Sand";
        case Surface::Water: return "Water";
    }
    return "Ground";
}

// Turns first and moves second, so a part given in a post's own space, such as an arm reaching
// along local +Z, swings round with the yaw before it lands at the position.
Mat4 placeAt(const Vec3& p, float yawDegrees = 0) {
    return glm::translate(Mat4(1), p) * glm::mat4_cast(math::euler(0, yawDegrees, 0));
}

// A static object that draws `mesh` and collides with the same triangles.
GameObject& staticMesh(Scene& scene, engine::Transform& parent, const std::string& name, const MeshBuilder& mesh,
                       std::shared_ptr<engine::Material> material, int layer, const MeshBuilder* collision) {
    // The collision shape is separate from the drawn one. The ground and the buildings pass the
    // same mesh twice, trees and lamp posts pass simple boxes, and the road paint passes null to
    // have no collider at all.
    GameObject& o = scene.createObject(name, &parent);
    o.setLayer(layer);
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.setMesh(mesh.build(name));
    r.setSharedMaterial(std::move(material));
    if (collision && !collision->empty()) {
        std::string error;
        // A shape that cannot be made into a collider is logged by name and the build carries on,
        // so the object is still drawn but nothing stops at it.
        auto shape = engine::CollisionMesh::create(collision->vertices(), collision->indices(), &error);
        if (shape) o.addComponent<engine::MeshCollider>().setMesh(std::move(shape));
        else engine::Log::error("city: no collider for " + name + ": " + error);
    }
    return o;
}

// The vertices go over as they are. The callers here build them in city coordinates on objects
// that they leave unmoved, so moving such an object later would part its shape from the layout's
// positions.
void navSource(GameObject& o, const MeshBuilder& shape, int area) {
    auto& src = o.addComponent<engine::NavMeshSource>();
    src.area = area;
    src.setTriangles(shape.vertices(), shape.indices());
}

// Made for one build and run once. Each step reads the layout and adds to the scene; the steps
// that create findable objects also take the map to fill.
class Builder {
public:
    Builder(Scene& scene, std::shared_ptr<const CityLayout> layout, bool night)
        : scene_(scene), layout_(std::move(layout)), c_(*layout_), night_(night) {}

    // The order matters. The layers, the root, the map and the material come before the steps that
    // use them, and the lamp posts and junctions are in the map before the traffic graph is built
    // from it.
    GameObject& run() {
        ContentLayers::define();
        GameObject& root = scene_.createObject("City");
        root_ = &root.transform();
        auto& map = root.addComponent<CityMap>();
        map.layout = layout_;
        // One material serves all the merged meshes, because their colours are handed to the mesh
        // builder shape by shape.
        lit_ = engine::Material::create("CityLit", engine::Shader::Lit);
        ground();
        edges();
        markings();
        buildings();
        trees();
        lampPosts(map);
        junctionObjects(map);
        TrafficGraph::build(scene_, *root_, c_, map);
        lightAndCameras();
        people();
        parked(map);
        return root;
    }

private:
    // Goes through all patches once per surface and merges those that match, giving one object per
    // surface that occurs in the layout. A surface without patches makes no object.
    void ground() {
        GameObject& groundRoot = scene_.createObject("Ground", root_);
        for (Surface s : {Surface::Street, Surface::Pavement, Surface::Grass, Surface::Sand, Surface::Water}) {
            MeshBuilder mesh, tops;
            for (const GroundPatch& p : c_.ground) {
                if (p.surface != s) continue;
                const float bottom = s == Surface::Water ? kBasinBottom : kGroundBottom;
                // Each patch is a solid slab, not a sheet. With a top at 0.12 and the bottom at
                // -1, h is 1.12 and the centre lies at -0.44, so the box spans exactly -1 to 0.12.
                const float h = p.top - bottom;
                const Vec4 colour = surfaceColour(s, p.top == 0);
                mesh.box(p.rect.centre(bottom + h * 0.5f), Vec3(p.rect.width(), h, p.rect.depth()), colour);
                const GroundRect& r = p.rect;
                // The navigation mesh gets this top face alone, so the sides and undersides of the
                // slabs do not enter it.
                tops.quad({r.minX, p.top, r.minZ}, {r.maxX, p.top, r.minZ}, {r.maxX, p.top, r.maxZ},
                          {r.minX, p.top, r.maxZ}, colour);
            }
            if (mesh.empty()) continue;
            const int layer = s == Surface::Water ? ContentLayers::kWater : ContentLayers::kGround;
            GameObject& o = staticMesh(scene_, groundRoot.transform(), surfaceObjectName(s), mesh, lit_, layer, &mesh);
            o.setTag(surfaceTag(s));
            // Water and any other surface that isWalkable refuses gets no source, so the
            // navigation mesh finds no floor there.
            if (isWalkable(s)) navSource(o, tops, engine::kNavAreaWalkable);
        }
    }

    // Round the outer pavement a wall that nothing drives, walks or jumps over, and beyond it
    // fields, so that the city never ends in a drop.
    void edges() {
        const GroundRect& b = c_.bounds;
        EdgeWallStyle wall;
        wall.height = kEdgeWallHeight;
        wall.thickness = kEdgeWallThickness;
        wall.base = c_.kerbHeight;
        // Carries the wall down to the underside of the ground slabs: with a kerb of 0.12 m the
        // sink is 1.12 m, which leaves no gap under it.
        wall.sink = c_.kerbHeight - kGroundBottom;
        wall.capHeight = 0.15f;
        wall.layer = ContentLayers::kBuildings;
        const float t = wall.thickness;
        // Outside the walkable ground, so the navigation mesh needs no part of it.
        EdgeWall::build(scene_, *root_, "CityWall", b.minX - t, b.minZ - t, b.maxX + t, b.maxZ + t, wall, lit_);

        EdgeWallStyle field;
        // The fields are the same ring shape as the wall, with no height and a thickness of 400 m.
        field.height = 0;
        field.thickness = kFieldWidth;
        field.sink = -kGroundBottom;
        field.colour = surfaceColour(Surface::Grass, false);
        field.tag = surfaceTag(Surface::Grass);
        field.layer = ContentLayers::kGround;
        // Grows the outer rectangle by the wall's thickness as well, 400.8 m in all, so that the
        // inner edge of the fields meets the outer face of the wall.
        const float f = t + kFieldWidth;
        EdgeWall::build(scene_, *root_, "Fields", b.minX - f, b.minZ - f, b.maxX + f, b.maxZ + f, field, lit_);
    }

    // Lane lines, centre lines and stop lines: paint on the road, drawn with the ground.
    void markings() {
        MeshBuilder paint;
        const Vec4 white(0.92f, 0.92f, 0.88f, 1), yellow(0.95f, 0.78f, 0.2f, 1);
        // A flat strip centred on the line from a to b. The side vector is the direction turned by
        // a quarter in the ground plane: for a line along +Z it points along +X. The two points
        // must differ, since a zero length cannot be normalised.
        auto stripe = [&](const Vec3& a, const Vec3& b, float width, const Vec4& colour) {
            const Vec3 d = glm::normalize(b - a);
            const Vec3 side = Vec3(d.z, 0, -d.x) * (width * 0.5f);
            const Vec3 lift(0, kMarkingLift, 0);
            paint.quad(a - side + lift, b - side + lift, b + side + lift, a + side + lift, colour);
        };
        // Dashes of 3 m with gaps of 6 m, starting 1.5 m in; a dash that would reach the end is
        // left out. A line of 20 m gets dashes at 1.5 to 4.5 and 10.5 to 13.5, while the one
        // starting at 19.5 is dropped.
        auto dashed = [&](const Vec3& a, const Vec3& b, const Vec4& colour) {
            const float len = glm::length(b - a);
            const Vec3 d = (b - a) / len;
            for (float t = 1.5f; t + 3 < len; t += 9) stripe(a + d * t, a + d * (t + 3), 0.15f, colour);
        };
        for (const Road& road : c_.roads) {
            // Lines between neighbouring lanes of one direction, and the centre line.
            for (size_t i = 0; i < road.lanes.size(); ++i)
                for (size_t k = i + 1; k < road.lanes.size(); ++k) {
                    const Lane& a = c_.lanes[size_t(road.lanes[i])];
                    const Lane& b = c_.lanes[size_t(road.lanes[k])];
                    const bool sameWay = glm::dot(a.direction, b.direction) > 0;
                    // The distance between the two lanes measured straight across. The part of the
                    // offset that runs along the lane is removed first, so starts that are
                    // staggered lengthwise do not count: an offset of (3.5, 0, 2) between lanes
                    // along +Z gives 3.5. This relies on a unit direction.
                    const float gap = glm::length((a.start - b.start) - a.direction * glm::dot(a.start - b.start, a.direction));
                    // A gap of one lane width means direct neighbours. Lanes two widths apart have
                    // another between them and get no line of their own, which keeps each line
                    // from being painted twice.
                    if (sameWay && std::abs(gap - a.width) < 0.01f) {
                        dashed((a.start + b.start) * 0.5f, (a.end + b.end) * 0.5f, white);
                    } else if (!sameWay && a.index == 0 && b.index == 0) {
                        // Of the opposing lanes, just the pair with index 0 on both sides draws
                        // the centre line, so a road gets it once however many lanes it has.
                        const Vec3 side = Vec3(a.direction.z, 0, -a.direction.x) * 0.12f;
                        // Lanes in opposite directions start at opposite ends, so the start of one
                        // is paired with the end of the other. Pairing start with start would give
                        // midpoints in the middle of the road's length.
                        const Vec3 mid = (a.start + b.end) * 0.5f, midEnd = (a.end + b.start) * 0.5f;
                        // Two lines of 0.1 m, each centred 0.12 m from the middle, leave 0.14 m of
                        // road showing between them.
                        stripe(mid - side, midEnd - side, 0.1f, yellow);
                        stripe(mid + side, midEnd + side, 0.1f, yellow);
                    }
                }
        }
        for (const Junction& j : c_.junctions)
            for (const JunctionWay& w : j.ways)
                for (int li : w.entryLanes) {
                    const Lane& l = c_.lanes[size_t(li)];
                    const Vec3 side(l.direction.z, 0, -l.direction.x);
                    // The line lies across the lane, so its 0.4 m of width runs along the traffic:
                    // it covers the stretch from 0.7 to 0.3 m before the lane's end.
                    const Vec3 at = l.end - l.direction * 0.5f;
                    stripe(at - side * (l.width * 0.5f), at + side * (l.width * 0.5f), 0.4f, white);
                }
        if (!paint.empty()) {
            // Without a collider the paint adds no step to the road; wheels and feet meet the
            // street slab beneath it.
            GameObject& o = staticMesh(scene_, *root_, "RoadMarkings", paint, lit_, ContentLayers::kGround, nullptr);
            o.setTag("street");
        }
    }

    void buildings() {
        GameObject& group = scene_.createObject("Buildings", root_);
        group.setLayer(ContentLayers::kBuildings);
        // Four quarters, so that a camera looking over one does not draw all of them.
        std::array<MeshBuilder, 4> quarter;
        for (const Building& b : c_.buildings) {
            // Bit 0 is the side in X and bit 1 the side in Z. A building at x -30, z 40 gets 2 and
            // ends up in the object "Buildings3". The base point alone decides, so a building
            // across an axis stays whole.
            const int q = (b.base.x >= 0 ? 1 : 0) + (b.base.z >= 0 ? 2 : 0);
            const Vec4 wall(b.colour, 1), roof(b.colour * 0.62f, 1);
            quarter[size_t(q)].box(glm::translate(Mat4(1), b.base + Vec3(0, b.size.y * 0.5f, 0)), b.size, wall, roof);
            // A darker band of shop fronts at street level, a little proud of the wall.
            const Vec3 band(b.size.x + 0.1f, 2.6f, b.size.z + 0.1f);
            // The band is 2.6 m high around 1.8 m, so it runs from 0.5 to 3.1 m above the base.
            // The extra 0.1 m sets it 0.05 m in front of each wall, which keeps the two faces from
            // flickering against each other.
            quarter[size_t(q)].box(glm::translate(Mat4(1), b.base + Vec3(0, 1.8f, 0)), band,
                                   Vec4(b.colour * 0.45f, 1), Vec4(b.colour * 0.45f, 1));
        }
        for (size_t q = 0; q < quarter.size(); ++q) {
            if (quarter[q].empty()) continue;
            GameObject& o = staticMesh(scene_, group.transform(), "Buildings" + std::to_string(q + 1), quarter[q], lit_,
                                       ContentLayers::kBuildings, &quarter[q]);
            // The full shapes are marked as not walkable, so that neither the footprint nor a flat
            // roof becomes ground for agents.
            navSource(o, quarter[q], engine::kNavAreaNotWalkable);
        }
    }

    void trees() {
        if (c_.trees.empty()) return;
        MeshBuilder mesh, trunks;
        const Vec4 bark(0.38f, 0.27f, 0.17f, 1);
        for (const Tree& t : c_.trees) {
            const float trunk = t.height * 0.45f;
            mesh.cylinder(glm::translate(Mat4(1), t.base + Vec3(0, trunk * 0.5f, 0)), 0.18f, trunk, 6, bark);
            // The crown's centre sits one radius below the full height, so its top is the tree's
            // height. A tree of 10 m has a trunk up to 4.5 m and a crown from 3.4 to 10 m, and the
            // overlap hides the trunk's end.
            const float crown = t.height * 0.33f;
            // Varies the green between 0.8 and 1 by position instead of by a random number, so a
            // tree looks the same in every build. At x 10, z 20 the sum is 5.9, its fraction 0.9
            // and the shade 0.98.
            const float shade = 0.8f + 0.2f * std::fmod(std::abs(t.base.x * 0.37f + t.base.z * 0.11f), 1.0f);
            mesh.sphere(glm::translate(Mat4(1), t.base + Vec3(0, t.height - crown, 0)), crown, 7, 4,
                        Vec4(0.16f * shade, 0.42f * shade, 0.14f * shade, 1));
            // A box as wide as the trunk's diameter stands in for the tree in collisions and
            // navigation. The crown is left out and blocks nothing.
            trunks.box(t.base + Vec3(0, trunk * 0.5f, 0), Vec3(0.36f, trunk, 0.36f), bark);
        }
        GameObject& o = staticMesh(scene_, *root_, "Trees", mesh, lit_, ContentLayers::kProps, &trunks);
        navSource(o, trunks, engine::kNavAreaNotWalkable);
    }

    // Poles, arms, lamp heads and signal housings are merged into one mesh, while each post also
    // gets an empty object of its own as a place to hang the switchable lights and as its entry in
    // the map.
    void lampPosts(CityMap& map) {
        GameObject& group = scene_.createObject("LampPosts", root_);
        group.setLayer(ContentLayers::kProps);
        MeshBuilder mesh, poles;
        const Vec4 metal(0.25f, 0.27f, 0.28f, 1), glow(1.0f, 0.93f, 0.7f, 1), housing(0.12f, 0.12f, 0.1f, 1);
        auto lampMaterial = [](const char* name, const Vec4& colour) {
            auto m = engine::Material::create(name, engine::Shader::Unlit, colour);
            m->setColor("_EmissionColor", colour);
            return m;
        };
        const auto red = lampMaterial("LampRed", {1, 0.1f, 0.05f, 1});
        const auto yellow = lampMaterial("LampYellow", {1, 0.8f, 0.1f, 1});
        const auto green = lampMaterial("LampGreen", {0.1f, 1, 0.3f, 1});
        const auto bulb = engine::Mesh::sphere(0.13f, 10, 6);
        for (const LampPost& lp : c_.lampPosts) {
            const Mat4 at = placeAt(lp.position, lp.yaw);
            mesh.box(at * glm::translate(Mat4(1), Vec3(0, 3, 0)), Vec3(0.16f, 6, 0.16f), metal);
            mesh.box(at * glm::translate(Mat4(1), Vec3(0, 5.9f, 0.9f)), Vec3(0.1f, 0.1f, 1.8f), metal);
            mesh.box(at * glm::translate(Mat4(1), Vec3(0, 5.8f, 1.7f)), Vec3(0.35f, 0.12f, 0.5f), glow);
            // The collision shape is the upright pole by itself, a little thicker than the drawn
            // one; the arm and the lamp head overhead are not solid.
            poles.box(at * glm::translate(Mat4(1), Vec3(0, 3, 0)), Vec3(0.2f, 6, 0.2f), metal);

            GameObject& post = scene_.createObject("LampPost", &group.transform());
            post.setLayer(ContentLayers::kProps);
            post.transform().setPositionAndRotation(lp.position, math::euler(0, lp.yaw, 0));
            // Added before the check below, so that posts without signals are listed too and an
            // index into this list matches the layout's lamp posts.
            map.lampPosts.emplace_back(post);
            // A negative way marks a plain street lamp, which needs no signal housing and no
            // coloured lights.
            if (lp.way < 0) continue;
            mesh.box(at * glm::translate(Mat4(1), Vec3(0, 3.1f, 0.17f)), Vec3(0.34f, 1.0f, 0.2f), housing);
            const std::pair<const char*, std::shared_ptr<engine::Material>> lamps[] = {
                {"RedLight", red}, {"YellowLight", yellow}, {"GreenLight", green}};
            for (int i = 0; i < 3; ++i) {
                GameObject& lamp = scene_.createObject(lamps[i].first, &post.transform());
                lamp.setLayer(ContentLayers::kProps);
                // The lights sit at 3.43, 3.12 and 2.81 m, red on top, within the housing that
                // spans 2.6 to 3.6 m. The housing's front is at 0.27 m, so bulbs of radius 0.13 at
                // 0.24 stand 0.1 m out of it.
                lamp.transform().setLocalPosition(Vec3(0, 3.43f - 0.31f * float(i), 0.24f));
                auto& r = lamp.addComponent<engine::MeshRenderer>();
                r.setMesh(bulb);
                r.setSharedMaterial(lamps[i].second);
                // Green until a junction's light cycle says otherwise.
                lamp.setActive(i == 2);
            }
        }
        GameObject& o = staticMesh(scene_, group.transform(), "LampPostMeshes", mesh, lit_, ContentLayers::kProps, &poles);
        navSource(o, poles, engine::kNavAreaNotWalkable);
    }

    // Empty objects that mark the junction centres, pushed in layout order so that their indices
    // agree with the layout's junctions.
    void junctionObjects(CityMap& map) {
        GameObject& group = scene_.createObject("Junctions", root_);
        for (const Junction& j : c_.junctions) {
            GameObject& o = scene_.createObject("Junction " + std::to_string(j.column) + "-" + std::to_string(j.row),
                                                &group.transform());
            o.transform().setPosition(j.centre);
            map.junctions.emplace_back(o);
        }
    }

    // The sun and the cameras are created without a parent, so they stay outside the "City" root
    // and are not moved or removed with it.
    void lightAndCameras() {
        GameObject& sun = scene_.createObject("Sun");
        sun.transform().setRotation(math::euler(52, -35, 0));
        auto& light = sun.addComponent<engine::Light>();
        light.setType(engine::LightType::Directional);
        light.setIntensity(1.05f);
        // Night replaces the colour and the intensity set for the day and is the one case that
        // sets the ambient; by day the light keeps its own default.
        if (night_) {
            light.setColor(Vec3(0.7f, 0.78f, 1.0f));
            light.setIntensity(0.12f);
            light.setAmbient(0.22f);
        }

        // High above the middle of the city, looking down over all of it.
        GameObject& overview = scene_.createObject("Main Camera");
        overview.setTag("MainCamera");
        const Vec3 eye(0, 820, -640);
        // The target lies 620 m ahead and 820 m below, about 1028 m away and some 53 degrees down,
        // well within the far clip of 2500 m.
        overview.transform().setPositionAndRotation(eye, math::lookRotation(Vec3(0, 0, -20) - eye));
        auto& cam = overview.addComponent<engine::Camera>();
        cam.setFieldOfView(60);
        cam.setNearClip(1);
        cam.setFarClip(2500);
        // The game's sound is heard where the main camera is.
        overview.addComponent<engine::AudioListener>();

        // At eye height beside the start, looking over the player at the parked pair.
        GameObject& street = scene_.createObject("Street Camera");
        const Vec3 at = c_.playerStart;
        // The offsets are along the world's axes and ignore the player's yaw, so a start that
        // faces another way would need other numbers to keep the same picture.
        const Vec3 streetEye = at + Vec3(1.0f, 1.7f, -5.0f);
        street.transform().setPositionAndRotation(streetEye, math::lookRotation(at + Vec3(-0.3f, 1.0f, 4.5f) - streetEye));
        auto& streetCam = street.addComponent<engine::Camera>();
        streetCam.setFieldOfView(60);
        streetCam.setNearClip(0.1f);
        streetCam.setFarClip(1200);
        streetCam.setDepth(1);
        streetCam.setEnabled(false);

        // The view from above, kept for looking at the whole city (the game moves the main
        // camera to the player): `citydrive --camera "Overview Camera"`.
        GameObject& above = scene_.createObject("Overview Camera");
        above.transform().setPositionAndRotation(eye, math::lookRotation(Vec3(0, 0, -20) - eye));
        auto& aboveCam = above.addComponent<engine::Camera>();
        aboveCam.setFieldOfView(60);
        aboveCam.setNearClip(1);
        aboveCam.setFarClip(2500);
        aboveCam.setDepth(1);
        aboveCam.setEnabled(false);

        junctionCamera();
    }

    // On the road into the junction with lights nearest the start, a little above eye
    // height on the right of the arriving traffic and far enough back to see the cars that
    // wait at its light, looking at the junction and its lamp posts:
    // `citydrive --camera "Junction Camera"`. A city without lights has none.
    void junctionCamera() {
        const Junction* nearest = nullptr;
        for (const Junction& j : c_.junctions)
            if (j.control == JunctionControl::Lights &&
                (nearest == nullptr ||
                 glm::length(j.centre - c_.playerStart) < glm::length(nearest->centre - c_.playerStart)))
                nearest = &j;
        if (nearest == nullptr) return;
        // Takes the first way as the approach to stand on, so a junction with lights must have at
        // least one.
        const JunctionWay& way = nearest->ways.front();
        const Vec3 right(-way.direction.z, 0, way.direction.x);  // of traffic heading into the junction
        // Three tenths of the road's width from its middle, which is 2.1 m on a road of 7 m and so
        // still over the carriageway.
        const float across = c_.roads[size_t(way.road)].width * 0.3f;
        const Vec3 eye = nearest->centre + way.direction * 38.0f + right * across + Vec3(0, 5, 0);
        GameObject& o = scene_.createObject("Junction Camera");
        o.transform().setPositionAndRotation(eye, math::lookRotation(nearest->centre + Vec3(0, 1.5f, 0) - eye));
        auto& cam = o.addComponent<engine::Camera>();
        cam.setFieldOfView(60);
        cam.setNearClip(0.1f);
        cam.setFarClip(1200);
        cam.setDepth(1);
        cam.setEnabled(false);
    }

    // Places either a full instance or a bare model in the same way, so callers need not know
    // which of the two they got.
    GameObject& make(const std::string& templateName, const Vec3& position, float yaw) {
        const engine::TemplateRef tpl = scene_.world().templates().find(templateName);
        if (tpl) return scene_.instantiate(*tpl, position, math::euler(0, yaw, 0));
        // Without the game's templates (tools, tests), the bare model.
        GameObject& o = ModelTemplates::buildBare(scene_, templateName);
        o.transform().setPositionAndRotation(position, math::euler(0, yaw, 0));
        return o;
    }

    void people() {
        make(ModelTemplates::kPlayer, c_.playerStart, c_.playerYaw);
        // Stands 1.5 m to the side and 0.9 m ahead along the world's axes, turned 20 degrees
        // further than the player, so the two do not overlap at the start.
        make(ModelTemplates::kCompanion, c_.playerStart + Vec3(-1.5f, 0, 0.9f), c_.playerYaw + 20);
    }

    void parked(CityMap& map) {
        GameObject& group = scene_.createObject("ParkedVehicles", root_);
        for (const ParkedVehicle& v : c_.parked) {
            // The body shape is read for cars alone; a bike has a single template.
            const std::string name = v.kind == ParkedKind::Bike ? ModelTemplates::kMotorbike
                                                               : ModelTemplates::carTemplateName(CarBody(v.bodyShape));
            GameObject& o = make(name, v.position, v.yaw);
            // Neither the group nor the root is moved here, so a vehicle placed in world
            // coordinates keeps its place when it becomes a child.
            o.transform().setParent(&group.transform());
            ModelTemplates::setBodyColour(o, Vec4(v.colour, 1));
            map.parked.emplace_back(o);
        }
    }

    Scene& scene_;
    // Must stay declared before the reference below: members are initialised in this order, and
    // the reference is taken from this pointer, which also keeps the layout alive during the
    // build.
    std::shared_ptr<const CityLayout> layout_;
    const CityLayout& c_;
    bool night_;
    engine::Transform* root_ = nullptr;
    std::shared_ptr<engine::Material> lit_;
};

}  // namespace

GameObject& CityBuilder::build(Scene& scene, std::shared_ptr<const CityLayout> layout, bool night) {
    // The layout is moved out of this function's own copy, so the callback can run just once; a
    // second run would find an empty pointer.
    return scene.build([&]() -> GameObject& { return Builder(scene, std::move(layout), night).run(); });
}

}  // namespace content
