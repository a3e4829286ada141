/*
 * Moves agents over a navigation mesh: it plans paths, steers along them and writes the resulting
 * positions back to the agents' objects. animate() is the per-frame route: obstacles go into the
 * mesh or the crowd, missing or stale paths are requested from one shared planner, finished ones
 * become corridors, the crowd takes a step and the result is read back. Records in Impl are found
 * through slot_, and a crowd index of -1 marks an agent or obstacle with no place in the crowd.
 * Crowd, planner and query are tied to one Detour mesh, so bindMesh() remakes them together and
 * agents must be placed again afterwards.
 */
#include "engine/navigation/NavigationSystem.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourPathCorridor.h>
#include <DetourPathQueue.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/navigation/CorridorMove.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshImpl.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/navigation/NavMeshSource.h"

namespace engine {

namespace {

// Corners looked ahead when steering; past the last one the remaining distance is taken
// as the straight line to the destination.
constexpr int kCorners = 4;
// Slack above a path's length when its corridor is sized: the corridor may grow by the
// polygons an agent is pushed over before it merges them away.
constexpr int kCorridorSlack = 64;
// Compared with the distance left after the stopping distance is taken off; below it steer() asks
// for no velocity at all.
constexpr float kArriveEpsilon = 1e-3f;  // m
// m: a move by someone else up to this (or the agent's radius, if larger) keeps the path.
constexpr float kSmallMove = 0.1f;

Vec3 toVec(const float* p) { return {p[0], p[1], p[2]}; }

// Detour allocates these objects through its own allocator, so they must go back through its free
// functions and not through delete.
struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

}  // namespace

// The records lie by value in vectors and change place when one is removed, so a pointer to a
// record must not be held across an add or a remove.
struct NavigationSystem::Impl {
    struct Agent {
        NavMeshAgent* agent = nullptr;
        // -1 until placeAgent() succeeds, and again after bindMesh(); animate() retries the
        // placement in each step while it is negative.
        int crowdIndex = -1;
        // Index into Impl::filters, and the same index in the crowd's own filters.
        int filter = 0;
        // The area mask that `filter` was chosen for; animate() compares it with the agent's to
        // notice a change.
        int mask = kNavAllAreas;
        bool hasDestination = false;
        // A path is still to be requested. It can be set while `request` is under way: the newer
        // destination then waits until the older request has finished.
        bool wantPath = false;
        dtPathQueueRef request = DT_PATHQ_INVALID;
        // Where the requested path begins. The corridor has to start here, as the agent may have
        // walked on by the time the plan is ready.
        float requestStart[3]{};
        // The long path to the destination, kept apart from the crowd agent's own corridor, which
        // only tracks the polygons around its position.
        std::unique_ptr<dtPathCorridor> corridor;
        // Pose version of the object after this system last wrote to it; a different value means
        // that someone else moved it.
        uint64_t seenPose = 0;
        // Parameters the crowd was last given, kept to send only changes and to put the agent back
        // when the crowd grows.
        dtCrowdAgentParams sent{};
        // m, how far above (below, when negative) its place on the mesh others last left
        // the object: a body standing on the ground, which the mesh lies a little above.
        float heightOffset = 0;
    };
    struct Obstacle {
        NavMeshObstacle* obstacle = nullptr;
        int crowdIndex = -1;        // avoidance stand-in of a non-carving obstacle
        // False forces a fresh cut at the present pose, whatever the thresholds say.
        bool carved = false;
        NavMeshCarve carve;         // as last cut
        Vec3 lastPosition{0};
        bool hasLastPosition = false;
    };

    std::vector<Agent> agents;
    std::vector<Obstacle> obstacles;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    // Survives a scene unload, so the crowd for the next scene starts at the size the last one
    // grew to.
    int crowdCapacity = 0;
    std::unique_ptr<dtPathQueue> pathQueue;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;  // corridor upkeep
    const dtNavMesh* boundNav = nullptr;                   // the mesh the crowd was made for
    // Version of the mesh when corridors were last checked; carving changes it without changing
    // the mesh pointer.
    uint64_t seenMeshVersion = 0;
    // The planner keeps a pointer to the filter of each request, so these need fixed addresses,
    // and an entry once handed out is not altered. Entry 0 accepts all areas.
    std::array<dtQueryFilter, DT_CROWD_MAX_QUERY_FILTER_TYPE> filters;
    std::array<int, DT_CROWD_MAX_QUERY_FILTER_TYPE> filterMasks{};
    int filterCount = 0;
    // Holds one planned path at a time while it is copied into a corridor; sized in bindMesh() to
    // the planner's longest result.
    std::vector<dtPolyRef> resultScratch;
    uint64_t nextCarveId = 1;

    static bool placeAgent(Impl& s, NavMesh& mesh, Agent& a, const Vec3& p, const NavigationSettings& settings);
    // Makes room in the crowd for twice as many members and puts every placed agent back
    // where it stands (obstacles rejoin at their next update). False when no crowd could
    // be made.
    static bool growCrowd(Impl& s, NavMesh& mesh, const NavigationSettings& settings);
    static void steer(Impl& s, Agent& a, float dt);
    // Someone else moved a placed agent's object by at most the agent's radius (a motor
    // turning the figure, physics settling it on the ground): the agent and its path
    // follow to `p` on the mesh, so the path is kept, and the object's height off the
    // mesh is kept while it is at most `heldHeight`. False for a longer move.
    static bool followSmallMove(Impl& s, Agent& a, const Vec3& p, float heldHeight);
};

// Brings the settings into usable ranges before a crowd is made from them. The radius test is
// written as !(x > 0) so that NaN fails it too.
NavigationSystem::NavigationSystem(NavigationSettings settings)
    : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
    if (!(settings_.maxAgentRadius > 0) || !std::isfinite(settings_.maxAgentRadius)) settings_.maxAgentRadius = 2;
    // With zero iterations the planner would not advance and requested paths would stay pending.
    settings_.pathIterationsPerFrame = std::max(1, settings_.pathIterationsPerFrame);
    // At least 1, because growCrowd() doubles the capacity and twice zero would still be zero.
    settings_.initialAgentCapacity = std::clamp(settings_.initialAgentCapacity, 1, 1 << 16);
    impl_->filterMasks[0] = kNavAllAreas;
    impl_->filters[0] = NavMesh::Impl::filterFor(kNavAllAreas);
    impl_->filterCount = 1;
}

