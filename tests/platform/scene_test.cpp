/*
 * Exercises the node tree and what is built on it: tweens, animators, scenes, tile layers, the
 * camera and prefabs. Parents own their children, so the raw pointers used here stay valid only
 * while the node remains in its tree or in a returned owner. The scene advances tweens and delayed
 * removals through Update, and answers point queries from the nodes' world positions. Prefabs are
 * parsed from JSON into a template tree that is copied on each instantiation. Most checks use
 * small numbers that can be worked out by hand.
 */
#include "platform/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace twd {
namespace {

TEST(NodeTest, FindChildrenByNameAndPath) {
    Node root("Root");
    Node* knight = root.AddChild("Knight");
    Node* graphic = knight->AddChild("Graphic");
    Node* mast = graphic->AddChild("boat-mast");
    root.AddChild("Knight");  // a second of the same name: the first wins

    EXPECT_EQ(root.Find("Knight"), knight);
    EXPECT_EQ(root.Find("Graphic"), nullptr) << "Find looks at direct children only";
    EXPECT_EQ(root.FindPath("Knight/Graphic/boat-mast"), mast);
    EXPECT_EQ(knight->FindPath("Graphic"), graphic);
    // Each step of a path must name a direct child, so leaving out Graphic fails. A trailing slash
    // asks for a child with an empty name and fails too.
    EXPECT_EQ(root.FindPath("Knight/boat-mast"), nullptr);
    EXPECT_EQ(root.FindPath("Knight/Graphic/"), nullptr);
    EXPECT_EQ(root.FindDeep("boat-mast"), mast);
    EXPECT_EQ(mast->parent(), graphic);

    // Detach hands ownership to the caller, so graphic and mast stay alive through this variable
    // after leaving the tree. A second Detach finds no such child and returns null.
    auto detached = knight->Detach(graphic);
    ASSERT_EQ(detached.get(), graphic);
    EXPECT_EQ(graphic->parent(), nullptr);
    EXPECT_EQ(root.FindDeep("boat-mast"), nullptr);
    EXPECT_EQ(knight->Detach(graphic), nullptr);
}

TEST(NodeTest, HierarchyPositionScaleAlphaAndActivity) {
    Node root("Root");
    root.position = {10, 20, 5};
    root.scale = {2, 3};
    root.colour.a = 128;
    Node* child = root.AddChild("c");
    child->position = {1, 1, -1};
    child->colour.a = 255;
    // The parent's scale applies to x and y but not z: 10 + 2 * 1 = 12, 20 + 3 * 1 = 23 and 5 - 1
    // = 4.
    EXPECT_EQ(child->WorldPosition(), (Vec3{12, 23, 4}));
    EXPECT_EQ(child->WorldScale(), (Vec2{2, 3}));
    // Alphas multiply as fractions down the tree, here 128/255 times 255/255.
    EXPECT_NEAR(child->WorldAlpha(), 128 / 255.0f, 1e-6);
    EXPECT_TRUE(child->ActiveInHierarchy());
    root.active = false;
    // The child's own flag is still set; the inactive parent alone switches it off.
    EXPECT_FALSE(child->ActiveInHierarchy());
}

TEST(NodeTest, CloneIsADeepIndependentCopy) {
    Node src("Castle");
    src.tag = "castle";
    src.position = {1, 2, 3};
    src.sprite.name = "castle-camp";
    src.collider.enabled = true;
    src.values["kind"] = "x";
    src.animator.transitions["open"] = "Opened";
    // Firing before the copy gives the source both a changed state and a trigger history. The copy
    // must keep the first and drop the second.
    src.animator.SetTrigger("open");
    src.AddChild("Flag")->AddChild("Pole");

    auto copy = src.Clone();
    EXPECT_EQ(copy->name, "Castle");
    EXPECT_EQ(copy->tag, "castle");
    EXPECT_EQ(copy->position, src.position);
    EXPECT_EQ(copy->sprite.name, "castle-camp");
    EXPECT_TRUE(copy->collider.enabled);
    EXPECT_EQ(copy->values.at("kind"), "x");
    EXPECT_EQ(copy->animator.state, "Opened");
    EXPECT_TRUE(copy->animator.fired.empty()) << "a copy starts with no trigger history";
    Node* pole = copy->FindPath("Flag/Pole");
    ASSERT_NE(pole, nullptr);
    // The copied nodes must point to parents inside the copy, not back into the source.
    EXPECT_EQ(pole->parent()->parent(), copy.get());
    // Renaming the copied node must leave the same path in the source intact.
    pole->name = "changed";
    EXPECT_NE(src.FindPath("Flag/Pole"), nullptr);
}

TEST(NodeTest, TweensRunTheirCourseAndReplaceEachOther) {
    Node n("n");
    // The last argument turns easing off, so progress is linear: a quarter of a second covers a
    // quarter of the way to 10.
    n.TweenTo(TweenTarget::Position, {10, 0, 0}, 1.0f, false);
    n.StepTweens(0.25f);
    EXPECT_NEAR(n.position.x, 2.5f, 1e-5);
    // This brings the total to 1.25 seconds for a one-second tween. The value must stop at the
    // target, and the finished tween must leave the list.
    n.StepTweens(1.0f);
    EXPECT_EQ(n.position.x, 10.0f) << "ends exactly on the target";
    EXPECT_TRUE(n.tweens.empty());

    // An alpha target is a fraction in x, while the colour holds 0 to 255. Half way from 255 to 0
    // is 127.5, hence the tolerance of 1.
    n.TweenTo(TweenTarget::Alpha, {0, 0, 0}, 2.0f);
    n.StepTweens(1.0f);
    EXPECT_NEAR(n.colour.a, 128, 1) << "eased half way is still half way";
    n.TweenTo(TweenTarget::Alpha, {1, 0, 0}, 0.0f);
    EXPECT_EQ(n.colour.a, 255) << "a zero-length tween applies at once and replaces the running one";
    EXPECT_TRUE(n.tweens.empty());

    // The animator's speed also scales tween time, so a step of 0.5 at speed 2 completes the
    // one-second tween.
    n.animator.speed = 2.0f;
    n.TweenTo(TweenTarget::Scale, {3, 5, 0}, 1.0f, false);
    n.StepTweens(0.5f);
    EXPECT_EQ(n.scale, (Vec2{3, 5}));
}

TEST(AnimatorTest, TriggersMoveToTheirStates) {
    Animator a;
    a.state = "Idle";
    a.transitions = {{"walk", "Walking"}};
    // A trigger without a transition leaves the state alone but is still recorded as fired.
    a.SetTrigger("jump");
    EXPECT_EQ(a.state, "Idle");
    a.SetTrigger("walk");
    EXPECT_EQ(a.state, "Walking");
    EXPECT_TRUE(a.Fired("jump"));
    EXPECT_FALSE(a.Fired("run"));
    a.SetBool("open", true);
    EXPECT_TRUE(a.GetBool("open"));
    EXPECT_FALSE(a.GetBool("other"));
}

TEST(SceneTest, DelayedDestroy) {
    Scene s;
    Node* now = s.root().AddChild("now");
    Node* later = s.root().AddChild("later");
    later->AddChild("kid");
    // Without a delay the node is hidden at once but removed only by the next Update, so the
    // pointer can still be read just below.
    s.Destroy(now);
    s.Destroy(later, 1.0f);
    EXPECT_FALSE(now->active) << "gone from view at once";
    EXPECT_TRUE(later->active);
    s.Update(0.5f);
    EXPECT_EQ(s.root().Find("now"), nullptr);
    EXPECT_NE(s.root().Find("later"), nullptr);
    // The steps add up to 1.1 seconds, past the delay of 1. The removed nodes are gone after this,
    // so the test looks them up by name instead of using the old pointers.
    s.Update(0.6f);
    EXPECT_EQ(s.root().Find("later"), nullptr);
    s.Destroy(nullptr);
}

// The update walks only branches marked as having work; work that appears deep in a branch
// the last walk found idle, or arrives with a subtree attached later, must still run.
TEST(SceneTest, UpdateFindsWorkInIdleBranchesAndAttachedSubtrees) {
    Scene s;
    Node* deep = s.root().AddChild("a")->AddChild("b")->AddChild("c");
    Node* idle = s.root().AddChild("idle");
    // The mark for pending work must reach from this node up to the root, or Update would never
    // get down to it.
    deep->TweenTo(TweenTarget::Position, {4, 0, 0}, 1.0f, false);
    s.Update(1.0f);
    EXPECT_EQ(deep->position.x, 4.0f);
    EXPECT_FALSE(s.root().has_work()) << "nothing left: the next frames skip the walk";
    EXPECT_FALSE(idle->has_work());

    // The last walk cleared the marks on this branch, so a new tween has to set them again.
    deep->TweenTo(TweenTarget::Position, {0, 0, 0}, 1.0f, false);
    s.Update(0.5f);
    EXPECT_EQ(deep->position.x, 2.0f);

    auto loose = std::make_unique<Node>("loose");
    Node* kid = loose->AddChild("kid");
    // This tween starts while its tree is outside the scene, so no mark can reach the root yet.
    // Attaching the subtree must carry the mark up through idle.
    kid->TweenTo(TweenTarget::Scale, {2, 2, 0}, 1.0f, false);
    idle->AddChild(std::move(loose));
    s.Update(1.0f);
    EXPECT_EQ(kid->scale, (Vec2{2, 2}));
    EXPECT_EQ(deep->position.x, 0.0f);
    // A delayed removal is work as well and must mark a branch that has just gone idle.
    s.Destroy(kid, 0.5f);
    s.Update(0.6f);
    EXPECT_EQ(idle->FindPath("loose/kid"), nullptr);
}

TEST(SceneTest, PointQueryPicksTheNearestActiveCollider) {
    Scene s;
    auto box = [&](const char* _name, float _x, float _y, float _z) {
        Node* n = s.root().AddChild(_name);
        n->position = {_x, _y, _z};
        n->collider.enabled = true;
        return n;
    };
    Node* far = box("far", 0, 0, 5);
    Node* near = box("near", 0, 0, 1);
    Node* nearer_but_off = box("hidden", 0, 0, 0);
    // At z 0 this node would beat near at z 1, and the one below at z -1 would beat both. Each is
    // left out for a different reason: an inactive node and a disabled collider.
    nearer_but_off->active = false;
    Node* disabled = box("disabled", 0, 0, -1);
    disabled->collider.enabled = false;
    Node* side = box("side", 3, 0, 9);
    side->collider.width = 2;
    side->collider.offset_y = 1;

    // The boxes of near and far share a centre, so z decides, and the smaller value wins.
    EXPECT_EQ(s.PointQuery({0.2f, -0.3f}), near);
    near->active = false;
    EXPECT_EQ(s.PointQuery({0.2f, -0.3f}), far);
    // A width of 2 around x = 3 covers 2 to 4, so 3.9 is inside.
    EXPECT_EQ(s.PointQuery({3.9f, 1.4f}), side);
    EXPECT_EQ(s.PointQuery({3.9f, -0.6f}), nullptr) << "the offset moved the box up";
    EXPECT_EQ(s.PointQuery({50, 50}), nullptr);

    // A child inherits its parent's position and scale.
    Node* parent = s.root().AddChild("parent");
    parent->position = {10, 10, 0};
    parent->scale = {4, 4};
    Node* kid = parent->AddChild("kid");
    kid->collider.enabled = true;
    // The point is 1.9 from the centre on both axes, a hit that depends on the parent's scale of 4
    // enlarging the child's box.
    EXPECT_EQ(s.PointQuery({11.9f, 8.1f}), kid);
}

TEST(SceneTest, InterfaceAndWorldCollidersAreAskedApart) {
    Scene s;
    Node* world = s.root().AddChild("world");
    world->collider.enabled = true;
    Node* ui = s.root().AddChild("ui");
    // The value on this node also governs its descendants: button carries none of its own, yet
    // counts as interface.
    ui->values["space"] = "screen";
    Node* button = ui->AddChild("button");
    button->collider.enabled = true;
    button->position = {0, 0, -5};
    Node* hidden = s.root().AddChild("hidden");
    hidden->values["space"] = "none";
    Node* unseen = hidden->AddChild("unseen");
    unseen->collider.enabled = true;
    // The three colliders overlap at the origin and the excluded ones have smaller z. If the
    // spaces were mixed, unseen at -9 or button at -5 would win over world at 0.
    unseen->position = {0, 0, -9};

    EXPECT_EQ(s.PointQuery({0.1f, 0.1f}), world) << "the interface is not in the world";
    EXPECT_EQ(s.PointQueryScreen({0.1f, 0.1f}), button);
    EXPECT_EQ(s.PointQueryScreen({3, 3}), nullptr);
    // Interface units: 15 across the screen's height, (0, 0) at its centre.
    Vec2 c = Scene::ScreenToInterface({960, 540}, 1920, 1080);
    EXPECT_FLOAT_EQ(c.x, 0);
    EXPECT_FLOAT_EQ(c.y, 0);
    Vec2 top_left = Scene::ScreenToInterface({0, 0}, 1920, 1080);
    EXPECT_FLOAT_EQ(top_left.y, 7.5f);
    // The vertical half is 7.5 units and the horizontal half follows the aspect ratio, about 13.33
    // here. Screen y grows downwards, so the top edge is positive.
    EXPECT_FLOAT_EQ(top_left.x, -7.5f * 1920 / 1080);
    Vec2 back = Scene::InterfaceToScreen(top_left, 1920, 1080);
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
}

TEST(TilemapTest, CellsListsColoursAndTransforms) {
    Tilemap t("land");
    EXPECT_EQ(t.Get(0, 0), nullptr);
    t.Set(2, 3, "coast", 4);
    t.Set(-1, -7, "sea", 1);
    t.Set(5, 5, "coast", 2);
    const TileCell* c = t.Get(2, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(t.ListName(c->list), "coast");
    EXPECT_EQ(c->piece, 4);
    EXPECT_EQ(t.Get(5, 5)->list, c->list) << "one list index per name";
    EXPECT_EQ(t.ListName(t.Get(-1, -7)->list), "sea");
    // An index that no list has gives an empty name instead of reading out of range.
    EXPECT_EQ(t.ListName(99), "");

    t.SetColour(2, 3, Colour{1, 2, 3, 4});
    EXPECT_EQ(t.Get(2, 3)->colour, (Colour{1, 2, 3, 4}));
    // Rotation is reduced to 0 to 3, also for negative input: -1 becomes 3, and 6 below becomes 2.
    t.SetTransform(2, 3, -1, true, false);
    EXPECT_EQ(t.Get(2, 3)->rotation, 3);
    EXPECT_TRUE(t.Get(2, 3)->mirror_x);
    t.SetTransform(2, 3, 6, false, true);
    EXPECT_EQ(t.Get(2, 3)->rotation, 2);
    t.SetColour(9, 9, Colour{});
    t.SetTransform(9, 9, 1, false, false);
    EXPECT_FALSE(t.Has(9, 9)) << "styling an empty cell does not create it";

    // An ordered map makes the comparison independent of the order in which ForEach visits the
    // cells.
    std::map<std::pair<int, int>, int> seen;
    t.ForEach([&](int _x, int _y, const TileCell& _c) { seen[{_x, _y}] = _c.piece; });
    EXPECT_EQ(seen, (std::map<std::pair<int, int>, int>{{{2, 3}, 4}, {{-1, -7}, 1}, {{5, 5}, 2}}));
    t.Clear(2, 3);
    EXPECT_FALSE(t.Has(2, 3));
    EXPECT_EQ(t.size(), 2u);
    t.ClearAll();
    EXPECT_EQ(t.size(), 0u);

    Scene s;
    EXPECT_EQ(s.FindLayer("fog"), nullptr);
    // Layer creates a missing layer, while FindLayer only looks, as the null result above shows.
    s.Layer("fog").Set(0, 0, "fog", 0);
    ASSERT_NE(s.FindLayer("fog"), nullptr);
    EXPECT_TRUE(s.FindLayer("fog")->Has(0, 0));
}

TEST(CameraTest, ScreenAndWorldRoundTrip) {
    Camera cam;
    cam.position = {12.5f, -3};
    cam.half_height = 6;
    const int w = 1280, h = 720;
    EXPECT_EQ(cam.ScreenToWorld({640, 360}, w, h), cam.position);
    // The view reaches half_height above the centre, so the top edge is -3 + 6 = 3. Half the width
    // is 6 * 1280 / 720, about 10.67, which puts the left edge near 1.83.
    Vec2 top_left = cam.ScreenToWorld({0, 0}, w, h);
    EXPECT_NEAR(top_left.y, 3.0f, 1e-4) << "screen y grows downwards";
    EXPECT_LT(top_left.x, cam.position.x);
    for (Vec2 p : {Vec2{0, 0}, Vec2{12.5f, -3}, Vec2{-40, 17.25f}}) {
        Vec2 back = cam.ScreenToWorld(cam.WorldToScreen(p, w, h), w, h);
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    EXPECT_FLOAT_EQ(cam.UnitsPerPixel(720), 12.0f / 720);
    // A window without height must give zero, here and in WorldToScreen, rather than divide by it.
    EXPECT_EQ(cam.UnitsPerPixel(0), 0.0f);
    EXPECT_EQ(cam.WorldToScreen({1, 1}, w, 0), (Vec2{0, 0}));
}

TEST(PrefabTest, ParsesANodeTree) {
    std::string err;
    auto p = Prefab::Parse(R"({"name": "Knight", "tag": "unit", "position": [1, 2, 3], "scale": [2, 2],
        "colour": [10, 20, 30, 40], "sprite": "knight-0",
        "collider": {"width": 0.8},
        "text": {"code": "hello", "size": 2},
        "animator": {"state": "Idle", "transitions": {"walk": "Walking"}},
        "values": {"kind": "boat", "count": 3},
        "children": [{"name": "Graphic", "children": [{"name": "boat-mast", "active": false}]}]})",
                           &err);
    ASSERT_NE(p, nullptr) << err;
    Node& n = *p->root;
    EXPECT_EQ(n.name, "Knight");
    EXPECT_EQ(n.tag, "unit");
    EXPECT_EQ(n.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(n.scale, (Vec2{2, 2}));
    EXPECT_EQ(n.colour, (Colour{10, 20, 30, 40}));
    EXPECT_EQ(n.sprite.name, "knight-0");
    // Giving a collider object is enough to enable it, even with only the width set. In the same
    // way, a text object sets has_text.
    EXPECT_TRUE(n.collider.enabled);
    EXPECT_FLOAT_EQ(n.collider.width, 0.8f);
    EXPECT_TRUE(n.has_text);
    EXPECT_EQ(n.text.code, "hello");
    EXPECT_EQ(n.animator.transitions.at("walk"), "Walking");
    EXPECT_EQ(n.values.at("kind"), "boat");
    // Values are kept as text, so the JSON number 3 is read back as "3".
    EXPECT_EQ(n.values.at("count"), "3");
    Node* mast = n.FindPath("Graphic/boat-mast");
    ASSERT_NE(mast, nullptr);
    EXPECT_FALSE(mast->active);

    Scene s;
    // The position passed in replaces the template's own (1, 2, 3).
    Node* a = s.Instantiate(*p, nullptr, {5, 5, 0});
    Node* b = s.Instantiate(*p, a, {1, 0, 0});
    EXPECT_EQ(a->position, (Vec3{5, 5, 0}));
    EXPECT_EQ(b->parent(), a);
    // The scene gets a copy, so the template stays unchanged and can be instantiated again, as
    // with b.
    EXPECT_NE(a, p->root.get());
}

TEST(PrefabTest, BadDocumentsGiveNullWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"truncated", R"({"name": "x")"},
        {"not an object", "[1]"},
        {"text as a coordinate", R"({"position": ["a", 1]})"},
        {"child not an object", R"({"children": [3]})"},
        {"colour out of kind", R"({"colour": [1, "x", 3]})"},
        {"transition not text", R"({"animator": {"transitions": {"a": 1}}})"},
    };
    for (auto [name, json] : cases) {
        // A fresh string for each case keeps a reason left by an earlier case from passing the
        // check.
        std::string err;
        EXPECT_EQ(Prefab::Parse(json, &err), nullptr) << name;
        EXPECT_FALSE(err.empty()) << name;
    }
    EXPECT_EQ(Prefab::Parse("{", nullptr), nullptr) << "no error sink is fine";
    std::string err;
    EXPECT_EQ(Prefab::LoadFile("/nonexistent/prefab.json", &err), nullptr);
    EXPECT_NE(err.find("/nonexistent/prefab.json"), std::string::npos);
}

TEST(PrefabTest, AMissingPrefabGivesANamedPlaceholder) {
    Scene s;
    s.SetScenesFolder((std::filesystem::temp_directory_path() / "twd-no-such-scenes").string());
    const Prefab* p = s.GetPrefab("Chest");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->root->name, "Chest");
    // The placeholder is kept like a loaded prefab, so the same name returns the same pointer.
    EXPECT_EQ(s.GetPrefab("Chest"), p) << "loaded once";
}

}  // namespace
}  // namespace twd
