// The small UI helpers: the invisible raycast target, the rect-change
// notice and its helper, the scroll and drag relay, and the input-field
// adapter that keeps clicks on its node.

#include <string>
#include <vector>

#include "platform/ui/content_size_fitter.h"
#include "platform/ui/layout_element.h"
#include "tests/platform/ui/event_test_scene.h"
#include "widgets/input/empty4_raycast.h"
#include "widgets/input/proxy_behaviour.h"
#include "widgets/input/rect_transform_change.h"
#include "widgets/input/scroll_rect_event_relay.h"
#include "widgets/input/wx_input_field_sdf_text_adapter.h"

namespace {

using namespace Engine;
using namespace Engine::UI;
using namespace Engine::UI::Testing;
using Common::RectTransformChange;
using Common::RectTransformChangeUtils;

// Shared base for the tests below. RelayTest derives from it as well, so it holds no scene nodes
// of its own and each test builds what it needs.
class SmallHelpersTest : public EventTest {
protected:
    // Listens on node's RectTransformChange and counts what it reports.
    RectTransformChange::Action Counter(int& count, Ref<RectTransform>& reported)
    {
        // Both captures are references, so the caller's count and reported must outlive every
        // frame in which the listener can still be called. Each call to Counter also yields a
        // separate Action, which matters wherever listeners are removed by identity.
        return [&count, &reported](const Ref<RectTransform>& rect) {
            ++count;
            reported = rect;
        };
    }
};

TEST_F(SmallHelpersTest, AnEmptyRaycastTargetDrawsNothingAndTakesTheHits)
{
    Ref<PlainGraphic> below = AddTarget(canvasNode_, "Below", 0, 0, 200, 200);
    Record<PressRecorder>(below->Node());
    Ref<SceneNode> blocker = AddRectNode(canvasNode_, "Blocker");
    // The blocker covers only the lower-left quarter of Below and is added after it, so the click
    // at (50, 50) lies inside both and goes to the one in front.
    Place(blocker, 0, 0, 100, 100);
    Ref<Common::Empty4Raycast> empty = blocker->AddComponent<Common::Empty4Raycast>();
    Record<ClickRecorder>(blocker);
    Frame();
    EXPECT_TRUE(Positions(*empty).empty());
    EXPECT_FALSE(empty->useLegacyMeshGeneration());
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"Blocker:click"});
    // Only the raycast flag changes. The same click now falls through to Below, which shows that
    // the blocker took the earlier one through its raycast and not through the recorder on its
    // node.
    empty->raycastTarget(false);
    ClickAt(50, 50);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"Below:down", "Below:up", "Below:click"}));
    // The proxy component is an empty host.
    EXPECT_TRUE(blocker->AddComponent<Common::ProxyBehaviour>());
}

TEST_F(SmallHelpersTest, AMoveIsReportedOnceAtTheNextUpdate)
{
    Ref<SceneNode> node = AddRectNode(canvasNode_, "Watched");
    int count = 0;
    Ref<RectTransform> reported;
    RectTransformChangeUtils::OnChange(node->GetTransform(), Counter(count, reported));
    Frame();
    EXPECT_EQ(count, 1) << "a new transform starts changed";
    RectOf(node)->anchoredPosition({10, 0});
    // Setting the position does not call the listener. The change is picked up by the update in
    // the next frame, so the count is still 1 here.
    EXPECT_EQ(count, 1);
    Frame();
    EXPECT_EQ(count, 2);
    EXPECT_EQ(reported, RectOf(node));
    // Two idle frames show that a reported change is consumed: without that, the count would go on
    // rising with each frame.
    Frame();
    Frame();
    EXPECT_EQ(count, 2);
    // A parent's move changes the child's world placement too.
    RectOf(canvasNode_)->LocalScale({2, 2, 2});
    Frame();
    EXPECT_EQ(count, 3);
}

TEST_F(SmallHelpersTest, AResizeByTheLayoutIsReportedInTheFollowingFrame)
{
    Ref<SceneNode> node = AddRectNode(canvasNode_, "Sized");
    Ref<LayoutElement> element = node->AddComponent<LayoutElement>();
    element->preferredWidth(120);
    node->AddComponent<ContentSizeFitter>()->horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
    Ref<RectTransformChange> change = node->AddComponent<RectTransformChange>();
    int count = 0;
    Ref<RectTransform> reported;
    change->onChange.AddListener(Counter(count, reported));
    Frame();
    // The first frame lays the node out at 120 and the second lets that change be reported.
    // Clearing the flag and the count afterwards leaves the resize to 150 as the only change
    // measured.
    Frame();
    RectOf(node)->HasChanged(false);
    count = 0;

    element->preferredWidth(150);  // laid out at the end of the next frame
    Frame();
    EXPECT_FLOAT_EQ(RectOf(node)->rect().width, 150.0f);
    // The width is already 150 but the count is still 0, because the layout ran after this frame's
    // check for changes. The next frame reports it, once.
    EXPECT_EQ(count, 0);
    Frame();
    EXPECT_EQ(count, 1);
    Frame();
    EXPECT_EQ(count, 1);
}