// Agents may outlive the system; clearing their pointer keeps them from calling into it
// afterwards.
NavigationSystem::~NavigationSystem() {
    for (auto& a : impl_->agents) a.agent->system_ = nullptr;
}

namespace {

// Index of the shared filter for `mask`, adding one while there is room.
int filterIndex(NavigationSystem::Impl& s, int mask) {
    // Agents with equal masks share one entry, so the limit applies to different masks and not to
    // agents. Entries are not given back when their last agent leaves.
    for (int i = 0; i < s.filterCount; ++i)
        if (s.filterMasks[size_t(i)] == mask) return i;
    if (s.filterCount == DT_CROWD_MAX_QUERY_FILTER_TYPE) {
        Log::once("nav-filters", "Navigation: more than " + std::to_string(DT_CROWD_MAX_QUERY_FILTER_TYPE) +
                                     " different agent area masks; the others walk on all areas");
        // Entry 0 is the all-areas filter set up by the constructor.
        return 0;
    }
    const int i = s.filterCount++;
    s.filterMasks[size_t(i)] = mask;
    s.filters[size_t(i)] = NavMesh::Impl::filterFor(mask);
    // The crowd holds its own copies of the filters, so an existing crowd has to be given the new
    // one; a later crowd gets them all in bindMesh().
    if (s.crowd) *s.crowd->getEditableFilter(i) = s.filters[size_t(i)];
    return i;
}

// Radius of a circle that covers the obstacle's footprint at any turn. A box gives half its
// diagonal: 3 m by 4 m becomes 0.5 * sqrt(9 + 16) = 2.5 m. A cylinder takes the larger of the two
// horizontal scales.
float obstacleRadius(const NavMeshObstacle& o) {
    const Vec3 scale = glm::abs(o.transform().lossyScale());
    if (o.shape == NavMeshObstacle::Shape::Cylinder) return std::abs(o.radius) * std::max(scale.x, scale.z);
    const Vec3 s = glm::abs(o.size) * scale;
    return 0.5f * std::sqrt(s.x * s.x + s.z * s.z);
}

// Describes the obstacle's present shape in world space. `id` is passed through unchanged, so the
// carve keeps its identity from one cut to the next.
NavMeshCarve carveOf(const NavMeshObstacle& o, uint64_t id) {
    const Transform& t = o.transform();
    const Vec3 scale = glm::abs(t.lossyScale());
    NavMeshCarve c;
    c.id = id;
    c.center = t.transformPoint(o.center);
    if (o.shape == NavMeshObstacle::Shape::Cylinder) {
        c.shape = NavMeshCarve::Shape::Cylinder;
        // For a cylinder x holds the radius, y half the height, and z stays 0. Its yaw is not set,
        // since turning it about its axis changes nothing.
        c.halfExtents = Vec3(std::abs(o.radius) * std::max(scale.x, scale.z), 0.5f * std::abs(o.height) * scale.y, 0);
    } else {
        c.shape = NavMeshCarve::Shape::Box;
        c.halfExtents = 0.5f * glm::abs(o.size) * scale;
        const Vec3 f = t.forward();
        // Only the turn about the vertical axis is kept; pitch and roll are dropped. A forward of
        // (0, 0, 1) gives 0 degrees and (1, 0, 0) gives 90.
        c.yawDegrees = std::atan2(f.x, f.z) * math::kRad2Deg;
    }
    return c;
}

}  // namespace

namespace {
void bindMesh(NavigationSystem::Impl& s, NavMesh& mesh, const NavigationSettings& settings, int capacity);
}  // namespace

// ---------------------------------------------------------------------------------------
// Mesh building

void NavigationSystem::sceneLoaded(Scene& scene) {
    // The field is added once however many scenes are loaded. The function captures `this` and
    // reads the numbers when the report is made, not now.
    if (!reportAdded_) {
        reportAdded_ = true;
        scene.world().addReportField("navigation", [this] {
            return nlohmann::json{{"tiles", lastBuild_.tiles},
                                  {"polygons", mesh_.polygonCount()},
                                  {"buildSeconds", lastBuild_.seconds},
                                  {"agents", agentCount()}};
        });
    }
    if (settings_.buildOnSceneLoad) rebuild(scene);
}

// Detaches agents and obstacles before dropping their records: with slot_ at -1, a later remove
// call from a component being destroyed returns early. The crowd, planner and query go before the
// mesh they point into is cleared.
void NavigationSystem::sceneUnloading(Scene& /*scene*/) {
    for (auto& a : impl_->agents) a.agent->system_ = nullptr, a.agent->slot_ = -1;
    for (auto& o : impl_->obstacles) o.obstacle->slot_ = -1;
    impl_->agents.clear();
    impl_->obstacles.clear();
    impl_->crowd.reset();
    impl_->pathQueue.reset();
    impl_->query.reset();
    impl_->boundNav = nullptr;
    mesh_.clear();
    lastBuild_ = {};
}

