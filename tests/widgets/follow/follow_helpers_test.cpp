/*
 * Checks three helpers that keep one object placed by another: a transform that copies a world
 * position plus an offset, a marker that sits at the end of a bar's fill, and a node put where
 * another camera sees its subject. The tests set up references and values, advance the player by
 * whole frames and read the position or anchors afterwards. To learn whether a frame wrote
 * anything, they often move the follower away first and see whether it is brought back. Missing or
 * destroyed references must leave it where it is.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/image_ex.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "widgets/follow/follow_process.h"
#include "widgets/follow/follow_scene_node.h"
#include "widgets/follow/ui_follow_ui.h"

namespace {

using Engine::Ref;
using Engine::SceneNode;
using Engine::Vector2;
using Engine::Vector3;

// Compares axis by axis within 0.001, so a failure names the axis that is off.
void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

class FollowHelpersTest : public Engine::UI::Testing::UITest {};

TEST_F(FollowHelpersTest, UIFollowUIFollowsTheWorldPositionPlusItsLocalOffset)
{
    // The follower's parent is scaled by 2, so the offset is in its units.
    Ref<SceneNode> parent = SceneNode::Create("Parent");
    // With this scale the local offset (1, -1) becomes (2, -2) in world units, which is the
    // difference in each position expected below.
    parent->GetTransform()->LocalScale({2, 2, 2});
    Ref<SceneNode> node = SceneNode::CreateChild(parent, "Follower");
    Ref<UIFollowUI> follow = node->AddComponent<UIFollowUI>();
    Ref<Engine::Transform> followed = SceneNode::Create("Followed")->GetTransform();
    followed->Position({10, 20, 30});
    follow->SetFollowUi(followed);
    follow->SetOffset({1, -1});
    // Placed at once from the last followed position (none yet: zero).
    ExpectNear(node->GetTransform()->Position(), {2, -2, 0});
    player_.StepFrame();
    ExpectNear(node->GetTransform()->Position(), {12, 18, 30});

    // Nothing while the followed position stays within (1e-5)^2.
    node->GetTransform()->Position({0, 0, 0});
    // As a float this lies about 2e-6 from 30, and its square, about 4e-12, is far below the limit
    // of 1e-10. The follower was put at zero just before, so any write would show.
    followed->Position({10, 20, 30.000001f});
    player_.StepFrame();
    ExpectNear(node->GetTransform()->Position(), {0, 0, 0});

    // A new transform at the last followed position is not followed until it moves.
    Ref<Engine::Transform> other = SceneNode::Create("Other")->GetTransform();
    other->Position({10, 20, 30.000001f});
    follow->SetFollowUi(other);
    player_.StepFrame();
    ExpectNear(node->GetTransform()->Position(), {0, 0, 0});
    // A real move ends the wait: (0, 0, 5) plus the scaled offset gives (2, -2, 5).
    other->Position({0, 0, 5});
    player_.StepFrame();
    ExpectNear(node->GetTransform()->Position(), {2, -2, 5});

    // With its followed transform destroyed, the follower keeps the last place it was given.
    Engine::DestroyImmediate(other->Node());
    player_.StepFrame();
    ExpectNear(node->GetTransform()->Position(), {2, -2, 5});
}

// The two components decide differently. FollowProcess wants both the Filled type and a horizontal
// method, while for FollowProcessEx the rows show a horizontal method being enough even with the
// Simple type.
TEST_F(FollowHelpersTest, TheFillMarkerFollowsOnlyHorizontalFillsOfItsKind)
{
    struct Case {
        const char* name;
        bool ex;
        ImageEx::Type type;
        Engine::UI::FillMethod method;
        bool follows;
    };
    using Engine::UI::FillMethod;
    const Case cases[] = {
        {"filled horizontal", false, ImageEx::Type::Filled, FillMethod::Horizontal, true},
        {"sliced", false, ImageEx::Type::Sliced, FillMethod::Horizontal, false},
        {"filled vertical", false, ImageEx::Type::Filled, FillMethod::Vertical, false},
        {"ex sliced-and-filled", true, ImageEx::Type::SlicedFilled, FillMethod::Horizontal, true},
        {"ex simple", true, ImageEx::Type::Simple, FillMethod::Horizontal, true},
        {"ex filled vertical", true, ImageEx::Type::Filled, FillMethod::Vertical, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets its own bar, destroyed at the end of the loop, so no marker or component
        // carries over to the next row.
        Ref<SceneNode> bar = AddRectNode(canvasNode_, "Bar");
        Ref<ImageEx> image = bar->AddComponent<ImageEx>();
        image->type(c.type);
        image->fillMethod(c.method);
        image->fillAmount(0.25f);
        Ref<Engine::UI::RectTransform> marker = RectOf(AddRectNode(bar, "Marker"));
        // The anchors start at x = 0.5, which differs from both fill amounts used. Following
        // changes just the horizontal part: anchor x becomes the fill amount and position x
        // becomes 0, while the y values 0.1, 0.9 and 8 must stay.
        marker->anchorMin({0.5f, 0.1f});
        marker->anchorMax({0.5f, 0.9f});
        marker->anchoredPosition({7, 8});
        if (c.ex) {
            bar->AddComponent<FollowProcessEx>()->target = marker;
        } else {
            bar->AddComponent<FollowProcess>()->target = marker;
        }
        player_.StepFrame();
        const float x = c.follows ? 0.25f : 0.5f;
        EXPECT_EQ(marker->anchorMin(), (Vector2{x, 0.1f}));
        EXPECT_EQ(marker->anchorMax(), (Vector2{x, 0.9f}));
        EXPECT_EQ(marker->anchoredPosition(), (Vector2{c.follows ? 0.0f : 7.0f, 8}));
        if (c.follows) {
            // A second amount shows that the marker is updated on later frames too, not merely
            // placed once.
            image->fillAmount(0.75f);
            player_.StepFrame();
            EXPECT_EQ(marker->anchorMin().x, 0.75f);
        }
        Engine::DestroyImmediate(bar);
    }
}

TEST_F(FollowHelpersTest, TheFillMarkerWaitsForItsImageAndTarget)
{
    Ref<SceneNode> bar = AddRectNode(canvasNode_, "Bar");
    Ref<FollowProcess> follow = bar->AddComponent<FollowProcess>();
    // Two frames run with neither image nor target, and the component has to get through them.
    player_.StepFrames(2);
    Ref<Engine::UI::RectTransform> marker = RectOf(AddRectNode(bar, "Marker"));
    follow->target = marker;
    player_.StepFrame();  // no image found before the first frame
    // The marker keeps its initial centred anchors: a target alone is not enough to move it.
    EXPECT_EQ(marker->anchorMin(), (Vector2{0.5f, 0.5f}));
}

TEST_F(FollowHelpersTest, FollowSceneNodePlacesTheFollowerAtTheScreenPointSeenThroughTheOtherCamera)
{
    Ref<Engine::Camera> worldCamera = SceneNode::Create("World")->AddComponent<Engine::Camera>();
    Ref<Engine::Camera> uiCamera = SceneNode::Create("UI")->AddComponent<Engine::Camera>();
    // A half height of 300 centred on (400, 300) makes one world unit equal to one pixel of an 800
    // x 600 screen. Being at z = -10, the camera maps depth 10 to world z = 0.
    uiCamera->orthographic(true);
    uiCamera->orthographicSize(300);
    uiCamera->GetTransform()->Position({400, 300, -10});
    Ref<SceneNode> hero = SceneNode::Create("Hero");
    Ref<SceneNode> plate = SceneNode::Create("Plate");
    Ref<FollowSceneNode> follow = plate->AddComponent<FollowSceneNode>();
    follow->beFollowerCamera = worldCamera;
    follow->followerCamera = uiCamera;
    follow->beFollower = hero;
    // Moves the observed point 10 units in front of the world camera, since the hero itself stands
    // at the camera's own position. The other offset is added after the conversion, in world units
    // of the UI camera.
    follow->beFollowerOffset = {0, 0, 10};
    follow->followOffset = {0, 5, 0};
    player_.StepFrame();
    ExpectNear(plate->GetTransform()->Position(), {0, 0, 0});  // one reference missing

    // This was the missing reference; the component does not fall back on its own node as the
    // follower.
    follow->follower = plate;
    player_.StepFrame();
    // The hero's point (0, 0, 10) is the screen centre at depth 10: the UI
    // camera's world point (400, 300, 0), plus the offset.
    ExpectNear(plate->GetTransform()->Position(), {400, 305, 0});

    // Unchanged screen point and follower: left alone; a moved follower is put back.
    player_.StepFrame();
    ExpectNear(plate->GetTransform()->Position(), {400, 305, 0});
    // The screen point is the same as before, so this shows that the follower's own position is
    // compared as well.
    plate->GetTransform()->Position({1, 1, 1});
    player_.StepFrame();
    ExpectNear(plate->GetTransform()->Position(), {400, 305, 0});

    // The follower is displaced again after the camera is destroyed; staying at (1, 1, 1) proves
    // that the frame wrote nothing.
    Engine::DestroyImmediate(uiCamera);
    plate->GetTransform()->Position({1, 1, 1});
    player_.StepFrame();
    ExpectNear(plate->GetTransform()->Position(), {1, 1, 1});
}

}  // namespace
