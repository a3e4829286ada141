#pragma once

#include <memory>
#include <vector>

#include "engine/core/Coroutine.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class GameObject;

// Runs the scene's routines. Each belongs to a component and ends with its object
// (destroyed or deactivated) or when the component is removed.
class CoroutineRunner {
public:
    CoroutineRunner();
    ~CoroutineRunner();
    CoroutineRunner(const CoroutineRunner&) = delete;
    CoroutineRunner& operator=(const CoroutineRunner&) = delete;

    CoroutineHandle start(Component& owner, Coroutine routine, double now, uint64_t frame);
    void stop(CoroutineHandle handle);
    void stopAll(const Component& owner);
    void stopAllOf(const GameObject& object);
    void clear();

    // Called once per frame after the frame hooks: resumes routines that are due.
    void runFrame(double now, uint64_t frame);
    // Called after each physics step: resumes routines waiting for it.
    void runFixedStep(double now, uint64_t frame);
    size_t count() const;

private:
    struct Entry;
    void resume(Entry& e, double now, uint64_t frame);
    void dropFinished();
    std::vector<std::unique_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
    Entry* running_ = nullptr;
};

}  // namespace engine