// Collects the triangles of all active sources into one geometry and builds from it. Vertices go
// straight into the shared list, while indices pass through `tris` so that the triangles of each
// source can be counted.
NavMeshBuildReport NavigationSystem::rebuild(Scene& scene) {
    NavMeshGeometry g;
    std::vector<uint32_t> tris;
    for (NavMeshSource* src : scene.findObjectsOfType<NavMeshSource>()) {
        if (!src->isActiveAndEnabled()) continue;
        tris.clear();
        src->appendWorldTriangles(g.vertices, tris);
        g.indices.insert(g.indices.end(), tris.begin(), tris.end());
        // One area entry per triangle: a source that adds 12 indices adds 4 entries. The areas
        // must stay in step with the indices.
        g.areas.insert(g.areas.end(), tris.size() / 3, src->area);
    }
    return build(g);
}

// Replaces the mesh and moves the existing agents onto it. Corridors and planner requests are
// dropped, as they refer to polygons of the old mesh, but destinations are kept and planned again
// in the next step.
NavMeshBuildReport NavigationSystem::build(const NavMeshGeometry& geometry) {
    lastBuild_ = mesh_.build(geometry, settings_.mesh, settings_.tileCacheFile);
    if (lastBuild_.polygons > 0)
        Log::info(std::string(lastBuild_.fromCache ? "Navigation: loaded " : "Navigation: built ") +
                  std::to_string(lastBuild_.tiles) + " tiles, " +
                  std::to_string(lastBuild_.polygons) + " polygons in " +
                  std::to_string(int(lastBuild_.seconds * 1000)) + " ms");
    // Carving obstacles are cut into the new mesh in the next frame step; agents take
    // their places on it now, so that they can be given destinations at once.
    for (auto& o : impl_->obstacles) o.carved = false;
    // The larger of the two capacities, so that a crowd which has already grown does not have to
    // grow again after a rebuild.
    bindMesh(*impl_, mesh_, settings_, std::max(settings_.initialAgentCapacity, impl_->crowdCapacity));
    for (auto& a : impl_->agents)
        if (!Impl::placeAgent(*impl_, mesh_, a, a.agent->transform().position(), settings_))
            a.agent->onNavMesh_ = false;
    return lastBuild_;
}

// ---------------------------------------------------------------------------------------
// Crowd upkeep

namespace {

dtCrowdAgentParams paramsFor(const NavMeshAgent& a, int filter, float maxRadius) {
    dtCrowdAgentParams p{};
    // The upper limit is the radius the crowd was initialised with.
    p.radius = std::isfinite(a.radius) ? std::clamp(a.radius, 0.01f, maxRadius) : 0.4f;
    p.height = std::isfinite(a.height) ? std::max(a.height, 0.01f) : 1.8f;
    p.maxSpeed = std::isfinite(a.speed) ? std::max(a.speed, 0.0f) : 0.0f;
    p.maxAcceleration = std::isfinite(a.acceleration) ? std::max(a.acceleration, 0.0f) : 0.0f;
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    // Corner turning and corridor optimization flags are left out, since steer() does that work on
    // the agent's own corridor and hands the crowd just a velocity.
    p.updateFlags = DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = (unsigned char)filter;
    return p;
}

// Compares only what can differ between two results of paramsFor(). The two ranges follow from the
// radius and the rest is constant; a newly varying field has to be added here or its changes will
// not reach the crowd.
bool sameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxSpeed == b.maxSpeed &&
           a.maxAcceleration == b.maxAcceleration && a.queryFilterType == b.queryFilterType &&
           a.updateFlags == b.updateFlags;
}

}  // namespace

namespace {

// Makes a crowd, the path planner and the corridor query for the current mesh, and takes
// every agent off it (they are placed again by the caller).
void bindMesh(NavigationSystem::Impl& s, NavMesh& mesh, const NavigationSettings& settings, int capacity) {
    // Everything tied to the old mesh goes first, so an early return below leaves no crowd, no
    // planner and no bound mesh, rather than a mix of old and new.
    s.crowd.reset();
    s.pathQueue.reset();
    s.query.reset();
    s.boundNav = nullptr;
    for (auto& a : s.agents) {
        a.crowdIndex = -1;
        a.request = DT_PATHQ_INVALID;
        a.corridor.reset();
        // The request died with the old planner, so an agent with a destination must ask again.
        if (a.hasDestination) a.wantPath = true;
    }
    for (auto& o : s.obstacles) o.crowdIndex = -1;
    dtNavMesh* nav = mesh.impl().nav.get();
    if (mesh.empty() || nav == nullptr) return;
    s.crowd.reset(dtAllocCrowd());
    if (!s.crowd || !s.crowd->init(capacity, settings.maxAgentRadius, nav)) {
        Log::error("Navigation: could not make a crowd of " + std::to_string(capacity) + " agents");
        s.crowd.reset();
        return;
    }
    s.crowdCapacity = capacity;
    // Set 0 is the one paramsFor() selects. Starting from a copy keeps the library's other values;
    // fewer directions and refinement passes than its defaults make each agent's avoidance
    // cheaper.
    dtObstacleAvoidanceParams oa = *s.crowd->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 2;
    s.crowd->setObstacleAvoidanceParams(0, &oa);
    // A fresh crowd knows none of the masks handed out so far, while agents keep their filter
    // indices, so both sides must be made to agree.
    for (int i = 0; i < s.filterCount; ++i) *s.crowd->getEditableFilter(i) = s.filters[size_t(i)];
    // A path holds at most one polygon per search node, so these buffers cannot overflow.
    const int nodes = mesh.settings().maxSearchNodes;
    s.pathQueue = std::make_unique<dtPathQueue>();
    s.query.reset(dtAllocNavMeshQuery());
    if (!s.pathQueue->init(nodes + 1, nodes, nav) || !s.query || dtStatusFailed(s.query->init(nav, 2048))) {
        Log::error("Navigation: could not set up path planning");
        s.crowd.reset();
        s.pathQueue.reset();
        s.query.reset();
        return;
    }
    s.resultScratch.resize(size_t(nodes) + 1);
    // Set only once everything has succeeded: after a failure it stays null, differs from the
    // mesh, and animate() tries again in the next step.
    s.boundNav = nav;
    s.seenMeshVersion = mesh.version();
}

}  // namespace