TEST_F(SmallHelpersTest, ListenersAreAddedAndRemovedByIdentityAndTheComponentAddedWhenMissing)
{
    Ref<SceneNode> node = AddRectNode(canvasNode_, "Node");
    int first = 0;
    int second = 0;
    Ref<RectTransform> reported;
    // The two actions are kept in variables because OffChange needs the same Action that was
    // added, not another one that behaves alike.
    const RectTransformChange::Action one = Counter(first, reported);
    const RectTransformChange::Action two = Counter(second, reported);
    RectTransformChangeUtils::OnChange(node->GetTransform(), one);
    RectTransformChangeUtils::OnChange(node->GetTransform(), two);
    EXPECT_EQ(node->GetComponents<RectTransformChange>().size(), 1u);
    RectTransformChangeUtils::OffChange(node->GetTransform(), one);
    // This action would raise the same counter as the first but matches no listener, so removing
    // it does nothing and the second listener still gets its call.
    RectTransformChangeUtils::OffChange(node->GetTransform(), Counter(first, reported));  // another identity
    Frame();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    Ref<SceneNode> bare = AddRectNode(canvasNode_, "Bare");
    // Even a removal adds the component when the node has none, leaving it with no listeners.
    RectTransformChangeUtils::OffChange(bare->GetTransform(), one);
    Ref<RectTransformChange> added = bare->GetComponent<RectTransformChange>();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->onChange.ListenerCount(), 0);
    RectTransformChangeUtils::OnChange(Ref<Transform>(), one);  // nothing to attach to
}

class RelayTest : public SmallHelpersTest {
protected:
    // A list (its own scroll and drag handlers) holding an item that takes
    // presses itself and relays scrolls and drags.
    RelayTest()
    {
        list_ = AddTarget(canvasNode_, "List", 0, 0, 400, 400)->Node();
        Record<ScrollRecorder>(list_);
        Record<DragRecorder>(list_);
        Ref<SceneNode> content = AddRectNode(list_, "Content");
        Place(content, 0, 0, 400, 400);
        item_ = AddTarget(content, "Item", 0, 0, 200, 100)->Node();
        Record<PressRecorder>(item_);
        item_->AddComponent<Common::ScrollRectEventRelay>();
        Frame();
        TakeTrace();
    }

    // Presses at x 50, then moves to 70 and 90 with a frame after each, which gives two drag
    // events. Every position stays within the 200 wide item, so the release lands on the node that
    // was pressed and can still count as a click.
    void DragAcross()
    {
        MoveMouse(50, 50);
        input_->SetMouseButton(0, true);
        Frame();
        for (float x : {70.0f, 90.0f}) {
            MoveMouse(x, 50);
            Frame();
        }
        input_->SetMouseButton(0, false);
        Frame();
    }

    Ref<SceneNode> list_;
    Ref<SceneNode> item_;
};

TEST_F(RelayTest, ScrollsAndDragsStartedOnTheItemReachTheList)
{
    DragAcross();
    // The item is the drag target itself (through the relay), so its own
    // press still ends in a click.
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"Item:down", "List:begindrag", "List:drag", "List:drag",
                                                     "Item:up", "Item:click", "List:enddrag"}));
    MoveMouse(50, 50);
    input_->SetMouseScrollDelta({0, 3});
    Frame();
    // The delta is put back to zero so that a later frame would not scroll again.
    input_->SetMouseScrollDelta({0, 0});
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"List:scroll"});
}

TEST_F(RelayTest, WithoutHandlersAboveTheEventsAreDropped)
{
    // The handlers found before the first frame are gone.
    DestroyImmediate(list_->GetComponent<DragRecorder>());
    // With both recorders gone the relay stays on the item but has nobody to pass events to. The
    // item's own press must come through unchanged.
    DestroyImmediate(list_->GetComponent<ScrollRecorder>());
    DragAcross();
    MoveMouse(50, 50);
    input_->SetMouseScrollDelta({0, 3});
    Frame();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"Item:down", "Item:up", "Item:click"}));

    // A relay with nothing above it at all.
    Ref<SceneNode> lone = AddTarget(canvasNode_, "Lone", 500, 0, 100, 100)->Node();
    lone->AddComponent<Common::ScrollRectEventRelay>();
    Record<PressRecorder>(lone);
    Frame();
    MoveMouse(550, 50);
    input_->SetMouseButton(0, true);
    Frame();
    // Still inside Lone, which spans x 500 to 600, so the drag ends in a click here too.
    MoveMouse(580, 50);
    Frame();
    input_->SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"Lone:down", "Lone:up", "Lone:click"}));
}

TEST_F(SmallHelpersTest, TheInputFieldAdapterKeepsClicksOnItsNode)
{
    Ref<SceneNode> panel = AddTarget(canvasNode_, "Panel", 0, 0, 300, 300)->Node();
    Record<ClickRecorder>(panel);
    // Field is a child of Panel and has no click recorder. A click that it did not handle would go
    // up to Panel and show in the trace.
    Ref<SceneNode> field = AddTarget(panel, "Field", 0, 0, 100, 50)->Node();
    field->AddComponent<Common::WXInputFieldSdfTextAdapter>();
    Frame();
    ClickAt(20, 20);
    EXPECT_TRUE(TakeTrace().empty()) << "the field took the click";
    // Outside the 100 x 50 field but inside the panel: this proves that Panel's recorder works and
    // that the empty trace above was the adapter's doing.
    ClickAt(200, 200);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"Panel:click"});
}

}  // namespace
