/*
 * Builds a human figure on a bone rig and can fold it into a sitting pose. build() scales the
 * proportions to the wanted height, creates the rig, hangs a mesh on each visible bone and gives
 * the larger bones ragdoll bodies and joints; a walker also gets a body and capsule on the root.
 * These steps, and poseSeated() later, share no stored handles: they find the bones by name under
 * the root, so the rig has to exist first. The look functions supply the colours, hair and sleeves
 * that the meshes are made with.
 */
#include "content/models/HumanModel.h"

#include <algorithm>
#include <array>

#include "content/animation/HumanoidRig.h"
#include "content/models/ContentLayers.h"
#include "content/models/MeshBuilder.h"
#include "content/models/ModelParts.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConeTwistJoint.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content {

using engine::GameObject;
using engine::HumanBone;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

using model_parts::at;

// Searches the whole tree below the root by bone name. limbMeshes() and ragdoll() use the result
// unchecked and so need a complete rig, while poseSeated() skips a bone that isn't found.
engine::Transform* bone(GameObject& root, HumanBone b) {
    return root.transform().findDeep(engine::humanBoneName(b));
}

// The limb meshes, each in its bone's space (the rest pose has every bone unrotated, so
// those axes are the figure's: +Y up, +Z forward, -X left).
void limbMeshes(GameObject& root, const HumanoidProportions& p, const HumanLook& look, float s) {
    auto material = engine::Material::create("Figure", engine::Shader::Lit);
    // Adds one mesh to one bone; all of them share a material, as the colours are in the meshes.
    // In the sizes below, lengths from p are already scaled to the figure, so only the plain
    // constants are multiplied by s. Scaling a p value again would pull the limbs off their
    // joints.
    auto put = [&](HumanBone b, const MeshBuilder& mesh) {
        engine::Transform* t = bone(root, b);
        auto& r = t->gameObject().addComponent<engine::MeshRenderer>();
        r.setMesh(mesh.build(std::string(engine::humanBoneName(b))));
        r.setSharedMaterial(material);
    };
    // Sleeve length shows on the lower arm only; the upper arm takes the shirt's colour either
    // way.
    const Vec4 sleeve = look.longSleeves ? look.shirt : look.skin;
    {
        MeshBuilder m;
        m.box(at({0, 0.01f * s, 0}), Vec3(0.34f, 0.2f, 0.22f) * s, look.trousers);
        put(HumanBone::Hips, m);
    }
    {
        MeshBuilder m;
        // The box starts at the spine bone and ends 6 cm (times s) above the spine's length,
        // overlapping the chest so that no gap opens when the back bends.
        m.box(at({0, p.spineLength * 0.5f + 0.03f * s, 0}), Vec3(0.31f, p.spineLength + 0.06f * s, 0.2f * s), look.shirt);
        put(HumanBone::Spine, m);
    }
    {
        MeshBuilder m;
        const float h = p.shoulderHeight + 0.05f * s;
        m.box(at({0, h * 0.5f, 0}), Vec3(0.4f * s, h, 0.23f * s), look.shirt);
        put(HumanBone::Chest, m);
    }
    {
        MeshBuilder m;
        m.cylinder(at({0, p.headHeight * 0.5f, 0}), 0.055f * s, p.headHeight + 0.04f * s, 8, look.skin);
        put(HumanBone::Neck, m);
    }
    {
        MeshBuilder m;
        const Vec3 c(0, 0.1f * s, 0.01f * s);
        m.sphere(at(c) * glm::scale(Mat4(1), Vec3(1, 1.15f, 1.05f)), 0.115f * s, 12, 8, look.skin);
        const Vec4 eye(0.08f, 0.06f, 0.05f, 1);
        // The eyes sit on the face: at 4 cm to the side and 2 cm up, the stretched head's surface
        // is about 0.112 in front of its centre, so half of each 1 cm box shows.
        m.box(at(c + Vec3(-0.04f, 0.02f, 0.112f) * s), Vec3(0.025f, 0.02f, 0.01f) * s, eye);
        m.box(at(c + Vec3(0.04f, 0.02f, 0.112f) * s), Vec3(0.025f, 0.02f, 0.01f) * s, eye);
        switch (look.hairStyle) {
            case HairStyle::Short:
                // Moved up and back, the hair covers the crown (0.147 above the head's centre
                // against the skull's 0.132) but stays behind the face (0.113 forward against
                // 0.121). A larger size or a smaller shift can swallow the eyes.
                m.sphere(at(c + Vec3(0, 0.035f, -0.012f) * s) * glm::scale(Mat4(1), Vec3(1.04f, 0.95f, 1.06f)),
                         0.118f * s, 12, 6, look.hair);
                break;
            case HairStyle::Long:
                m.sphere(at(c + Vec3(0, 0.035f, -0.012f) * s) * glm::scale(Mat4(1), Vec3(1.08f, 0.98f, 1.1f)),
                         0.12f * s, 12, 6, look.hair);
                m.box(at(c + Vec3(0, -0.1f, -0.09f) * s), Vec3(0.23f, 0.3f, 0.07f) * s, look.hair);
                break;
            case HairStyle::Cap:
                m.cylinder(at(c + Vec3(0, 0.09f, 0) * s), 0.125f * s, 0.07f * s, 12, look.hair);
                m.box(at(c + Vec3(0, 0.065f, 0.14f) * s), Vec3(0.2f, 0.02f, 0.1f) * s, look.hair);
                break;
        }
        put(HumanBone::Head, m);
    }
    // Both sides use the same shapes, since the rig's bones carry the left and right offsets. Each
    // limb box hangs down from its joint by half its length; the upper ones are 4 cm longer than
    // their bone, 2 cm past each end, to cover the joints when they bend.
    for (const bool left : {true, false}) {
        {
            MeshBuilder m;
            m.box(at({0, -p.upperArmLength * 0.5f, 0}), Vec3(0.1f * s, p.upperArmLength + 0.04f * s, 0.11f * s), look.shirt);
            put(left ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm, m);
        }
        {
            MeshBuilder m;
            m.box(at({0, -p.lowerArmLength * 0.5f, 0}), Vec3(0.085f * s, p.lowerArmLength, 0.095f * s), sleeve);
            put(left ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm, m);
        }
        {
            MeshBuilder m;
            m.box(at({0, -0.075f * s, 0.01f * s}), Vec3(0.07f, 0.15f, 0.09f) * s, look.skin);
            put(left ? HumanBone::LeftHand : HumanBone::RightHand, m);
        }
        {
            MeshBuilder m;
            m.box(at({0, -p.upperLegLength * 0.5f, 0}), Vec3(0.15f * s, p.upperLegLength + 0.04f * s, 0.16f * s),
                  look.trousers);
            put(left ? HumanBone::LeftUpperLeg : HumanBone::RightUpperLeg, m);
        }
        {
            MeshBuilder m;
            m.box(at({0, -p.lowerLegLength * 0.5f, 0}), Vec3(0.12f * s, p.lowerLegLength, 0.13f * s), look.trousers);
            put(left ? HumanBone::LeftLowerLeg : HumanBone::RightLowerLeg, m);
        }
        {
            MeshBuilder m;
            // Shifted 6 cm forward, the 26 cm shoe reaches 19 cm ahead of the ankle and 7 cm
            // behind it.
            m.box(at({0, -p.ankleHeight * 0.5f, 0.06f * s}), Vec3(0.1f * s, p.ankleHeight + 0.01f * s, 0.26f * s),
                  look.shoes);
            put(left ? HumanBone::LeftFoot : HumanBone::RightFoot, m);
        }
    }
}