int NavigationSystem::agentCount() const { return int(impl_->agents.size()); }

// Registers an agent; one already registered is left alone. Without a crowd it is only recorded,
// and gets its place when a mesh is built or in a later frame step.
void NavigationSystem::addAgent(NavMeshAgent& agent) {
    if (agent.slot_ >= 0) return;
    Impl::Agent a;
    a.agent = &agent;
    agent.system_ = this;
    agent.slot_ = int(impl_->agents.size());
    agent.onNavMesh_ = false;
    agent.pathPending_ = false;
    agent.hasPath_ = false;
    agent.remainingDistance_ = 0;
    agent.desiredVelocity_ = agent.velocity_ = Vec3(0);
    agent.nextPosition_ = agent.transform().position();
    impl_->agents.push_back(std::move(a));
    Impl::Agent& rec = impl_->agents.back();
    if (impl_->crowd) Impl::placeAgent(*impl_, mesh_, rec, agent.transform().position(), settings_);
}

// Does nothing unless the slot really holds this agent, so a repeated call or a stale slot cannot
// remove another one.
void NavigationSystem::removeAgent(NavMeshAgent& agent) {
    const int slot = agent.slot_;
    if (slot < 0 || slot >= int(impl_->agents.size()) || impl_->agents[size_t(slot)].agent != &agent) return;
    Impl::Agent& a = impl_->agents[size_t(slot)];
    if (a.crowdIndex >= 0 && impl_->crowd) impl_->crowd->removeAgent(a.crowdIndex);
    // A request still in the planner is dropped there once nobody fetches it.
    if (size_t(slot) + 1 != impl_->agents.size()) {
        // The last record fills the gap and its agent is told its new slot. With 5 agents,
        // removing slot 1 moves slot 4 to slot 1. Order in the vector is therefore not kept.
        impl_->agents[size_t(slot)] = std::move(impl_->agents.back());
        impl_->agents[size_t(slot)].agent->slot_ = slot;
    }
    impl_->agents.pop_back();
    agent.slot_ = -1;
    agent.system_ = nullptr;
    agent.onNavMesh_ = false;
    agent.pathPending_ = false;
    agent.hasPath_ = false;
    agent.desiredVelocity_ = agent.velocity_ = Vec3(0);
}

// Only records the obstacle; it is cut into the mesh or joins the crowd in the next frame step.
// The id comes from a counter that is not reset, so a later obstacle cannot inherit an earlier
// one's carve.
void NavigationSystem::addObstacle(NavMeshObstacle& obstacle) {
    if (obstacle.slot_ >= 0) return;
    Impl::Obstacle o;
    o.obstacle = &obstacle;
    o.carve.id = impl_->nextCarveId++;
    obstacle.slot_ = int(impl_->obstacles.size());
    impl_->obstacles.push_back(o);
}

void NavigationSystem::removeObstacle(NavMeshObstacle& obstacle) {
    const int slot = obstacle.slot_;
    if (slot < 0 || slot >= int(impl_->obstacles.size()) || impl_->obstacles[size_t(slot)].obstacle != &obstacle)
        return;
    Impl::Obstacle& o = impl_->obstacles[size_t(slot)];
    if (o.crowdIndex >= 0 && impl_->crowd) impl_->crowd->removeAgent(o.crowdIndex);
    if (size_t(slot) + 1 != impl_->obstacles.size()) {
        impl_->obstacles[size_t(slot)] = impl_->obstacles.back();
        impl_->obstacles[size_t(slot)].obstacle->slot_ = slot;
    }
    impl_->obstacles.pop_back();
    obstacle.slot_ = -1;
    // Its carve leaves the mesh in the next frame step, when the carve set is renewed.
}

bool NavigationSystem::Impl::growCrowd(Impl& s, NavMesh& mesh, const NavigationSettings& settings) {
    // Detour cannot enlarge a crowd, so a new one is made. bindMesh() wipes positions, corridors
    // and requests, hence all that must survive is saved first.
    const int capacity = s.crowdCapacity * 2;
    std::vector<std::pair<NavigationSystem::Impl::Agent*, Vec3>> placed;
    for (auto& other : s.agents)
        if (other.crowdIndex >= 0) placed.emplace_back(&other, toVec(s.crowd->getAgent(other.crowdIndex)->npos));
    std::vector<std::unique_ptr<dtPathCorridor>> corridors;
    // Corridors hold polygon references of the mesh, which is not changing here, so they stay
    // usable with the new crowd and agents keep walking their paths.
    for (auto& other : s.agents) corridors.push_back(std::move(other.corridor));
    std::vector<bool> wanted;
    // A request under way is lost with the old planner; counting it as wanted has it made again.
    for (auto& other : s.agents) wanted.push_back(other.wantPath || other.request != DT_PATHQ_INVALID);
    bindMesh(s, mesh, settings, capacity);
    for (size_t i = 0; i < s.agents.size(); ++i) {
        s.agents[i].corridor = std::move(corridors[i]);
        s.agents[i].wantPath = wanted[i];
    }
    if (!s.crowd) return false;
    for (auto& [other, at] : placed) {
        const float q[3] = {at.x, at.y, at.z};
        // `sent` still holds the agent's last parameters, and the new crowd has twice the room, so
        // these agents fit.
        other->crowdIndex = s.crowd->addAgent(q, &other->sent);
    }
    return true;
}

