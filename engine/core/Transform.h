#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;
class Transform;

enum class Space { World, Self };

// The transforms a watcher (the physics world, the mixer, a car at rest) follows that moved
// since it last looked: a watched transform adds itself once, on its first pose change
// after the last take(), so the watcher visits only what moved instead of everything it
// follows. A listed transform that is destroyed leaves an empty entry, which take()
// skips. A transform may be followed by up to Transform::kJournals journals at once.
// Taking a transform does not rebuild its pose: one nobody reads (a wheel's sound object
// on a moving car) stays stale, and the next move of it or an ancestor lists it again.
// Main thread.
class MoveJournal {
public:
    MoveJournal() = default;
    MoveJournal(const MoveJournal&) = delete;
    MoveJournal& operator=(const MoveJournal&) = delete;
    ~MoveJournal();

    // Calls `visit(transform)` for each transform that moved, in the order they first
    // moved, and empties the journal (moves made during the walk are kept for next time).
    template <class F>
    void take(F&& visit);
    // The same walk without flagging what it lists to be listed again by an ancestor's
    // move (nor marking the way down to it, at every move of the ancestor): for a watcher
    // that also follows every ancestor of what it follows (see forget).
    template <class F>
    void takeWithoutRelisting(F&& visit);
    bool empty() const { return moved_.empty(); }
    // Empties the journal without visiting or cleaning what it lists: for a watcher that
    // also follows every ancestor of what it follows. A listed transform left stale is not
    // listed again when only an ancestor moves, but that ancestor is.
    void forget();

private:
    friend class Transform;
    void taken(Transform& t);  // no longer listed here
    std::vector<Transform*> moved_;
    std::vector<Transform*> walking_;
};

// Position, rotation and scale of an object in the hierarchy. The world matrix is
// cached and rebuilt on demand after a change to this transform or an ancestor.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p);
    void setLocalRotation(const Quat& r);
    void setLocalScale(const Vec3& s);
    void setLocalPositionAndRotation(const Vec3& p, const Quat& r);
    Vec3 localEulerAngles() const { return math::eulerAngles(localRotation_); }
    void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(math::euler(degrees)); }

    // A stale transform's position is worked out from its parent's pose alone, with the
    // arithmetic of the full rebuild (the same value), leaving the rest of its world pose
    // to be rebuilt when it is read: a pose that is written again before anyone reads
    // it (a wheel turning every step) is not rebuilt for one position read. A second
    // read with no write in between rebuilds it (a pose that stays put, read often).
    Vec3 position() const { return dirty_ ? stalePosition() : Vec3(world_[3]); }
    // The same position, leaving a stale pose stale however often it is read: for a reader
    // that looks once per frame at a transform that moves with its parent every frame and
    // that nobody else reads (the mixer at the sounds of a car's wheels).
    Vec3 positionLeavingStale() const { return dirty_ ? positionFromParent() : Vec3(world_[3]); }
    Quat rotation() const {
        localToWorld();
        return worldRotation_;
    }
    // The world scale as far as a rotation-and-scale hierarchy allows (no skew).
    Vec3 lossyScale() const;
    void setPosition(const Vec3& p);
    void setRotation(const Quat& r);
    void setPositionAndRotation(const Vec3& p, const Quat& r);
    Vec3 eulerAngles() const { return math::eulerAngles(rotation()); }
    void setEulerAngles(const Vec3& degrees) { setRotation(math::euler(degrees)); }

    Vec3 forward() const;
    Vec3 right() const;
    Vec3 up() const;

    const Mat4& localToWorld() const {
        if (dirty_) refreshWorld();
        return world_;
    }
    Mat4 worldToLocal() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;         // rotation only
    Vec3 inverseTransformDirection(const Vec3& d) const;  // rotation only
    Vec3 transformVector(const Vec3& v) const;            // rotation and scale
    Vec3 inverseTransformVector(const Vec3& v) const;

    void translate(const Vec3& delta, Space space = Space::Self);
    void rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    // Turns the forward axis toward `target`; a target at the position changes nothing.
    void lookAt(const Vec3& target, const Vec3& worldUp = math::kUp);

    Transform* parent() const { return parent_; }
    // Re-parents; with worldPositionStays the world pose is kept, else the local one.
    // Setting the current parent again costs nothing. A parent below this transform is refused.
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    const std::vector<Transform*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // A direct child by name, or a path of names separated by '/'.
    Transform* find(std::string_view path) const;
    // A descendant at any depth by name, depth first.
    Transform* findDeep(std::string_view name) const;
    bool isChildOf(const Transform& ancestor) const;  // true for itself too
    int siblingIndex() const;

    // Goes up every time the world pose of this transform changes (also through an
    // ancestor). Systems keep the value they last saw to notice moves made by others.
    // It is the sum of the own counts of this transform and its ancestors, so a move
    // never has to visit the children to count for them.
    uint64_t poseVersion() const {
        uint64_t v = 0;
        for (const Transform* t = this; t != nullptr; t = t->parent_) v += t->ownVersion_;
        return v;
    }
    // Goes up whenever any transform's pose changes: a system that finds it unchanged
    // since its last look knows that nothing moved, without visiting every transform.
    // Main thread.
    static uint64_t poseEpoch() { return poseEpoch_; }
    // Puts this transform's moves into `journal` (counted, so that several records
    // following one transform each watch and unwatch it). Up to kJournals journals may
    // watch one transform; a further one is refused (false) and never hears of it.
    static constexpr size_t kJournals = 3;
    bool watch(MoveJournal& journal);
    void unwatch(MoveJournal& journal);
    // The watcher's own note on this transform (what it keeps about it), so that a moved
    // transform leads to it without a look-up; null once `journal` no longer watches.
    void* watchNote(const MoveJournal& journal) const {
        const Watch* w = watchOf(journal);
        return w != nullptr ? w->note : nullptr;
    }
    void setWatchNote(const MoveJournal& journal, void* note) {
        if (Watch* w = watchOf(journal)) w->note = note;
    }