// The ragdoll: one body per big bone, held kinematic, with its collider switched off.
void ragdoll(GameObject& root, const HumanoidProportions& p, float totalMass, float s) {
    struct Part {
        HumanBone bone;
        HumanBone joinedTo;  // the parent body; itself for the hips
        float massShare;
    };
    // A parent has to come before the parts joined to it, because the loop fetches the parent's
    // rigid body while making the joint, and it is only there once the parent's own turn has
    // passed. The shares add up to 0.91; spine, neck, hands and feet get no body.
    const Part parts[] = {
        {HumanBone::Hips, HumanBone::Hips, 0.16f},          {HumanBone::Chest, HumanBone::Hips, 0.2f},
        {HumanBone::Head, HumanBone::Chest, 0.08f},         {HumanBone::LeftUpperArm, HumanBone::Chest, 0.03f},
        {HumanBone::LeftLowerArm, HumanBone::LeftUpperArm, 0.025f},
        {HumanBone::RightUpperArm, HumanBone::Chest, 0.03f},
        {HumanBone::RightLowerArm, HumanBone::RightUpperArm, 0.025f},
        {HumanBone::LeftUpperLeg, HumanBone::Hips, 0.11f},  {HumanBone::LeftLowerLeg, HumanBone::LeftUpperLeg, 0.07f},
        {HumanBone::RightUpperLeg, HumanBone::Hips, 0.11f}, {HumanBone::RightLowerLeg, HumanBone::RightUpperLeg, 0.07f},
    };
    for (const Part& part : parts) {
        GameObject& o = bone(root, part.bone)->gameObject();
        o.setLayer(ContentLayers::kRagdoll);
        o.setTag("Human");
        auto& body = o.addComponent<engine::RigidBody>();
        // At 75 kg a lower arm weighs 1.9 kg. The floor of 0.5 kg matters for light figures only:
        // at 10 kg the same arm would come to 0.25.
        body.setMass(std::max(0.5f, totalMass * part.massShare));
        body.setKinematic(true);
        engine::Collider* collider = nullptr;
        switch (part.bone) {
            case HumanBone::Hips: {
                auto& c = o.addComponent<engine::BoxCollider>();
                c.setSize(Vec3(0.32f, 0.22f, 0.22f) * s);
                collider = &c;
                break;
            }
            case HumanBone::Chest: {
                auto& c = o.addComponent<engine::BoxCollider>();
                c.setCenter({0, p.shoulderHeight * 0.5f, 0});
                c.setSize(Vec3(0.38f * s, p.shoulderHeight + 0.1f * s, 0.22f * s));
                collider = &c;
                break;
            }
            case HumanBone::Head: {
                auto& c = o.addComponent<engine::SphereCollider>();
                c.setCenter({0, 0.1f * s, 0});
                c.setRadius(0.12f * s);
                collider = &c;
                break;
            }
            // The eight arm and leg segments: a capsule as long as the bone, centred halfway down
            // it, as the limb's mesh is.
            default: {
                const bool arm = part.bone == HumanBone::LeftUpperArm || part.bone == HumanBone::LeftLowerArm ||
                                 part.bone == HumanBone::RightUpperArm || part.bone == HumanBone::RightLowerArm;
                const bool upper = part.bone == HumanBone::LeftUpperArm || part.bone == HumanBone::RightUpperArm ||
                                   part.bone == HumanBone::LeftUpperLeg || part.bone == HumanBone::RightUpperLeg;
                const float length = arm ? (upper ? p.upperArmLength : p.lowerArmLength)
                                         : (upper ? p.upperLegLength : p.lowerLegLength);
                auto& c = o.addComponent<engine::CapsuleCollider>();
                c.setRadius((arm ? 0.05f : 0.075f) * s);
                c.setHeight(length);
                c.setCenter({0, -length * 0.5f, 0});
                collider = &c;
                break;
            }
        }
        collider->setEnabled(false);
        // The hips name themselves as parent: they are the root of the joint tree and get no
        // joint.
        if (part.joinedTo == part.bone) continue;
        auto* parentBody = bone(root, part.joinedTo)->gameObject().getComponent<engine::RigidBody>();
        const bool hinge = part.bone == HumanBone::LeftLowerArm || part.bone == HumanBone::RightLowerArm ||
                           part.bone == HumanBone::LeftLowerLeg || part.bone == HumanBone::RightLowerLeg;
        if (hinge) {
            auto& j = o.addComponent<engine::HingeJoint>();
            j.setConnectedBody(parentBody);
            // Both hinges turn about the figure's sideways axis, where a positive angle swings the
            // limb's lower end back. The seated pose keeps within the limits below: knees at 80 in
            // 0 to 140, elbows at -40 in -140 to 0.
            j.setAxis({1, 0, 0});
            const bool leg = part.bone == HumanBone::LeftLowerLeg || part.bone == HumanBone::RightLowerLeg;
            // Knees bend backwards, elbows forwards.
            j.setLimits(leg ? 0.0f : -140.0f, leg ? 140.0f : 0.0f);
            j.setUseLimits(true);
        } else {
            auto& j = o.addComponent<engine::ConeTwistJoint>();
            j.setConnectedBody(parentBody);
            j.setAxis({0, -1, 0});
            j.setSwingAxis({1, 0, 0});
            const bool head = part.bone == HumanBone::Head;
            const bool spine = part.bone == HumanBone::Chest;
            // Upper arms and upper legs get 70, 50 and 25 degrees, the chest 30, 25 and 25, and
            // the head 30, 25 and 40, so the trunk stays stiffer than the limbs.
            j.setLimits(head || spine ? 30.0f : 70.0f, head || spine ? 25.0f : 50.0f, head ? 40.0f : 25.0f);
        }
    }
}

}  // namespace

