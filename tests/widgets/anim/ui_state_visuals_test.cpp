/*
 * Checks widgets that restyle a UI element when it is given a state: a sprite swap in two
 * variants, a rectangle change and a text colour change. Each fixture builds a node on the test
 * canvas, adds the widget under test and gives it or its targets recognisable values. The tests
 * then pass a state to the widget and read the result back from the image, rectangle, text or
 * effect components. Out-of-range states, unset entries and destroyed components are passed as
 * well, to show that what is displayed stays as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "widgets/anim/ui_rect_transform_change.h"
#include "widgets/anim/ui_sprite_change.h"
#include "widgets/anim/ui_text_color_change.h"

namespace {

using Engine::Color;
using Engine::Color32;
using Engine::Ref;
using Engine::Sprite;
using Engine::Vector2;
using Engine::Vector3;

// Builds a new texture and a new sprite on each call, so two results never compare equal by
// reference and a test can tell which one is shown.
Ref<Sprite> MakeSprite()
{
    return Sprite::Create(Engine::NewObject<Engine::Texture2D>(8, 8), {0, 0, 8, 8}, {0.5f, 0.5f});
}

// Runs the same tests for both sprite widgets. The image component has to match the widget:
// UISpriteExChange is paired with ImageEx, the other with the plain Image.
template <class Change>
class SpriteChangeTest : public Engine::UI::Testing::UITest {
protected:
    using ImageType = std::conditional_t<std::is_same_v<Change, UISpriteExChange>, ImageEx, Engine::UI::Image>;

    // The sprites are default member initialisers, so they exist before this body hands them to
    // the widget. The press sprite is deliberately not assigned; the step table relies on that
    // gap.
    SpriteChangeTest()
    {
        node_ = AddRectNode(canvasNode_, "Button");
        image_ = node_->AddComponent<ImageType>();
        change_ = node_->AddComponent<Change>();
        change_->NormalSprite = normal_;
        change_->HighLightedSprite = high_;
        change_->DisableSprite = disable_;
    }

    Ref<Sprite> normal_ = MakeSprite();
    Ref<Sprite> high_ = MakeSprite();
    Ref<Sprite> disable_ = MakeSprite();
    Ref<Engine::SceneNode> node_;
    Ref<ImageType> image_;
    Ref<Change> change_;
};

using SpriteChanges = ::testing::Types<UISpriteChange, UISpriteExChange>;
TYPED_TEST_SUITE(SpriteChangeTest, SpriteChanges);

// The steps share one widget, so their order matters: a row that expects nothing to change can be
// judged only by the sprite the row before it left. Press comes after HighLighted and must still
// show high_, and 4 and -1 come after Disable and must still show disable_. The closing Normal row
// proves that the widget still reacts after the unknown values.
TYPED_TEST(SpriteChangeTest, EachStateShowsItsSpriteAndAnEmptyOrUnknownStateKeepsTheCurrentOne)
{
    struct Step {
        UISpriteState state;
        Ref<Sprite> shown;
    };
    const Step steps[] = {
        {UISpriteState::HighLighted, this->high_},
        {UISpriteState::Press, this->high_},  // no press sprite
        {UISpriteState::Disable, this->disable_},
        {static_cast<UISpriteState>(4), this->disable_},
        {static_cast<UISpriteState>(-1), this->disable_},
        {UISpriteState::Normal, this->normal_},
    };
    for (const Step& step : steps) {
        this->change_->SetSprite(step.state);
        // The state is printed as a number because the rows share this one check, and the number
        // tells which of them failed.
        EXPECT_EQ(this->image_->sprite(), step.shown) << static_cast<int>(step.state);
    }
}

TYPED_TEST(SpriteChangeTest, AMissingImageIsReportedAndADestroyedOneIsLookedUpAgain)
{
    // The image goes before the first SetSprite call, so the widget meets a node that has no image
    // at all.
    Engine::DestroyImmediate(this->image_);
    Engine::LogCapture log;
    this->change_->SetSprite(UISpriteState::HighLighted);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Info), std::vector<std::string>{"UISpriteSwap need Image Component"});
    // The template keyword is needed because node_ belongs to a base that depends on the type
    // parameter; without it the angle bracket would be parsed as less-than.
    auto again = this->node_->template AddComponent<typename TestFixture::ImageType>();
    this->change_->SetSprite(UISpriteState::HighLighted);
    EXPECT_EQ(again->sprite(), this->high_);
    // Still one message: the second SetSprite found the new image and had nothing to report. A
    // widget that remembered the failed lookup would leave the new image without high_.
    EXPECT_EQ(log.Count(Engine::LogLevel::Info), 1);
}

class UISpriteExChangeTest : public Engine::UI::Testing::UITest {};

// A plain Image on the node does not satisfy UISpriteExChange, which reports it with the same
// message as an absent image.
TEST_F(UISpriteExChangeTest, NeedsAnImageEx)
{
    Ref<Engine::SceneNode> node = AddRectNode(canvasNode_, "Plain");
    node->AddComponent<Engine::UI::Image>();
    Ref<UISpriteExChange> change = node->AddComponent<UISpriteExChange>();
    change->NormalSprite = MakeSprite();
    Engine::LogCapture log;
    change->SetSprite(UISpriteState::Normal);
    EXPECT_EQ(log.Count(Engine::LogLevel::Info, "UISpriteSwap need Image Component"), 1);
}

// Fills the four entries of every array with values computed from the index, so that an entry read
// from the wrong place shows up as a wrong number. For index 3 that gives position (30, -30), size
// (103, 53), anchors from (0.3, 0.3) to (0.8, 0.5), pivot (0.75, 0.5), a 90 degree turn and scale
// (4, 1, 1).
class UIRectTransformChangeTest : public Engine::UI::Testing::UITest {
protected:
    UIRectTransformChangeTest()
    {
        node_ = AddRectNode(canvasNode_, "Panel");
        rect_ = RectOf(node_);
        change_ = node_->AddComponent<UIRectTransformChange>();
        for (int i = 0; i < 4; ++i) {
            const auto f = static_cast<float>(i);
            change_->anchoredPositions[i] = {10 * f, -10 * f};
            change_->sizeDeltas[i] = {100 + f, 50 + f};
            change_->anchorMins[i] = {0.1f * f, 0.1f * f};
            change_->anchorMaxs[i] = {0.5f + 0.1f * f, 0.5f};
            change_->pivots[i] = {0.25f * f, 0.5f};
            change_->localEulerAngleses[i] = {0, 0, 30 * f};
            change_->localScales[i] = {1 + f, 1, 1};
        }
    }

    // Repeats the constructor's expressions exactly, so the float results can be compared for
    // equality; only the angle gets a tolerance. Change both places together.
    void ExpectState(int i)
    {
        const auto f = static_cast<float>(i);
        EXPECT_EQ(rect_->anchoredPosition(), (Vector2{10 * f, -10 * f}));
        EXPECT_EQ(rect_->sizeDelta(), (Vector2{100 + f, 50 + f}));
        EXPECT_EQ(rect_->anchorMin(), (Vector2{0.1f * f, 0.1f * f}));
        EXPECT_EQ(rect_->anchorMax(), (Vector2{0.5f + 0.1f * f, 0.5f}));
        EXPECT_EQ(rect_->pivot(), (Vector2{0.25f * f, 0.5f}));
        EXPECT_NEAR(rect_->LocalEulerAngles().z, 30 * f, 1e-3f);
        EXPECT_EQ(rect_->LocalScale(), (Vector3{1 + f, 1, 1}));
    }

    Ref<Engine::SceneNode> node_;
    Ref<Engine::UI::RectTransform> rect_;
    Ref<UIRectTransformChange> change_;
};

TEST_F(UIRectTransformChangeTest, EachStateAppliesItsEntriesAndAnUnknownStateNothing)
{
    EXPECT_EQ(change_->GetTargetRectTransform(), rect_);
    // The numeric value of a state is its array index. HighLighted comes last, so its entries,
    // index 1, are the ones that must survive the unknown state 7 below.
    for (UISpriteState state : {UISpriteState::Press, UISpriteState::Normal, UISpriteState::Disable,
                                UISpriteState::HighLighted}) {
        change_->SetState(state);
        ExpectState(static_cast<int>(state));
    }
    change_->SetState(static_cast<UISpriteState>(7));
    ExpectState(1);
}

TEST_F(UIRectTransformChangeTest, AShortenedArrayIsSkippedAndTheOthersApply)
{
    // Disable is index 3, so an array cut to two entries has nothing for it and neither has an
    // empty one. The size therefore keeps the (7, 7) set by hand and the scale keeps its initial
    // one, while the untouched pivots still give 0.25 x 3 = 0.75.
    change_->sizeDeltas.resize(2);
    change_->localScales.clear();
    rect_->sizeDelta({7, 7});
    change_->SetState(UISpriteState::Disable);
    EXPECT_EQ(rect_->sizeDelta(), (Vector2{7, 7}));
    EXPECT_EQ(rect_->LocalScale(), Vector3::One);
    EXPECT_EQ(rect_->pivot(), (Vector2{0.75f, 0.5f}));
}

// A newly added widget already has entries for Normal, and they are zero. Applying a state before
// the arrays are filled therefore shrinks the element to size zero and scale zero.
TEST_F(UIRectTransformChangeTest, ArraysAsConstructedCollapseTheRectangle)
{
    Ref<UIRectTransformChange> fresh = AddRectNode(canvasNode_, "Fresh")->AddComponent<UIRectTransformChange>();
    fresh->SetState(UISpriteState::Normal);
    EXPECT_EQ(fresh->GetTargetRectTransform()->sizeDelta(), Vector2::Zero);
    EXPECT_EQ(fresh->GetTargetRectTransform()->LocalScale(), Vector3::Zero);
}

class UITextColorChangeTest : public Engine::UI::Testing::UITest {
protected:
    UITextColorChangeTest()
    {
        Ref<Engine::SceneNode> node = AddRectNode(canvasNode_, "Label");
        text_ = node->AddComponent<Engine::UI::SdfText>();
        change_ = node->AddComponent<UITextColorChange>();
    }

    Ref<Engine::UI::SdfText> text_;
    Ref<UITextColorChange> change_;
};

TEST_F(UITextColorChangeTest, DisablesItselfAndAppliesEachStatesValuesToEveryTarget)
{
    // The component is disabled once added, yet the direct SetStatus calls below still take
    // effect.
    EXPECT_FALSE(change_->Enabled());
    Ref<Engine::SceneNode> node = text_->Node();
    // The font size target is a different text on its own node, which lets the test show that 40
    // reaches this one while text_ stays at 36.
    Ref<Engine::UI::SdfText> sized = AddGraphic<Engine::UI::SdfText>(canvasNode_, "Sized");
    change_->_text = text_;
    change_->_shadow = node->AddComponent<Engine::UI::Shadow>();
    change_->_outline = node->AddComponent<Engine::UI::Outline>();
    change_->_textFontSize = sized;
    change_->_textOutlineEx = node->AddComponent<NativeScripts::SdfTextExtend>();
    change_->textPress = {0.5f, 0, 0, 1};
    change_->shadowPress = {0, 0.5f, 0, 1};
    change_->outLinePress = {0, 0, 0.5f, 1};
    change_->textFontSizePress = 40;
    // 0.5 x 255 = 127.5 rounds to even: 128; 1.5 clamps to 255; NaN is 0.
    change_->textOutlinePress = {0.5f, 1.5f, std::nanf(""), 0.002f};

    change_->SetStatus(UISpriteState::Press);
    EXPECT_EQ(text_->color(), (Color{0.5f, 0, 0, 1}));
    EXPECT_EQ(change_->_shadow->effectColor(), (Color{0, 0.5f, 0, 1}));
    EXPECT_EQ(change_->_outline->effectColor(), (Color{0, 0, 0.5f, 1}));
    EXPECT_EQ(sized->fontSize(), 40.0f);
    EXPECT_EQ(text_->fontSize(), 36.0f);
    // The alpha shows rounding rather than truncation: 0.002 x 255 = 0.51 becomes 1.
    EXPECT_EQ(change_->_textOutlineEx->outline().color, (Color32{128, 255, 0, 1}));

    change_->SetStatus(static_cast<UISpriteState>(9));
    EXPECT_EQ(text_->color(), (Color{0.5f, 0, 0, 1}));
    // No HighLighted value was assigned in this test, so these are the widget's initial ones:
    // white, and a font size of 26.
    change_->SetStatus(UISpriteState::HighLighted);
    EXPECT_EQ(text_->color(), Color::White);
    EXPECT_EQ(sized->fontSize(), 26.0f);
    EXPECT_EQ(change_->_textOutlineEx->outline().color, (Color32{255, 255, 255, 255}));
}

TEST_F(UITextColorChangeTest, MissingAndDestroyedTargetsAreSkipped)
{
    // Starts from black so that the white of the untouched Disable colour is a visible change.
    text_->color({0, 0, 0, 1});
    change_->_text = text_;
    Ref<Engine::UI::Shadow> shadow = text_->Node()->AddComponent<Engine::UI::Shadow>();
    change_->_shadow = shadow;
    // The widget still holds its reference to the destroyed shadow, and its outline, font size and
    // extended outline targets were never set. SetStatus has to get past all of these and still
    // colour the text.
    Engine::DestroyImmediate(shadow);
    change_->SetStatus(UISpriteState::Disable);
    EXPECT_EQ(text_->color(), Color::White);
}

}  // namespace
