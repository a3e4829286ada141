#pragma once

#include <memory>
#include <string>

#include "engine/core/WorldSystem.h"
#include "engine/navigation/NavMesh.h"

namespace engine {

class NavMeshAgent;
class NavMeshObstacle;
class Scene;

struct NavigationSettings {
    NavMeshBuildSettings mesh;
    bool buildOnSceneLoad = true;       // build from the scene's NavMeshSource components when it loads
    int pathIterationsPerFrame = 8192;  // search steps spent on waiting paths in one frame
    float maxAgentRadius = 2;           // m, largest agent or non-carving obstacle radius
    int initialAgentCapacity = 128;     // agents and non-carving obstacles; grows when full
    // Where the built tiles are kept between runs (see NavMesh::build); empty keeps none.
    std::string tileCacheFile;
};

// The navigation mesh of the loaded scene and the mover of its agents and obstacles.
//
// Frame: animate() (the animation phase, after the frame hooks) cuts changed carving
// obstacles into the mesh, plans waiting paths, moves all agents one step with avoidance
// and writes their transforms. Nothing runs inside the physics steps.
class NavigationSystem : public WorldSystem {
public:
    explicit NavigationSystem(NavigationSettings settings = {});
    ~NavigationSystem() override;

    void sceneLoaded(Scene& scene) override;
    void sceneUnloading(Scene& scene) override;
    void animate(float deltaTime) override;

    // Builds the mesh again from the scene's active, enabled NavMeshSource components
    // (agents are placed again and plan their paths again).
    NavMeshBuildReport rebuild(Scene& scene);
    // Builds the mesh from the given triangles instead of the scene's sources.
    NavMeshBuildReport build(const NavMeshGeometry& geometry);

    NavMesh& navMesh() { return mesh_; }
    const NavMesh& navMesh() const { return mesh_; }
    const NavigationSettings& settings() const { return settings_; }
    const NavMeshBuildReport& lastBuild() const { return lastBuild_; }

    NavMeshHit samplePosition(const Vec3& point, float maxDistance, int areaMask = kNavAllAreas) const {
        return mesh_.samplePosition(point, maxDistance, areaMask);
    }
    NavMeshPath calculatePath(const Vec3& from, const Vec3& to, int areaMask = kNavAllAreas) const {
        return mesh_.calculatePath(from, to, areaMask);
    }
    NavMeshTriangulation triangulation() const { return mesh_.triangulation(); }

    int agentCount() const;

    // Called by the components when they are enabled and disabled.
    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);
    bool setAgentDestination(NavMeshAgent& agent, const Vec3& target);
    void resetAgentPath(NavMeshAgent& agent);
    bool warpAgent(NavMeshAgent& agent, const Vec3& position);
    void addObstacle(NavMeshObstacle& obstacle);
    void removeObstacle(NavMeshObstacle& obstacle);

    struct Impl;

private:
    NavigationSettings settings_;
    NavMesh mesh_;
    NavMeshBuildReport lastBuild_;
    std::unique_ptr<Impl> impl_;
    bool reportAdded_ = false;
};

}  // namespace engine