GameObject& HumanModel::build(engine::Scene& scene, const std::string& name, const HumanDesign& design) {
    return scene.build([&]() -> GameObject& {
        ContentLayers::define();
        GameObject& root = scene.createObject(name);
        root.setTag("Human");
        root.setLayer(ContentLayers::kHuman);
        // Heights are held to 1.0 to 2.3 m, and 1.8 m gives a scale of 1. The car's 1.76 m driver
        // gets 0.978; a height of 0.5 is built as 1.0, with 0.556.
        const float s = std::clamp(design.height, 1.0f, 2.3f) / 1.8f;
        HumanoidProportions p;
        // Scales the proportions in place, before the rig and the meshes read them. A length added
        // to HumanoidProportions has to join this list, or it keeps its unscaled size.
        for (float* f : {&p.upperLegLength, &p.lowerLegLength, &p.ankleHeight, &p.hipWidth, &p.spineLength,
                         &p.chestLength, &p.neckHeight, &p.headHeight, &p.shoulderHeight, &p.shoulderWidth,
                         &p.upperArmLength, &p.lowerArmLength})
            *f *= s;
        buildHumanoidRig(root, p);
        limbMeshes(root, p, design.look, s);
        ragdoll(root, p, std::max(design.mass, 1.0f), s);
        // Only a walker can be pushed about as one body. Its rotation is frozen so that the
        // capsule can't topple, and the capsule, as tall as the figure and centred at half that
        // height, stands on the root's origin. Seated drivers and riders go without.
        if (design.walker) {
            auto& body = root.addComponent<engine::RigidBody>();
            body.setMass(std::max(design.mass, 1.0f));
            body.setConstraints(engine::RigidbodyConstraints::FreezeRotation);
            auto& capsule = root.addComponent<engine::CapsuleCollider>();
            capsule.setRadius(0.3f * s);
            capsule.setHeight(1.8f * s);
            capsule.setCenter({0, 0.9f * s, 0});
        }
        root.addComponent<engine::AudioSource>();
        return root;
    });
}