// Puts the agent's crowd stand-in at the mesh point nearest `p`; false when none is near.
bool NavigationSystem::Impl::placeAgent(Impl& s, NavMesh& mesh, Agent& a, const Vec3& p,
                                        const NavigationSettings& settings) {
    // Also the way to move an agent that already has a place. It gives up before touching the
    // crowd when no mesh is near, so a failed search leaves the old place as it was. It does not
    // touch the path: a caller moving an agent far must drop the corridor itself, as warpAgent()
    // does.
    if (!s.crowd || !math::isFinite(p)) return false;
    NavMeshAgent& agent = *a.agent;
    a.mask = agent.areaMask;
    a.filter = filterIndex(s, agent.areaMask);
    const float r = mesh.settings().pointSearchDistance;
    const float pos[3] = {p.x, p.y, p.z};
    // The search box reaches at least an agent's height up and down, so a pivot well above the
    // ground still finds it.
    const float ext[3] = {r, std::max(r, mesh.settings().agentHeight), r};
    float onMesh[3];
    if (mesh.impl().nearestPoly(pos, ext, s.filters[size_t(a.filter)], onMesh) == 0) return false;
    // Leaves the old slot first, which frees the room that addAgent() then needs.
    if (a.crowdIndex >= 0) s.crowd->removeAgent(a.crowdIndex);
    a.sent = paramsFor(agent, a.filter, settings.maxAgentRadius);
    a.crowdIndex = s.crowd->addAgent(onMesh, &a.sent);
    if (a.crowdIndex < 0) {
        // The index is -1 here, so growCrowd() does not put this agent back itself and the call
        // below cannot add it twice.
        if (!growCrowd(s, mesh, settings)) return false;
        a.crowdIndex = s.crowd->addAgent(onMesh, &a.sent);
        if (a.crowdIndex < 0) return false;
    }
    agent.onNavMesh_ = true;
    agent.nextPosition_ = toVec(onMesh);
    a.heightOffset = 0;
    if (agent.updatePosition) agent.transform().setPosition(agent.nextPosition_);
    // Read after setPosition(), or the system's own write would look like a move by someone else
    // in the next step.
    a.seenPose = agent.transform().poseVersion();
    return true;
}

// Snaps the target to the mesh and marks a path as wanted; planning itself waits for animate().
// False leaves the former destination in force. An existing path is followed until the new one is
// ready.
bool NavigationSystem::setAgentDestination(NavMeshAgent& agent, const Vec3& target) {
    if (agent.slot_ < 0 || !math::isFinite(target)) return false;
    Impl::Agent& a = impl_->agents[size_t(agent.slot_)];
    if (a.crowdIndex < 0 && !Impl::placeAgent(*impl_, mesh_, a, agent.transform().position(), settings_)) return false;
    const float r = mesh_.settings().pointSearchDistance;
    const float p[3] = {target.x, target.y, target.z};
    const float ext[3] = {r, std::max(r, mesh_.settings().agentHeight), r};
    float onMesh[3];
    if (mesh_.impl().nearestPoly(p, ext, impl_->filters[size_t(a.filter)], onMesh) == 0) return false;
    agent.destination_ = toVec(onMesh);
    a.hasDestination = true;
    a.wantPath = true;
    agent.pathPending_ = true;
    return true;
}

void NavigationSystem::resetAgentPath(NavMeshAgent& agent) {
    if (agent.slot_ < 0) return;
    Impl::Agent& a = impl_->agents[size_t(agent.slot_)];
    a.hasDestination = false;
    a.wantPath = false;
    // Only the reference is dropped. The planner may still finish the search, but nobody fetches
    // the result and it is discarded there.
    a.request = DT_PATHQ_INVALID;
    a.corridor.reset();
    agent.pathPending_ = false;
    agent.hasPath_ = false;
    agent.remainingDistance_ = 0;
    agent.desiredVelocity_ = Vec3(0);
    agent.pathStatus_ = NavMeshPathStatus::Invalid;
}

