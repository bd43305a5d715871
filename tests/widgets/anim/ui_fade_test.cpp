/*
 * Checks how an alpha spreads to UI targets and how fades drive it over time. The first group of
 * tests sets the alpha on a UIAlpha component, steps frames, and reads the result back from
 * graphic colours, outline colours and vertex streams. The second group runs the same scenarios
 * over two fade components through FadeKind, whose functions hide that one drives a CanvasGroup
 * and the other a UIAlpha. Time moves only when a test steps player_, so the expected alphas
 * follow from the frame lengths stepped so far.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/canvas_group.h"
#include "platform/ui/outline.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "widgets/anim/ui_alpha.h"
#include "widgets/anim/ui_fade.h"
#include "widgets/text/outline_ex.h"

namespace {

using Engine::Color;
using Engine::Ref;
using Engine::SceneNode;
using Engine::UI::CanvasGroup;
using Engine::UI::Testing::PlainGraphic;

class UIAlphaTest : public Engine::UI::Testing::UITest {};

// Alpha alone is replaced: the targets start with different red, green and blue values, and the
// comparisons expect those to survive the change to 0.25.
TEST_F(UIAlphaTest, AnAlphaChangeReachesEveryKindOfTargetInTheSubtree)
{
    Ref<SceneNode> root = AddRectNode(canvasNode_, "Root");
    Ref<PlainGraphic> graphic = AddGraphic<PlainGraphic>(root, "Graphic");
    graphic->color({1, 0.5f, 0, 1});
    Ref<Engine::UI::Outline> outline = graphic->Node()->AddComponent<Engine::UI::Outline>();
    outline->effectColor({0, 0, 1, 1});
    Ref<PlainGraphic> outlined = AddGraphic<PlainGraphic>(root, "Outlined");
    Ref<OutlineEx> outlineEx = outlined->Node()->AddComponent<OutlineEx>();
    outlineEx->color = {0, 1, 0, 1};
    // Inactive at creation, faded once active.
    Ref<SceneNode> hidden = AddRectNode(root, "Hidden");
    // Kept inactive across the frame that applies 0.25, so the later check shows that the alpha
    // still arrives once the node is activated.
    hidden->SetActive(false);
    Ref<PlainGraphic> late = AddGraphic<PlainGraphic>(hidden, "Late");

    Ref<UIAlpha> uiAlpha = root->AddComponent<UIAlpha>();
    player_.StepFrame();
    uiAlpha->alpha = 0.25f;
    player_.StepFrame();
    EXPECT_TRUE(graphic->color().Equals({1, 0.5f, 0, 0.25f}));
    EXPECT_TRUE(outline->effectColor().Equals({0, 0, 1, 0.25f}));
    EXPECT_TRUE(outlineEx->color.Equals({0, 1, 0, 0.25f}));
    // The outline's alpha travels to the mesh in uv2.w. Reading it after the same single frame
    // shows that the alpha is applied before the mesh is rebuilt; the other order would still show
    // the old value here.
    EXPECT_EQ(Stream(*outlined)[0].uv2.w, 0.25f) << "the outline took the alpha in the same frame's rebuild";
    hidden->SetActive(true);
    player_.StepFrame();
    EXPECT_EQ(late->color().a, 0.25f);
    // Vertex colours hold bytes: 0.25 x 255 = 63.75, which rounds to 64.
    EXPECT_EQ(Stream(*late)[0].color.a, 64);

    // Destroyed targets are skipped.
    Engine::DestroyImmediate(graphic->Node());
    // No frame is stepped before the next check, so UpdateAlpha has to write to the targets within
    // the call, passing over the node just destroyed.
    uiAlpha->UpdateAlpha(0.5f);
    EXPECT_EQ(late->color().a, 0.5f);
}

TEST_F(UIAlphaTest, UnchangedOrLockedAlphasApplyNothing)
{
    Ref<PlainGraphic> graphic = AddGraphic<PlainGraphic>(canvasNode_, "Graphic");
    Ref<UIAlpha> uiAlpha = graphic->Node()->AddComponent<UIAlpha>();
    player_.StepFrame();
    // Baseline for the last check of this test, which needs proof that the dirty counter moved at
    // all.
    const int32_t marks = graphic->verticesDirtyCount();
    graphic->color({1, 1, 1, 0.5f});  // changed behind its back: not re-applied
    // The component already stands at 1 after the first frame, so this is no change and the
    // graphic keeps the 0.5 it was given directly.
    uiAlpha->alpha = 1.0f;
    player_.StepFrame();
    EXPECT_EQ(graphic->color().a, 0.5f);

    uiAlpha->LockAlpha(true);
    // The new value waits while locked: three frames pass without effect, and the first frame
    // after unlocking applies it.
    uiAlpha->alpha = 0.2f;
    player_.StepFrames(3);
    EXPECT_EQ(graphic->color().a, 0.5f);
    uiAlpha->LockAlpha(false);
    player_.StepFrame();
    EXPECT_EQ(graphic->color().a, 0.2f);

    // UpdateAlpha applies also while locked.
    uiAlpha->LockAlpha(true);
    // Besides the graphic, the call updates the alpha field itself (0.2 to 0.7), so a later frame
    // sees no difference left to apply.
    uiAlpha->UpdateAlpha(0.7f);
    EXPECT_EQ(graphic->color().a, 0.7f);
    EXPECT_EQ(uiAlpha->alpha, 0.7f);

    // A NaN alpha is applied once, not every frame.
    uiAlpha->LockAlpha(false);
    // NaN compares unequal even to itself, so a plain "has it changed" comparison would apply it
    // again in each frame and dirty the mesh each time.
    uiAlpha->alpha = std::numeric_limits<float>::quiet_NaN();
    player_.StepFrame();
    const int32_t afterNaN = graphic->verticesDirtyCount();
    player_.StepFrames(3);
    EXPECT_EQ(graphic->verticesDirtyCount(), afterNaN);
    // Without this, the equality above would also hold if the NaN had never been applied and the
    // counter had stood still throughout.
    EXPECT_GT(afterNaN, marks);
}

TEST_F(UIAlphaTest, AnOutlineWhoseGraphicAlreadyHasTheAlphaStillRedraws)
{
    Ref<PlainGraphic> graphic = AddGraphic<PlainGraphic>(canvasNode_, "Graphic");
    // The graphic gets the coming alpha in advance, so UpdateAlpha(0.5) changes nothing in its
    // colour. A redraw triggered only by a colour change would leave the outline's uv2.w at 1.
    graphic->color({1, 1, 1, 0.5f});
    Ref<OutlineEx> outline = graphic->Node()->AddComponent<OutlineEx>();
    Ref<UIAlpha> uiAlpha = graphic->Node()->AddComponent<UIAlpha>();
    player_.StepFrame();
    EXPECT_EQ(Stream(*graphic)[0].uv2.w, 1.0f);
    uiAlpha->UpdateAlpha(0.5f);
    player_.StepFrame();
    EXPECT_EQ(Stream(*graphic)[0].uv2.w, 0.5f);
}

// Both fades, each with a reader of the alpha it drives.
struct FadeKind {
    // Used to label failures, since one test body covers both kinds.
    const char* name;
    // Returns the base type, so the tests can drive either fade through the same calls.
    std::function<Ref<UIFadeBase>(SceneNode&)> add;
    // Reads through the carrier component without a null check, so call it only once the carrier
    // exists: after a gradient start or after addCarrier.
    std::function<float(SceneNode&)> alpha;
    // Adds the carrier without a fade's help.
    std::function<void(SceneNode&)> addCarrier;
};

std::vector<FadeKind> FadeKinds()
{
    return {
        {"UICanvasFade", [](SceneNode& node) -> Ref<UIFadeBase> { return node.AddComponent<UICanvasFade>(); },
         [](SceneNode& node) { return node.GetComponent<CanvasGroup>()->alpha(); },
         [](SceneNode& node) { node.AddComponent<CanvasGroup>(); }},
        {"UIFade", [](SceneNode& node) -> Ref<UIFadeBase> { return node.AddComponent<UIFade>(); },
         [](SceneNode& node) { return node.GetComponent<UIAlpha>()->alpha; },
         [](SceneNode& node) { node.AddComponent<UIAlpha>(); }},
    };
}

class UIFadeTest : public Engine::UI::Testing::UITest {
protected:
    struct Recorded {
        int started = 0;
        int finished = 0;
    };

    // The listeners keep a reference to `recorded`, so it has to outlive any later start or finish
    // of this fade. The fade is returned idle, with its timing fields still at their defaults.
    Ref<UIFadeBase> AddFade(const FadeKind& kind, const char* name, Recorded& recorded)
    {
        Ref<SceneNode> node = AddRectNode(canvasNode_, name);
        Ref<UIFadeBase> fade = kind.add(*node);
        fade->started.AddListener([&recorded] { ++recorded.started; });
        fade->finished.AddListener([&recorded] { ++recorded.finished; });
        return fade;
    }

    // A running gradient fade from 0 to 1 over one second.
    Ref<UIFadeBase> StartRise(const FadeKind& kind, Recorded& recorded)
    {
        Ref<UIFadeBase> fade = AddFade(kind, kind.name, recorded);
        fade->from = 0;
        fade->to = 1;
        fade->duration = 1;
        // Raises `started` within the call and shows `from` at once; the tests check both before
        // stepping a frame.
        fade->StartFade(true);
        return fade;
    }
};

TEST_F(UIFadeTest, AGradientFadeShowsTheHandComputedAlphaEachFrame)
{
    for (const FadeKind& kind : FadeKinds()) {
        Recorded recorded;
        Ref<UIFadeBase> fade = StartRise(kind, recorded);
        EXPECT_EQ(recorded.started, 1) << kind.name;
        EXPECT_EQ(kind.alpha(*fade->Node()), 0.0f) << kind.name;
        // Quarter-second steps over one second give quarters of the range, which floats hold
        // exactly, so plain equality is enough.
        for (float expected : {0.25f, 0.5f, 0.75f}) {
            player_.StepFrame(0.25f);
            EXPECT_EQ(kind.alpha(*fade->Node()), expected) << kind.name;
            EXPECT_EQ(recorded.finished, 0) << kind.name;
        }
        player_.StepFrame(0.25f);
        EXPECT_EQ(kind.alpha(*fade->Node()), 1.0f) << kind.name;
        EXPECT_EQ(recorded.finished, 1) << kind.name;
        EXPECT_FALSE(fade->Enabled()) << kind.name << ": idle fades disable themselves";
        // One more frame after the end, to show that `finished` is raised once and not again.
        player_.StepFrame(0.25f);
        EXPECT_EQ(recorded.finished, 1) << kind.name;
    }
}

TEST_F(UIFadeTest, DelaysJumpsAndBadDurationsAllEnd)
{
    // One timing scenario, with the target fixed at 0.75. Frames are counted from 1, so
    // finishingFrame 4 means that three frames pass unfinished and the fourth, at 1 s, ends the
    // fade.
    struct Case {
        const char* what;
        float from;
        float duration;
        float delay;
        bool grad;
        float shownAtStart;    // alpha right after StartFade (-1: no carrier yet)
        int finishingFrame;    // frames of 0.25 s until finished
        float shownBefore;     // alpha in the frames before (-1: no carrier yet)
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A gradient whose duration is zero, negative, NaN or infinite shows the target from the start
    // and ends once the delay is over: duration 0 with a delay of 0.5 ends in frame 2 (2 x 0.25
    // s). A `from` of -1 acts like the gradient switched off: the full second runs, and the alpha
    // jumps to 0.75 in frame 4.
    const Case cases[] = {
        {"duration 0", 0.5f, 0, 0.5f, true, 0.75f, 2, 0.75f},
        {"no gradient (from -1)", -1, 1, 0, true, -1, 4, -1},
        {"gradient off", 0.5f, 1, 0, false, -1, 4, -1},
        {"NaN duration", 0.2f, nan, 0.25f, true, 0.75f, 1, 0.75f},
        {"negative duration", 0.2f, -3, 0, true, 0.75f, 1, 0.75f},
        {"infinite duration", 0.2f, inf, 0, true, 0.75f, 1, 0.75f},
    };
    for (const FadeKind& kind : FadeKinds()) {
        for (const Case& c : cases) {
            const std::string label = std::string(kind.name) + ", " + c.what;
            Recorded recorded;
            Ref<UIFadeBase> fade = AddFade(kind, c.what, recorded);
            fade->from = c.from;
            fade->to = 0.75f;
            fade->duration = c.duration;
            fade->delay = c.delay;
            // Tells the two sorts of case apart: -1 in the table means that StartFade is expected
            // to add no carrier, so there is no alpha to read yet.
            const bool hadCarrierAtStart = c.shownAtStart >= 0;
            fade->StartFade(c.grad);
            if (hadCarrierAtStart) {
                EXPECT_EQ(kind.alpha(*fade->Node()), c.shownAtStart) << label;
            }
            // A fade without a gradient adds no carrier; give it one to show the jump.
            if (!hadCarrierAtStart) kind.addCarrier(*fade->Node());
            // Runs finishingFrame - 1 frames, so none for the cases that end in frame 1. A
            // shownBefore of -1 leaves the alpha unchecked here.
            for (int frame = 1; frame < c.finishingFrame; ++frame) {
                player_.StepFrame(0.25f);
                EXPECT_EQ(recorded.finished, 0) << label << " frame " << frame;
                if (c.shownBefore >= 0) {
                    EXPECT_EQ(kind.alpha(*fade->Node()), c.shownBefore) << label;
                }
            }
            player_.StepFrame(0.25f);
            EXPECT_EQ(recorded.finished, 1) << label;
            EXPECT_EQ(kind.alpha(*fade->Node()), 0.75f) << label;
            EXPECT_FALSE(fade->running()) << label;
        }
    }
}

TEST_F(UIFadeTest, WithoutACarrierNoAlphaChangesButTheCallbacksRun)
{
    for (const FadeKind& kind : FadeKinds()) {
        Recorded recorded;
        Ref<UIFadeBase> fade = AddFade(kind, kind.name, recorded);
        fade->duration = 0.5f;
        fade->StartFade(false);
        // Two quarter-second frames cover the 0.5 s duration exactly, so the fade ends in the
        // second.
        player_.StepFrames(2, 0.25f);
        EXPECT_EQ(recorded.started, 1) << kind.name;
        EXPECT_EQ(recorded.finished, 1) << kind.name;
        // Both carrier types are looked for whichever fade is running, so neither kind may create
        // one on the way to its end.
        EXPECT_FALSE(fade->GetComponent<CanvasGroup>()) << kind.name;
        EXPECT_FALSE(fade->GetComponent<UIAlpha>()) << kind.name;
    }
}

TEST_F(UIFadeTest, StopFinishAndRestartFromAnyState)
{
    for (const FadeKind& kind : FadeKinds()) {
        Recorded recorded;
        Ref<UIFadeBase> fade = StartRise(kind, recorded);
        player_.StepFrame(0.25f);
        fade->StopFade();
        EXPECT_FALSE(fade->Enabled());
        // This frame would have taken a running fade to 0.5; the stopped one stays at 0.25.
        player_.StepFrame(0.25f);
        EXPECT_EQ(kind.alpha(*fade->Node()), 0.25f) << kind.name << ": the alpha stays";

        // A restart begins at the start again.
        fade->StartFade(true);
        EXPECT_TRUE(fade->Enabled());
        EXPECT_EQ(kind.alpha(*fade->Node()), 0.0f) << kind.name;
        player_.StepFrame(0.5f);
        EXPECT_EQ(kind.alpha(*fade->Node()), 0.5f) << kind.name;

        // Disabled by other means, it is not driven.
        fade->Enabled(false);
        player_.StepFrame(0.25f);
        fade->Enabled(true);
        player_.StepFrame(0.25f);
        EXPECT_EQ(kind.alpha(*fade->Node()), 0.75f) << kind.name;

        // A finished listener that restarts is stopped by the finish itself,
        // leaving the restart's first alpha (`from`) shown.
        fade->finished.AddListener([fade] { fade->StartFade(true); });
        // The listener runs inside this call. It restarts the fade, which shows 0 again, and then
        // the finish goes on to stop and disable it, so the alpha ends at 0 although the target
        // was 1.
        fade->FinishFade();
        EXPECT_EQ(kind.alpha(*fade->Node()), 0.0f) << kind.name;
        EXPECT_FALSE(fade->running()) << kind.name;
        EXPECT_FALSE(fade->Enabled()) << kind.name;
        // Three starts: StartRise, the explicit restart, and the one made by the `finished`
        // listener.
        EXPECT_EQ(recorded.started, 3) << kind.name;

        // Destroying clears the callbacks.
        Engine::DestroyImmediate(fade);
        // The Ref still reaches the component after its destruction, which lets the listener lists
        // be inspected.
        EXPECT_EQ(fade->finished.ListenerCount(), 0) << kind.name;
        EXPECT_EQ(fade->started.ListenerCount(), 0) << kind.name;
    }
}

TEST_F(UIFadeTest, AnAwakeStartFadesFromCreation)
{
    for (const FadeKind& kind : FadeKinds()) {
        Ref<SceneNode> node = AddRectNode(canvasNode_, kind.name);
        // Inactive while the component is added, so isAwakeStart and the range can be set before
        // activation starts the fade.
        node->SetActive(false);
        Ref<UIFadeBase> fade = kind.add(*node);
        fade->isAwakeStart = true;
        fade->from = 0.2f;
        fade->to = 0.6f;
        fade->duration = 1;
        node->SetActive(true);
        EXPECT_TRUE(fade->running()) << kind.name;
        EXPECT_EQ(kind.alpha(*node), 0.2f) << kind.name;
        player_.StepFrame(0.5f);
        // Halfway from 0.2 to 0.6 is 0.4. These values have no exact float form, hence the
        // tolerance.
        EXPECT_NEAR(kind.alpha(*node), 0.4f, 1e-6f) << kind.name;
    }
}

}  // namespace