// Bends a standing figure into a seat by setting bone rotations relative to their parents; the
// root itself stays where the caller put it.
void HumanModel::poseSeated(GameObject& figure) {
    using engine::math::euler;
    auto turn = [&](HumanBone b, float x, float z = 0) {
        if (engine::Transform* t = bone(figure, b)) t->setLocalRotation(euler(x, 0, z));
    };
    if (engine::Transform* hips = bone(figure, HumanBone::Hips)) {
        Vec3 p = hips->localPosition();
        // The drop is a fixed share of the hip height, so it suits figures of any size: hips at
        // 0.95 m go down to 0.53. It works from the current height, so call this once per figure;
        // a second call would lower the hips again, to about 0.30.
        p.y -= 0.42f * p.y / 0.95f;
        hips->setLocalPosition(p);
    }
    // The thighs swing forward to nearly level, and the knees bend back by 80, which leaves the
    // shins 5 degrees from upright.
    turn(HumanBone::LeftUpperLeg, -85);
    turn(HumanBone::RightUpperLeg, -85);
    turn(HumanBone::LeftLowerLeg, 80);
    turn(HumanBone::RightLowerLeg, 80);
    // The 8 degrees about Z, opposite in sign for the two arms, spread the elbows outwards. Upper
    // and lower arm add up to about 80 degrees, so the forearms reach forward almost level.
    turn(HumanBone::LeftUpperArm, -40, -8);
    turn(HumanBone::RightUpperArm, -40, 8);
    turn(HumanBone::LeftLowerArm, -40);
    turn(HumanBone::RightLowerArm, -40);
}