// Puts the agent elsewhere on the mesh. The old path and any request start from the place it left,
// so both go, while a destination is kept and planned for from the new place.
bool NavigationSystem::warpAgent(NavMeshAgent& agent, const Vec3& position) {
    if (agent.slot_ < 0 || !impl_->crowd) return false;
    Impl::Agent& a = impl_->agents[size_t(agent.slot_)];
    if (!Impl::placeAgent(*impl_, mesh_, a, position, settings_)) return false;
    a.corridor.reset();
    a.request = DT_PATHQ_INVALID;
    agent.hasPath_ = false;
    agent.velocity_ = agent.desiredVelocity_ = Vec3(0);
    if (a.hasDestination) a.wantPath = agent.pathPending_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// The frame step

bool NavigationSystem::Impl::followSmallMove(Impl& s, Agent& a, const Vec3& p, float heldHeight) {
    dtCrowdAgent* ag = s.crowd->getEditableAgent(a.crowdIndex);
    if (ag == nullptr || !math::isFinite(p)) return false;
    const float dx = p.x - ag->npos[0], dz = p.z - ag->npos[2];
    // Horizontal distance only, compared squared. With a radius of 0.4 m a push of 0.3 m passes
    // (0.09 against 0.16) and one of 0.5 m does not; a radius of 0.05 m still allows 0.1 m.
    if (dx * dx + dz * dz > std::max(a.sent.radius, kSmallMove) * std::max(a.sent.radius, kSmallMove)) return false;
    const dtQueryFilter* filter = &s.filters[size_t(a.filter)];
    const float to[3] = {p.x, p.y, p.z};
    // The crowd's corridor is moved first and its position read back, since that is the point on
    // the mesh actually reached, which may differ from `p`.
    if (!moveCorridor(ag->corridor, to, *s.query, filter)) return false;
    dtVcopy(ag->npos, ag->corridor.getPos());
    if (a.corridor && !moveCorridor(*a.corridor, to, *s.query, filter)) return false;
    const float offset = p.y - ag->npos[1];
    // With a limit of 0.4 m, an object 0.05 m below the mesh keeps -0.05 and is written back at
    // that height; one 1 m above gets 0 and is set down on the mesh.
    a.heightOffset = std::abs(offset) <= heldHeight ? offset : 0.0f;
    return true;
}

// Desired velocity and remaining distance from the agent's corridor at its position.
void NavigationSystem::Impl::steer(Impl& s, Agent& a, float dt) {
    NavMeshAgent& agent = *a.agent;
    if (!a.corridor) {
        agent.desiredVelocity_ = Vec3(0);
        return;
    }
    dtPathCorridor& c = *a.corridor;
    const dtQueryFilter* filter = &s.filters[size_t(a.filter)];
    float verts[kCorners * 3];
    unsigned char flags[kCorners];
    dtPolyRef polys[kCorners];
    // At most kCorners corners ahead, nearest first. None are left when the agent already stands
    // at the end.
    const int n = c.findCorners(verts, flags, polys, kCorners, s.query.get(), filter);
    const Vec3 pos = toVec(c.getPos());
    // Straighten the corridor toward the corner after next while the view allows it; the
    // corners found stay on the walkable path and are renewed in the next step.
    if (n > 0)
        c.optimizePathVisibility(&verts[size_t(std::min(1, n - 1)) * 3], a.sent.pathOptimizationRange,
                                 s.query.get(), filter);
    float remaining = 0;
    Vec3 prev = pos;
    for (int i = 0; i < n; ++i) {
        const Vec3 v = toVec(&verts[i * 3]);
        remaining += glm::distance(prev, v);
        prev = v;
    }
    // The last corner is the path's end only when flagged so. Otherwise the straight line to the
    // target is added: 12 m over four corners and 10 m beyond make 22 m, which may be less than
    // the true way.
    const bool endInSight = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END) != 0;
    if (!endInSight) remaining += glm::distance(prev, toVec(c.getTarget()));
    agent.remainingDistance_ = remaining;

    const float stop = std::isfinite(agent.stoppingDistance) ? std::max(agent.stoppingDistance, 0.0f) : 0.0f;
    const float left = remaining - stop;
    // Also makes sure that a first corner exists for the direction below.
    if (n == 0 || left <= kArriveEpsilon) {
        agent.desiredVelocity_ = Vec3(0);
        return;
    }
    const Vec3 dir = math::normalizeSafe(toVec(verts) - pos);
    float speed = a.sent.maxSpeed;
    if (agent.autoBraking && endInSight) {
        // Brake so as to stand at the stopping distance rather than run past it.
        speed = std::min(speed, std::sqrt(2 * a.sent.maxAcceleration * left));
        // Keeps one step from passing the stopping point: with 0.01 m left and a step of 0.02 s
        // the limit is 0.5 m/s. It also guards the division when no time passes.
        if (dt > 0) speed = std::min(speed, left / dt);
    }
    agent.desiredVelocity_ = dir * speed;
}