private:
    friend class GameObject;
    friend class Scene;
    friend class MoveJournal;
    void markDirty();
    void markSubtreeDirty();
    // A stale transform that left a journal: it and its stale ancestors up to the first
    // clean one are flagged, so that the next move reaching them goes down to it again.
    void flagForRelisting();
    struct Watch {
        MoveJournal* journal = nullptr;  // null: a free slot
        void* note = nullptr;
        uint32_t watchers = 0;
        bool listed = false;  // in the journal's list since its last take()
    };
    Watch* watchOf(const MoveJournal& journal) {
        for (Watch& w : watches_)
            if (w.journal == &journal) return &w;
        return nullptr;
    }
    const Watch* watchOf(const MoveJournal& journal) const {
        return const_cast<Transform*>(this)->watchOf(journal);
    }
    void enterJournals();
    void leaveJournal(Watch& w);
    void refreshWorld() const;  // rebuilds the cached world pose from the ancestors'
    Vec3 stalePosition() const;
    Vec3 positionFromParent() const;  // of a stale pose, from its parent's
    void detachFromParent();

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable Mat4 world_{1};
    mutable Quat worldRotation_{1, 0, 0, 0};
    // Dirty means the cached world pose is stale. A dirty transform's descendants are all
    // dirty too (reading a pose cleans the ancestors first), so marking stops at the
    // first one already marked, unless it is flagged for relisting.
    mutable bool dirty_ = false;
    // Stale, and it or a transform below it left a journal while stale (see
    // flagForRelisting); only read while dirty.
    bool relist_ = false;
    mutable bool staleRead_ = false;  // the position was read while stale, since the last write
    uint64_t ownVersion_ = 1;  // counts the moves of this transform itself
    std::array<Watch, kJournals> watches_{};
    static inline uint64_t poseEpoch_ = 1;
};

template <class F>
void MoveJournal::take(F&& visit) {
    walking_.swap(moved_);
    for (Transform* t : walking_) {
        if (t == nullptr) continue;  // destroyed or unwatched since it moved
        visit(*t);
        taken(*t);
    }
    walking_.clear();
}

template <class F>
void MoveJournal::takeWithoutRelisting(F&& visit) {
    walking_.swap(moved_);
    for (Transform* t : walking_) {
        if (t == nullptr) continue;
        visit(*t);
        if (Transform::Watch* w = t->watchOf(*this)) w->listed = false;
    }
    walking_.clear();
}

}  // namespace engine