HumanLook HumanModel::playerLook() { return {}; }

HumanLook HumanModel::companionLook() {
    HumanLook l;
    l.skin = {0.93f, 0.76f, 0.64f, 1};
    l.hair = {0.55f, 0.25f, 0.1f, 1};
    l.shirt = {0.85f, 0.2f, 0.38f, 1};
    l.trousers = {0.9f, 0.88f, 0.82f, 1};
    l.shoes = {0.55f, 0.12f, 0.15f, 1};
    l.hairStyle = HairStyle::Long;
    return l;
}

HumanLook HumanModel::pedestrianLook(int variant) {
    // Built once, on the first call. Fields not set here keep HumanLook's defaults, such as the
    // skin of look 1 and the hair colour of look 3. The entries written need at least four places
    // in the array.
    static const std::array<HumanLook, kPedestrianLooks> looks = [] {
        std::array<HumanLook, kPedestrianLooks> a{};
        a[0].skin = {0.55f, 0.38f, 0.27f, 1};
        a[0].shirt = {0.85f, 0.7f, 0.2f, 1};
        a[0].trousers = {0.3f, 0.28f, 0.25f, 1};
        a[0].hair = {0.05f, 0.05f, 0.05f, 1};
        a[1].shirt = {0.25f, 0.55f, 0.3f, 1};
        a[1].trousers = {0.12f, 0.12f, 0.14f, 1};
        a[1].hair = {0.3f, 0.3f, 0.32f, 1};
        a[1].hairStyle = HairStyle::Cap;
        a[1].longSleeves = true;
        a[2].skin = {0.95f, 0.8f, 0.7f, 1};
        a[2].shirt = {0.55f, 0.35f, 0.7f, 1};
        a[2].trousers = {0.2f, 0.25f, 0.5f, 1};
        a[2].hair = {0.8f, 0.65f, 0.3f, 1};
        a[2].hairStyle = HairStyle::Long;
        a[3].skin = {0.42f, 0.28f, 0.2f, 1};
        a[3].shirt = {0.9f, 0.9f, 0.88f, 1};
        a[3].trousers = {0.45f, 0.35f, 0.22f, 1};
        a[3].hairStyle = HairStyle::Short;
        a[3].longSleeves = true;
        return a;
    }();
    // Any variant number is valid, negative ones included: % can give a negative remainder, so the
    // count is added and the remainder taken again. With four looks, 5 gives look 1 and -1 gives
    // look 3.
    return looks[size_t(((variant % kPedestrianLooks) + kPedestrianLooks) % kPedestrianLooks)];
}

}  // namespace content