// The order matters: carving comes before path checks so that stale corridors are found in the
// same step, and planning comes before the crowd moves so that a new path takes effect at once. A
// step of zero time still carves and plans but moves nobody.
void NavigationSystem::animate(float deltaTime) {
    Impl& s = *impl_;
    const float dt = std::isfinite(deltaTime) ? std::max(deltaTime, 0.0f) : 0.0f;
    dtNavMesh* nav = mesh_.impl().nav.get();
    if (mesh_.empty()) {
        // The old crowd points into a mesh that is gone. boundNav is null afterwards, so this runs
        // once and not in each step.
        if (s.boundNav != nullptr) bindMesh(s, mesh_, settings_, settings_.initialAgentCapacity);
        for (auto& a : s.agents) {
            a.agent->onNavMesh_ = false;
            a.agent->desiredVelocity_ = a.agent->velocity_ = Vec3(0);
        }
        return;
    }
    // Catches a mesh that bindMesh() has not taken yet, and retries after an earlier failure.
    if (s.boundNav != nav) bindMesh(s, mesh_, settings_, std::max(settings_.initialAgentCapacity, s.crowdCapacity));
    if (!s.crowd) return;

    // 1. Obstacles: renew the carve set when a carving one appeared, went, moved or
    //    turned past its thresholds; move the avoidance stand-ins of the others.
    {
        std::vector<NavMeshCarve> carves;
        for (auto& o : s.obstacles) {
            NavMeshObstacle& ob = *o.obstacle;
            if (ob.carving) {
                if (o.crowdIndex >= 0) s.crowd->removeAgent(o.crowdIndex), o.crowdIndex = -1;
                const NavMeshCarve now = carveOf(ob, o.carve.id);
                // Measured against the pose last cut, not the last frame, so slow drift adds up.
                // With a threshold of 0.1 m, steps of 0.04 m cause a new cut on the third, at 0.12
                // m.
                const bool moved = !o.carved || now.shape != o.carve.shape || now.halfExtents != o.carve.halfExtents ||
                                   glm::distance(now.center, o.carve.center) > ob.carvingMoveThreshold ||
                                   std::abs(math::deltaAngle(now.yawDegrees, o.carve.yawDegrees)) >
                                       ob.carvingTurnThreshold;
                if (moved) o.carve = now, o.carved = true;
                // Added whether it moved or not, with its last cut pose: the list is the full set,
                // and an obstacle left out of it counts as gone.
                carves.push_back(o.carve);
                continue;
            }
            // If carving is switched on later, the first cut is then made at the pose of that
            // moment.
            o.carved = false;
            // The centre's height is left out, so the search for the mesh starts at the level of
            // the object's origin and not at the middle of a tall obstacle.
            const Vec3 p = ob.transform().transformPoint(Vec3(ob.center.x, 0, ob.center.z));
            if (!math::isFinite(p)) {
                if (o.crowdIndex >= 0) s.crowd->removeAgent(o.crowdIndex), o.crowdIndex = -1;
                continue;
            }
            // A move of 0.1 m in 0.02 s gives 5 m/s. The first step has no earlier position and
            // counts as standing still.
            const Vec3 vel = o.hasLastPosition && dt > 0 ? (p - o.lastPosition) / dt : Vec3(0);
            o.lastPosition = p;
            o.hasLastPosition = true;
            dtCrowdAgentParams params{};
            params.radius = std::clamp(obstacleRadius(ob), 0.01f, settings_.maxAgentRadius);
            params.height = std::max(ob.shape == NavMeshObstacle::Shape::Cylinder ? ob.height : ob.size.y, 0.1f);
            params.maxSpeed = glm::length(vel);
            params.maxAcceleration = 1e6f;
            params.collisionQueryRange = params.radius * 12;
            params.pathOptimizationRange = params.radius * 30;
            params.updateFlags = 0;  // it does not steer or give way
            const float pos[3] = {p.x, p.y, p.z};
            const float ext[3] = {params.radius + 1, mesh_.settings().agentHeight, params.radius + 1};
            float onMesh[3];
            // Filter 0, so an obstacle is found on the mesh whatever its area.
            const dtPolyRef ref = mesh_.impl().nearestPoly(pos, ext, s.filters[0], onMesh);
            if (ref == 0) {
                if (o.crowdIndex >= 0) s.crowd->removeAgent(o.crowdIndex), o.crowdIndex = -1;
                continue;
            }
            if (o.crowdIndex < 0) o.crowdIndex = s.crowd->addAgent(onMesh, &params);
            // A full crowd grows for an obstacle as for an agent: the player's obstacle
            // must hold however many pedestrians there are.
            if (o.crowdIndex < 0 && Impl::growCrowd(s, mesh_, settings_))
                o.crowdIndex = s.crowd->addAgent(onMesh, &params);
            if (o.crowdIndex < 0) continue;
            s.crowd->updateAgentParameters(o.crowdIndex, &params);
            dtCrowdAgent* ag = s.crowd->getEditableAgent(o.crowdIndex);
            ag->corridor.reset(ref, onMesh);
            dtVcopy(ag->npos, onMesh);
            const float v[3] = {vel.x, 0, vel.z};
            dtVcopy(ag->vel, v);
            dtVcopy(ag->dvel, v);
            s.crowd->requestMoveVelocity(o.crowdIndex, v);
        }
        mesh_.setCarves(std::move(carves));
    }
    // Compared only after setCarves(), so a carve made in this step is seen below.
    const bool meshChanged = mesh_.version() != s.seenMeshVersion;
    s.seenMeshVersion = mesh_.version();

    // 2. Agents: settings, moves made by others, paths made stale by carving, requests.
    for (auto& a : s.agents) {
        NavMeshAgent& agent = *a.agent;
        if (a.crowdIndex < 0) {
            if (!Impl::placeAgent(s, mesh_, a, agent.transform().position(), settings_)) {
                agent.onNavMesh_ = false;
                agent.desiredVelocity_ = agent.velocity_ = Vec3(0);
                continue;
            }
        } else if (agent.updatePosition && agent.transform().poseVersion() != a.seenPose &&
                   !Impl::followSmallMove(s, a, agent.transform().position(), mesh_.settings().agentMaxClimb)) {
            // Someone else moved the object far: the agent goes where it was put.
            warpAgent(agent, agent.transform().position());
            if (a.crowdIndex < 0) continue;
        }
        // The current corridor is kept until the new path is ready, unless the check further down
        // finds it no longer passable with the new filter.
        if (agent.areaMask != a.mask) {
            a.mask = agent.areaMask;
            a.filter = filterIndex(s, a.mask);
            if (a.hasDestination) a.wantPath = true;
        }
        const dtCrowdAgentParams p = paramsFor(agent, a.filter, settings_.maxAgentRadius);
        if (!sameParams(p, a.sent)) {
            a.sent = p;
            s.crowd->updateAgentParameters(a.crowdIndex, &a.sent);
        }
        // Fetched only now, because placing or warping above may have replaced the crowd and with
        // it the agents it points to.
        const dtCrowdAgent* ag = s.crowd->getAgent(a.crowdIndex);
        // Carving replaces polygons, and references to replaced ones no longer resolve. The whole
        // corridor is checked, not just its start, so that the agent turns off before it reaches
        // the cut.
        if (meshChanged && a.corridor && !a.corridor->isValid(a.corridor->getPathCount(), s.query.get(),
                                                              &s.filters[size_t(a.filter)])) {
            a.corridor.reset();
            a.wantPath = a.hasDestination;
        }
        // One request per agent at a time. If the destination changes during planning, wantPath
        // stays set and the new request follows in the step after the old one is done.
        if (a.wantPath && a.request == DT_PATHQ_INVALID && ag->state == DT_CROWDAGENT_STATE_WALKING) {
            const float r = mesh_.settings().pointSearchDistance;
            const float target[3] = {agent.destination_.x, agent.destination_.y, agent.destination_.z};
            const float ext[3] = {r, std::max(r, mesh_.settings().agentHeight), r};
            float end[3];
            const dtPolyRef endRef = mesh_.impl().nearestPoly(target, ext, s.filters[size_t(a.filter)], end);
            // After a carve the crowd's own polygon may be stale until its next step.
            dtPolyRef startRef = ag->corridor.getFirstPoly();
            float start[3];
            dtVcopy(start, ag->npos);
            if (!s.query->isValidPolyRef(startRef, &s.filters[size_t(a.filter)]))
                startRef = mesh_.impl().nearestPoly(ag->npos, ext, s.filters[size_t(a.filter)], start);
            // No mesh near the destination or the agent: the wish is dropped, not retried, until a
            // new destination or another change asks again.
            if (endRef == 0 || startRef == 0) {
                a.wantPath = false;
                agent.pathPending_ = false;
                agent.hasPath_ = false;
                agent.pathStatus_ = NavMeshPathStatus::Invalid;
                a.corridor.reset();
            } else {
                a.request = s.pathQueue->request(startRef, endRef, start, end, &s.filters[size_t(a.filter)]);
                // The planner has few places. When they are taken the request is refused, wantPath
                // stays set and the agent tries again in the next step.
                if (a.request != DT_PATHQ_INVALID) {
                    a.wantPath = false;
                    dtVcopy(a.requestStart, start);
                }
            }
        }
        // Sent in each step; the velocity is the one steer() worked out at the end of the previous
        // step, or zero without a path.
        s.crowd->requestMoveVelocity(a.crowdIndex, &agent.desiredVelocity_.x);
    }

    // 3. Plan, then hand finished paths to their agents.
    s.pathQueue->update(settings_.pathIterationsPerFrame);
    for (auto& a : s.agents) {
        if (a.request == DT_PATHQ_INVALID) continue;
        NavMeshAgent& agent = *a.agent;
        const dtStatus st = s.pathQueue->getRequestStatus(a.request);
        if (dtStatusInProgress(st)) continue;
        int n = 0;
        // Results are fetched in the step they finish, as the planner keeps them for a short while
        // only. Fetching also frees the place for another request.
        const bool ok = dtStatusSucceed(st) &&
                        dtStatusSucceed(s.pathQueue->getPathResult(a.request, s.resultScratch.data(), &n,
                                                                   int(s.resultScratch.size()))) &&
                        n > 0;
        a.request = DT_PATHQ_INVALID;
        // Still pending if a newer destination was set while this path was being planned.
        agent.pathPending_ = a.wantPath;
        if (!ok || a.crowdIndex < 0) {
            if (!ok) a.corridor.reset(), agent.hasPath_ = false, agent.pathStatus_ = NavMeshPathStatus::Invalid;
            continue;
        }
        const dtQueryFilter* filter = &s.filters[size_t(a.filter)];
        float target[3] = {agent.destination_.x, agent.destination_.y, agent.destination_.z};
        const float r = mesh_.settings().pointSearchDistance;
        const float ext[3] = {r, std::max(r, mesh_.settings().agentHeight), r};
        float end[3];
        const dtPolyRef endRef = mesh_.impl().nearestPoly(target, ext, *filter, end);
        // The planner returns a way to the nearest polygon it could reach, so the path is complete
        // only if it ends in the destination's polygon. Otherwise the target becomes the point of
        // the last polygon closest to the destination, and the path is partial.
        const bool complete = endRef != 0 && s.resultScratch[size_t(n - 1)] == endRef;
        if (complete) {
            dtVcopy(target, end);
        } else if (dtStatusFailed(s.query->closestPointOnPoly(s.resultScratch[size_t(n - 1)], target, end, nullptr))) {
            continue;
        } else {
            dtVcopy(target, end);
        }
        auto corridor = std::make_unique<dtPathCorridor>();
        // A path of 20 polygons gets room for 84.
        if (!corridor->init(n + kCorridorSlack)) continue;
        // reset() sets the position and cuts the corridor to one polygon; setCorridor() then fills
        // in path and target. The other way round the planned path would be lost.
        corridor->reset(s.resultScratch[0], a.requestStart);
        corridor->setCorridor(target, s.resultScratch.data(), n);
        // The agent may have walked on while the path was planned.
        corridor->movePosition(s.crowd->getAgent(a.crowdIndex)->npos, s.query.get(), filter);
        a.corridor = std::move(corridor);
        agent.hasPath_ = true;
        agent.pathStatus_ = complete ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
        // Steers at once, so the agent sets off in this step and not the next.
        Impl::steer(s, a, dt);
        s.crowd->requestMoveVelocity(a.crowdIndex, &agent.desiredVelocity_.x);
    }

    // 4. Move everyone one step, with avoidance.
    if (dt > 0) s.crowd->update(dt, nullptr);

    // 5. Read the moves back into the agents and their objects.
    for (auto& a : s.agents) {
        if (a.crowdIndex < 0) continue;
        NavMeshAgent& agent = *a.agent;
        const dtCrowdAgent* ag = s.crowd->getAgent(a.crowdIndex);
        agent.onNavMesh_ = ag->active && ag->state == DT_CROWDAGENT_STATE_WALKING;
        // The velocity the crowd allowed, which avoidance may have turned away from
        // desiredVelocity_.
        agent.velocity_ = agent.onNavMesh_ && dt > 0 ? toVec(ag->vel) : Vec3(0);
        agent.nextPosition_ = toVec(ag->npos);
        // The crowd may have pushed the agent off its line, so the path is brought along to where
        // it really is. If that fails, the path is dropped and planned again.
        if (a.corridor && !moveCorridor(*a.corridor, ag->npos, *s.query, &s.filters[size_t(a.filter)])) {
            a.corridor.reset();
            a.wantPath = a.hasDestination;
            agent.pathPending_ = a.hasDestination;
        }
        // Gives the velocity for the next step, and the remaining distance from the new position.
        Impl::steer(s, a, dt);
        if (!agent.onNavMesh_) continue;
        Transform& t = agent.transform();
        // With updatePosition off the object stays put, and nextPosition_ tells the caller where
        // the agent is.
        if (agent.updatePosition) t.setPosition(agent.nextPosition_ + Vec3(0, a.heightOffset, 0));
        if (agent.updateRotation && dt > 0) {
            const Vec3 flat(agent.velocity_.x, 0, agent.velocity_.z);
            // Below 0.05 m/s the direction is mostly noise and would make a standing figure
            // twitch.
            if (glm::length(flat) > 0.05f) {
                const float step = std::isfinite(agent.angularSpeed) ? std::max(agent.angularSpeed, 0.0f) * dt : 0.0f;
                t.setRotation(math::rotateTowards(t.rotation(), math::lookRotation(flat), step));
            }
        }
        // Taken after both writes above, so that only moves by others show up as a difference in
        // the next step.
        a.seenPose = t.poseVersion();
    }
}

}  // namespace engine
