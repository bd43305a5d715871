/*
 * Checks the scale factor that a CanvasScaler gives its canvas. The tests set up the scaler and
 * the screen size and then step a frame, in which the scaler passes its result on to the canvas.
 * The reference size is left at its default of 800 x 600 throughout. A scaler affects a root
 * canvas only, and disabling it puts the canvas defaults back.
 */
#include "platform/ui/canvas_scaler.h"

#include <cmath>

#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;
using ScaleMode = CanvasScaler::ScaleMode;
using MatchMode = CanvasScaler::ScreenMatchMode;

class CanvasScalerTest : public UITest {
protected:
    Ref<CanvasScaler> AddScaler() { return canvasNode_->AddComponent<CanvasScaler>(); }
};

TEST_F(CanvasScalerTest, TheFactorFollowsTheScreenAgainstTheReference)
{
    struct Case {
        const char* name;
        ScaleMode mode;
        MatchMode match;
        float weight;
        int32_t width, height;
        float factor;  // NaN: left as it was (1)
    };
    // NaN marks the cases without a result of their own. It must be tested with isnan, since NaN
    // equals nothing, not even itself.
    const float kept = std::nanf("");
    // Matching blends the width and height ratios on a logarithmic scale: 1600 x 600 has ratios 2
    // and 1, so weight 0.5 gives 2^(1 * 0.5 + 0 * 0.5) = 1.41421356. Expand takes the smaller
    // ratio, Shrink the larger. A zero width gives no usable factor, so the canvas keeps what it
    // had.
    const Case cases[] = {
        {"reference size", ScaleMode::ScaleWithScreenSize, MatchMode::MatchWidthOrHeight, 0.0f, 800, 600, 1.0f},
        {"twice, halfway", ScaleMode::ScaleWithScreenSize, MatchMode::MatchWidthOrHeight, 0.5f, 1600, 1200, 2.0f},
        {"wide, width", ScaleMode::ScaleWithScreenSize, MatchMode::MatchWidthOrHeight, 0.0f, 1600, 600, 2.0f},
        {"wide, height", ScaleMode::ScaleWithScreenSize, MatchMode::MatchWidthOrHeight, 1.0f, 1600, 600, 1.0f},
        {"wide, halfway", ScaleMode::ScaleWithScreenSize, MatchMode::MatchWidthOrHeight, 0.5f, 1600, 600,
         1.41421356f},
        {"tall, quarter", ScaleMode::ScaleWithScreenSize, MatchMode::MatchWidthOrHeight, 0.25f, 400, 2400,
         0.840896415f},  // 2^(-1 * 0.75 + 2 * 0.25)
        {"expand", ScaleMode::ScaleWithScreenSize, MatchMode::Expand, 0.0f, 1600, 600, 1.0f},
        {"shrink", ScaleMode::ScaleWithScreenSize, MatchMode::Shrink, 0.0f, 1600, 600, 2.0f},
        {"constant", ScaleMode::ConstantPixelSize, MatchMode::MatchWidthOrHeight, 0.0f, 1600, 600, 1.5f},
        {"no width, halfway", ScaleMode::ScaleWithScreenSize, MatchMode::MatchWidthOrHeight, 0.5f, 0, 600, kept},
        {"no width, width", ScaleMode::ScaleWithScreenSize, MatchMode::MatchWidthOrHeight, 0.0f, 0, 600, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one canvas, and those that expect the factor to be kept rely on starting
        // from 1.
        canvas_->scaleFactor(1.0f);
        Ref<CanvasScaler> scaler = AddScaler();
        scaler->uiScaleMode(c.mode);
        scaler->screenMatchMode(c.match);
        scaler->matchWidthOrHeight(c.weight);
        // Set in each case, though only the constant mode may use it; the others must come out
        // unaffected.
        scaler->scaleFactor(1.5f);
        Screen::Width(c.width);
        Screen::Height(c.height);
        player_.StepFrame();
        const float expected = std::isnan(c.factor) ? 1.0f : c.factor;
        EXPECT_NEAR(canvas_->scaleFactor(), expected, expected * 1e-6f);
        // Removed so that the next case's scaler is the only one driving the canvas.
        DestroyImmediate(scaler);
    }
}

TEST_F(CanvasScalerTest, EachFrameFollowsTheScreenAndDisablingRestoresTheDefaults)
{
    Ref<CanvasScaler> scaler = AddScaler();
    scaler->uiScaleMode(ScaleMode::ScaleWithScreenSize);
    scaler->referencePixelsPerUnit(64.0f);
    player_.StepFrame();
    EXPECT_FLOAT_EQ(canvas_->scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(canvas_->referencePixelsPerUnit(), 64.0f);
    // 1200 / 800 = 1.5 with the default match on width; the canvas is then 1200 / 1.5 = 800 units
    // wide.
    Screen::Width(1200);
    player_.StepFrame();
    EXPECT_FLOAT_EQ(canvas_->scaleFactor(), 1.5f);
    EXPECT_FLOAT_EQ(RectOf(canvasNode_)->rect().width, 800);

    // The defaults return at once, with no frame stepped in between.
    scaler->Enabled(false);
    EXPECT_FLOAT_EQ(canvas_->scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(canvas_->referencePixelsPerUnit(), 100.0f);
}

TEST_F(CanvasScalerTest, MatchIsClampedAndWorldCanvasesTakeTheDynamicPixelsPerUnit)
{
    Ref<CanvasScaler> scaler = AddScaler();
    scaler->matchWidthOrHeight(3.0f);
    EXPECT_EQ(scaler->matchWidthOrHeight(), 1.0f);
    scaler->matchWidthOrHeight(-1.0f);
    EXPECT_EQ(scaler->matchWidthOrHeight(), 0.0f);

    // In world space the screen plays no part; the factor is the dynamic pixels per unit.
    canvas_->renderMode(RenderMode::WorldSpace);
    scaler->dynamicPixelsPerUnit(4.0f);
    player_.StepFrame();
    EXPECT_FLOAT_EQ(canvas_->scaleFactor(), 4.0f);
}

TEST_F(CanvasScalerTest, AScalerOnANestedCanvasLeavesItAlone)
{
    Ref<SceneNode> nestedNode = AddRectNode(canvasNode_, "Nested");
    Ref<Canvas> nested = nestedNode->AddComponent<Canvas>();
    Ref<CanvasScaler> scaler = nestedNode->AddComponent<CanvasScaler>();
    scaler->scaleFactor(2.0f);
    player_.StepFrame();
    // While nested, a canvas answers with its root's factor. Disabling the root makes the nested
    // canvas a root, which exposes its own stored factor: still 1, so the scaler's 2 was never
    // written to it.
    canvas_->Enabled(false);
    EXPECT_FLOAT_EQ(nested->scaleFactor(), 1.0f);
}

}  // namespace
}  // namespace Engine::UI
