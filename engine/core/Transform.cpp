/*
 * Stores a local pose and derives the world pose from it on demand. Setters write local values and
 * call markDirty, which marks the subtree out of date and lists it in the journals that watch it;
 * a later refresh works through the parents. World setters first convert into the parent's space.
 * Below a dirty transform everything is dirty too, so marking can stop there, except where relist_
 * asks for another pass.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

MoveJournal::~MoveJournal() {
    for (std::vector<Transform*>* list : {&moved_, &walking_})
        for (Transform* t : *list)
            if (t != nullptr)
                if (Transform::Watch* w = t->watchOf(*this)) w->listed = false;
}

void MoveJournal::taken(Transform& t) {
    if (Transform::Watch* w = t.watchOf(*this)) w->listed = false;
    // Left stale, so that the next move of an ancestor still reaches it (and lists it).
    t.flagForRelisting();
}

Transform::~Transform() {
    for (Watch& w : watches_) leaveJournal(w);
}

void MoveJournal::forget() {
    for (Transform* t : moved_)
        if (t != nullptr)
            if (Transform::Watch* w = t->watchOf(*this)) w->listed = false;
    moved_.clear();
}

void Transform::enterJournals() {
    for (Watch& w : watches_) {
        if (w.journal == nullptr || w.listed) continue;
        w.listed = true;
        w.journal->moved_.push_back(this);
    }
}

void Transform::leaveJournal(Watch& w) {
    if (!w.listed || w.journal == nullptr) return;
    // Blanked, not erased, so that the other entries keep their positions; the journal's own loops
    // skip nulls.
    for (std::vector<Transform*>* list : {&w.journal->moved_, &w.journal->walking_})
        std::replace(list->begin(), list->end(), this, static_cast<Transform*>(nullptr));
    w.listed = false;
}

// Several watchers of one journal share a slot and are counted. False means that other journals
// hold all the slots and nothing is tracked.
bool Transform::watch(MoveJournal& journal) {
    Watch* w = watchOf(journal);
    if (w == nullptr) {
        for (Watch& free : watches_)
            if (free.journal == nullptr) {
                w = &free;
                break;
            }
        if (w == nullptr) return false;
        *w = Watch{&journal};
    }
    ++w->watchers;
    // Clean, so that the next move of an ancestor reaches it.
    localToWorld();
    return true;
}

void Transform::unwatch(MoveJournal& journal) {
    Watch* w = watchOf(journal);
    if (w == nullptr || --w->watchers > 0) return;
    leaveJournal(*w);
    *w = Watch{};
}

void Transform::markDirty() {
    staleRead_ = false;
    ++ownVersion_;
    ++poseEpoch_;
    enterJournals();
    // Dirty without the flag means that the descendants are dirty and listed already: moving a
    // root twice between reads walks its subtree once.
    if (!dirty_ || relist_) markSubtreeDirty();
}

// A transform already dirty was listed when it became so and stays listed until it is
// taken; taken while dirty, it is flagged, and so are its dirty ancestors.
void Transform::markSubtreeDirty() {
    dirty_ = true;
    relist_ = false;
    staleRead_ = false;  // the pose moved on since it was last read
    enterJournals();
    for (Transform* c : children_)
        if (!c->dirty_ || c->relist_) c->markSubtreeDirty();
}

void Transform::flagForRelisting() {
    // Stops at a clean ancestor, whose next move walks down anyway, or at a flagged one, above
    // which the dirty ones are flagged already.
    for (Transform* t = this; t != nullptr && t->dirty_ && !t->relist_; t = t->parent_) t->relist_ = true;
}

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    markDirty();
}

void Transform::setLocalRotation(const Quat& r) {
    localRotation_ = glm::normalize(r);
    markDirty();
}

void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    markDirty();
}

void Transform::setLocalPositionAndRotation(const Vec3& p, const Quat& r) {
    localPosition_ = p;
    localRotation_ = glm::normalize(r);
    markDirty();
}

void Transform::refreshWorld() const {
    const Mat4 local = math::trs(localPosition_, localRotation_, localScale_);
    if (parent_ != nullptr) {
        world_ = parent_->localToWorld() * local;
        // The rotation is kept apart from the matrix, where scale is mixed in; normalizing at each
        // level stops rounding errors from building up.
        worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        world_ = local;
        worldRotation_ = localRotation_;
    }
    dirty_ = false;
    staleRead_ = false;
}

Vec3 Transform::stalePosition() const {
    // The first read after a move works out the position alone; a second one does the whole
    // refresh, so that later reads find it ready. The next move starts this over.
    if (staleRead_) {
        refreshWorld();
        return Vec3(world_[3]);
    }
    staleRead_ = true;
    return positionFromParent();
}

Vec3 Transform::positionFromParent() const {
    if (parent_ == nullptr) return localPosition_;
    // The last column of parent x trs(local), summed in the order of the matrix product.
    const Mat4& m = parent_->localToWorld();
    const Vec3& p = localPosition_;
    // Float sums depend on their order, and this one must give the same bits as world_[3]. An
    // unrotated parent at (10, 0, 0) with scale 2 takes local (1, 2, 3) to (12, 4, 6).
    return Vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * 1.0f);
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 Transform::lossyScale() const {
    const Mat4& m = localToWorld();
    // Undoing the rotation leaves the scale on the diagonal with its sign; skew from a rotated
    // child under uneven scale is dropped. Scale 3 under an unrotated parent of scale 2 gives 6.
    const Mat3 r = glm::mat3_cast(glm::inverse(rotation()));
    const Mat3 s = r * Mat3(m);
    return {s[0][0], s[1][1], s[2][2]};
}

void Transform::setPosition(const Vec3& p) {
    if (parent_ != nullptr) {
        localPosition_ = parent_->inverseTransformPoint(p);
    } else {
        localPosition_ = p;
    }
    markDirty();
}

void Transform::setRotation(const Quat& r) {
    if (parent_ != nullptr) {
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * r);
    } else {
        localRotation_ = glm::normalize(r);
    }
    markDirty();
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& r) {
    if (parent_ != nullptr) {
        localPosition_ = parent_->inverseTransformPoint(p);
        localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * r);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(r);
    }
    markDirty();
}

Vec3 Transform::forward() const { return rotation() * math::kForward; }
Vec3 Transform::right() const { return rotation() * math::kRight; }
Vec3 Transform::up() const { return rotation() * math::kUp; }

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }

Vec3 Transform::inverseTransformPoint(const Vec3& p) const {
    return Vec3(glm::inverse(localToWorld()) * Vec4(p, 1));
}

Vec3 Transform::transformDirection(const Vec3& d) const { return rotation() * d; }

Vec3 Transform::inverseTransformDirection(const Vec3& d) const {
    return glm::inverse(rotation()) * d;
}

// With w = 0 the translation drops out but scale still applies; transformDirection uses the
// rotation alone and keeps the length.
Vec3 Transform::transformVector(const Vec3& v) const { return Vec3(localToWorld() * Vec4(v, 0)); }

Vec3 Transform::inverseTransformVector(const Vec3& v) const {
    return Vec3(glm::inverse(localToWorld()) * Vec4(v, 0));
}

void Transform::translate(const Vec3& delta, Space space) {
    setPosition(position() + (space == Space::Self ? transformDirection(delta) : delta));
}

void Transform::rotate(const Vec3& eulerDegrees, Space space) {
    const Quat q = math::euler(eulerDegrees);
    if (space == Space::Self) {
        setLocalRotation(localRotation_ * q);
    } else {
        setRotation(q * rotation());
    }
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat q = math::angleAxis(degrees, axis);
    // The offset from the point is turned and added back: half a turn about the y axis through the
    // origin takes (1, 0, 0) to (-1, 0, 0).
    setPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 d = target - position();
    // Closer than 1e-6 there is no usable direction, so the rotation stays as it was.
    if (glm::dot(d, d) < 1e-12f) return;
    setRotation(math::lookRotation(d, worldUp));
}

void Transform::detachFromParent() {
    if (parent_ == nullptr) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // isChildOf is also true for the transform itself, so this refuses any parent that would close
    // a loop.
    if (parent != nullptr && parent->isChildOf(*this)) return;
    const Vec3 p = position();
    const Quat r = rotation();
    const Vec3 s = lossyScale();
    // Carried across the change of parent: version 7 under a new parent at 10 stores -3, wrapped
    // as unsigned, so the sum is 7 again and markDirty makes it 8.
    const uint64_t version = poseVersion();
    detachFromParent();
    parent_ = parent;
    if (parent_ != nullptr) parent_->children_.push_back(this);
    // The new ancestors bring their own counts: the version (and every descendant's)
    // goes on from where it was, whatever the new parent's count.
    ownVersion_ = version - (parent_ != nullptr ? parent_->poseVersion() : 0);
    if (worldPositionStays) {
        if (parent_ != nullptr) {
            localPosition_ = parent_->inverseTransformPoint(p);
            localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * r);
            const Vec3 ps = parent_->lossyScale();
            // On each axis, world scale 6 under a parent scale of 2 becomes 3; where the parent's
            // scale is 0 the world value is kept, to avoid dividing by it.
            localScale_ = Vec3(ps.x != 0 ? s.x / ps.x : s.x, ps.y != 0 ? s.y / ps.y : s.y,
                               ps.z != 0 ? s.z / ps.z : s.z);
        } else {
            localPosition_ = p;
            localRotation_ = r;
            localScale_ = s;
        }
    }
    markDirty();
    owner_->hierarchyChanged();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return t;
}

// Goes down one level per path part, taking the first child of that name and never going back to
// try a second one. An empty path gives nullptr, and "a/" gives the same as "a".
Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t != nullptr) {
        const size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_) {
            if (c->owner_->name() == head) {
                next = c;
                break;
            }
        }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t == this ? nullptr : t);
}

// Searches depth first, so a match deep under the first child wins over a direct second child.
Transform* Transform::findDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->owner_->name() == name) return c;
        if (Transform* t = c->findDeep(name)) return t;
    }
    return nullptr;
}

bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace engine
