/*
 * Keeps each started routine as an entry holding a stack of coroutine frames, and resumes the
 * innermost frame when its wait is due. Starting runs a routine to its first wait; after that the
 * frame and fixed-step passes pick up whatever is due. Stopping only marks entries, and
 * dropFinished frees them once no routine is running. That lets a routine stop itself, or remove
 * its own component, from inside.
 */
#include "engine/core/CoroutineRunner.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

// Owns the frames in its stack. Entries are held by pointer, so references to one survive growth
// of the list while a routine starts others.
struct CoroutineRunner::Entry {
    uint64_t id = 0;
    Component* owner = nullptr;
    const GameObject* object = nullptr;
    std::vector<Coroutine::Handle> stack;  // outermost first
    double deadline = 0;
    // The frame of the latest resume that ended in a wait, not just of the start.
    uint64_t frameStarted = 0;
    bool cancelled = false;
    bool finished = false;

    // Innermost first, since a sub-routine may refer to locals of the routine awaiting it.
    ~Entry() {
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) it->destroy();
    }
};

CoroutineRunner::CoroutineRunner() = default;
CoroutineRunner::~CoroutineRunner() { clear(); }

// The entry is listed before its first run, so the routine can already be stopped during it.
// Resuming does not drop entries, so the id can still be read afterwards even if the routine has
// finished.
CoroutineHandle CoroutineRunner::start(Component& owner, Coroutine routine, double now,
                                       uint64_t frame) {
    if (!routine.valid()) return {};
    auto e = std::make_unique<Entry>();
    e->id = nextId_++;
    e->owner = &owner;
    e->object = &owner.gameObject();
    e->frameStarted = frame;
    e->stack.push_back(routine.release());
    Entry& ref = *e;
    entries_.push_back(std::move(e));
    resume(ref, now, frame);
    return {ref.id};
}

// Runs the innermost frame until the routine waits, ends or is cancelled. Calls can nest when a
// routine starts another, so the previous running_ is put back at the end.
void CoroutineRunner::resume(Entry& e, double now, uint64_t frame) {
    Entry* outer = running_;
    running_ = &e;
    while (!e.stack.empty() && !e.cancelled) {
        Coroutine::Handle top = e.stack.back();
        top.resume();
        // Still readable when the routine is done, because final_suspend keeps the frame until it
        // is destroyed.
        auto& p = top.promise();
        if (top.done()) {
            if (p.error) {
                try {
                    std::rethrow_exception(p.error);
                } catch (const MissingReference& ex) {
                    Log::once("coroutine-missing:" + e.owner->typeName(),
                              "Missing reference in a routine of " + e.owner->typeName() + " (" +
                                  ex.what() + "); the routine ends");
                } catch (const std::exception& ex) {
                    Log::error("A routine of " + e.owner->typeName() + " failed: " + ex.what());
                }
                // A failed sub-routine ends its whole chain.
                for (auto it = e.stack.rbegin(); it != e.stack.rend(); ++it) it->destroy();
                // Without this the entry's destructor would destroy the same frames again.
                e.stack.clear();
                break;
            }
            top.destroy();
            e.stack.pop_back();
            continue;  // the parent goes on at once
        }
        // The sub-routine's frame moves onto the stack and runs at once. Its parent goes on when
        // that frame is popped.
        if (p.wait.kind == CoroutineWait::Kind::Child) {
            e.stack.push_back(std::exchange(p.child, nullptr));
            continue;
        }
        // With now at 10 and a wait of 0.5, the routine is due in the first frame whose time is at
        // least 10.5.
        if (p.wait.kind == CoroutineWait::Kind::Seconds) e.deadline = now + p.wait.seconds;
        // A next-frame wait begun in frame 7 is not due while the frame is 7, but is in frame 8.
        e.frameStarted = frame;
        break;
    }
    if (e.stack.empty()) e.finished = true;
    running_ = outer;
}

void CoroutineRunner::runFrame(double now, uint64_t frame) {
    // Entries started during this pass are appended and looked at too; index loop on purpose.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.cancelled || e.finished) continue;
        auto& w = e.stack.back().promise().wait;
        bool due = false;
        switch (w.kind) {
            case CoroutineWait::Kind::NextFrame: due = e.frameStarted < frame; break;
            case CoroutineWait::Kind::Seconds: due = now >= e.deadline; break;
            // An empty condition counts as met; calling an empty std::function would throw.
            case CoroutineWait::Kind::Condition: due = !w.condition || w.condition(); break;
            // Fixed-step waits are left to runFixedStep. A Child wait is not seen here, because
            // resume has already put the sub-routine on top.
            default: break;
        }
        if (due) resume(e, now, frame);
    }
    dropFinished();
}

// The frame number is passed on so that a routine which now awaits nextFrame is not resumed by
// runFrame with that same number.
void CoroutineRunner::runFixedStep(double now, uint64_t frame) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.cancelled || e.finished) continue;
        if (e.stack.back().promise().wait.kind == CoroutineWait::Kind::FixedStep)
            resume(e, now, frame);
    }
    dropFinished();
}

void CoroutineRunner::dropFinished() {
    // Marked entries stay listed until a later drop, and both passes skip them.
    if (running_ != nullptr) return;  // never free a frame that is still on the call stack
    std::erase_if(entries_, [](const auto& e) { return e->cancelled || e->finished; });
}

// Ids begin at 1, so an empty handle matches nothing; nor does one whose routine has already been
// dropped.
void CoroutineRunner::stop(CoroutineHandle handle) {
    for (auto& e : entries_)
        if (e->id == handle.id) e->cancelled = true;
    dropFinished();
}

void CoroutineRunner::stopAll(const Component& owner) {
    for (auto& e : entries_)
        if (e->owner == &owner) e->cancelled = true;
    dropFinished();
}

// Covers routines of every component on this object but not those of its children, which
// GameObject::refreshActive reaches in its own walk.
void CoroutineRunner::stopAllOf(const GameObject& object) {
    for (auto& e : entries_)
        if (e->object == &object) e->cancelled = true;
    dropFinished();
}

void CoroutineRunner::clear() {
    for (auto& e : entries_) e->cancelled = true;
    dropFinished();
}

// Cancelled and finished entries may still be listed while a routine runs, so they are left out.
size_t CoroutineRunner::count() const {
    return std::count_if(entries_.begin(), entries_.end(),
                         [](const auto& e) { return !e->cancelled && !e->finished; });
}

}  // namespace engine
