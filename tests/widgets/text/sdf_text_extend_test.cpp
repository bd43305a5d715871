/*
 * Covers the styling component for distance-field texts together with the material pool and the
 * dirty tracking behind it. A setter compares the new style with a tolerance and marks the
 * component; before the canvases render, one flush refreshes the marked components. In the normal
 * mode a refresh takes a counted material from the pool, keyed by origin material and style, while
 * in dynamic mode the component writes into a copy of its own. The pool and the dirty list are
 * static state shared by all components, so tests compare their counts. Destroys requested during
 * a flush show one frame later, hence the extra steps.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/ui/sdf_text.h"
#include "tests/support/allocation_counter/allocation_counter.h"
#include "tests/platform/ui/ui_test_scene.h"
#include "widgets/text/sdf_text_extend.h"
#include "widgets/text/sdf_text_shared_material.h"

namespace NativeScripts {
namespace {

using Engine::Color32;
using Engine::Material;
using Engine::NewObject;
using Engine::Ref;
using Engine::SceneNode;
using Engine::UI::SdfText;

// Gives each test a fresh origin material plus helpers that build styled texts on the base
// fixture's canvas.
class SdfTextExtendTest : public Engine::UI::Testing::UITest {
protected:
    static Ref<Material> Origin(const std::string& name)
    {
        Ref<Material> material = NewObject<Material>();
        material->Name(name);
        return material;
    }

    // A distance-field text drawn with `origin`, with a styling component.
    Ref<SdfTextExtend> AddStyled(const std::string& name, const Ref<Material>& origin)
    {
        Ref<SdfText> text = AddGraphic<SdfText>(canvasNode_, name);
        // The material must be set before the component is added, because the component takes
        // whatever the text uses when it is enabled as its origin.
        text->sharedMaterial(origin);
        return text->Node()->AddComponent<SdfTextExtend>();
    }

    static Ref<SdfText> TextOf(const Ref<SdfTextExtend>& styled) { return styled->GetComponent<SdfText>(); }

    // Counts the entries that are in use; styles set aside are counted separately by
    // SetAsideCount.
    static size_t PoolSize() { return SdfTextSharedMaterial::Entries().size(); }

    Ref<Material> origin_ = Origin("Sdf");
};

TEST(SdfTextParamsTest, TextFormsWriteTwoDecimalsAndColoursAsRgba)
{
    // 0.125 is exact in binary and lies halfway between 0.12 and 0.13, so the expected 0.13 fixes
    // rounding away from zero, where rounding to even would print 0.12.
    FaceParam face{{255, 128, 0, 255}, 0.125f, -1.5f};
    OutlineParam outline{true, {1, 2, 3, 4}, 0.333f};
    // The float nearest to -2.005 lies slightly beyond it, about -2.0050001, so it prints as
    // -2.01.
    UnderlayParam underlay{UnderlayType::Inner, {0, 0, 0, 128}, 1.0f, -2.005f, 0.0f, 10.0f};
    EXPECT_EQ(face.ToString(), "(RGBA(255, 128, 0, 255), 0.13, -1.50)");
    EXPECT_EQ(outline.ToString(), "(True, RGBA(1, 2, 3, 4), 0.33)");
    EXPECT_EQ(underlay.ToString(), "(Inner, RGBA(0, 0, 0, 128), 1.00, -2.01, 0.00, 10.00)");
    // The last value, true, has no place in the text form, so two params that differ in it alone
    // print the same.
    TextParams params{face, outline, underlay, true};
    EXPECT_EQ(params.ToString(), "(face: " + face.ToString() + ", outline: " + outline.ToString() +
                                     ", underlay: " + underlay.ToString() + ")");
}

TEST(SdfTextParamsTest, FloatsWithinTheToleranceAreEqual)
{
    struct Case {
        float a;
        float b;
        bool equal;
    };
    // NaN must equal NaN, or a style holding one would look changed at every set and never match
    // its own pool entry. Equal infinities need care as well, since their difference is NaN and
    // fails a plain tolerance test.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 1e-5f, true},  {0.0f, 2e-5f, false}, {1.0f, 1.0f + 1e-6f, true}, {-3.0f, 3.0f, false},
        {inf, inf, true},     {inf, -inf, false},   {nan, nan, true},            {nan, 0.0f, false},
    };
    // Both argument orders are tried, as the result must not depend on which value is the old one.
    for (const Case& c : cases) {
        EXPECT_EQ(SdfTextExtend::CompareFloat(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(SdfTextExtend::CompareFloat(c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }
}

TEST_F(SdfTextExtendTest, SettersStoreAndMarkOnlyChangesBeyondTheTolerance)
{
    Ref<SdfTextExtend> styled = AddStyled("Text", origin_);
    player_.StepFrame();
    struct Case {
        const char* what;
        void (*change)(SdfTextExtend&);
        bool marks;
    };
    // The cases run in order on one component, each starting from the state the last one left. The
    // first must store nothing: had it kept 1e-5, the step to 2e-5 in the second would be within
    // the tolerance and would not mark. The last shows that SetOutlineColor marks even when the
    // colour is the same.
    const Case cases[] = {
        {"face dilate +1e-5", [](SdfTextExtend& s) { s.face({s.face().color, s.face().dilate + 1e-5f, 0}); }, false},
        {"face dilate +2e-5", [](SdfTextExtend& s) { s.face({s.face().color, 2e-5f, 0}); }, true},
        {"face colour byte", [](SdfTextExtend& s) { s.face({{255, 255, 254, 255}, 2e-5f, 0}); }, true},
        {"outline equal", [](SdfTextExtend& s) { s.outline(s.outline()); }, false},
        {"outline shown", [](SdfTextExtend& s) { s.outline({true, s.outline().color, 0}); }, true},
        {"underlay offset +1e-5",
         [](SdfTextExtend& s) {
             UnderlayParam u = s.underlay();
             u.offsetY += 1e-5f;
             s.underlay(u);
         },
         false},
        {"underlay type",
         [](SdfTextExtend& s) {
             UnderlayParam u = s.underlay();
             u.underlayType = UnderlayType::Normal;
             s.underlay(u);
         },
         true},
        {"dynamic same", [](SdfTextExtend& s) { s.dynamic(false); }, false},
        {"outline colour, same value", [](SdfTextExtend& s) { s.SetOutlineColor(s.outline().color); }, true},
    };
    for (const Case& c : cases) {
        const FaceParam faceBefore = styled->face();
        c.change(*styled);
        // Read before the frame is stepped, since the flush clears the mark.
        EXPECT_EQ(styled->isDirty(), c.marks) << c.what;
        if (!c.marks) {
            EXPECT_EQ(styled->face().dilate, faceBefore.dilate) << c.what << ": nothing stored";
        }
        // Flushes the mark so that the next case starts clean.
        player_.StepFrame();
        EXPECT_FALSE(styled->isDirty()) << c.what;
    }
    EXPECT_EQ(styled->face().dilate, 2e-5f);
    EXPECT_EQ(styled->underlay().underlayType, UnderlayType::Normal);
}

TEST_F(SdfTextExtendTest, EqualStylesOnOneOriginShareOneCountedMaterial)
{
    Ref<SdfTextExtend> a = AddStyled("A", origin_);
    Ref<SdfTextExtend> b = AddStyled("B", origin_);
    // C has the same style as A and B but another origin, so it must get an entry of its own.
    Ref<Material> otherOrigin = Origin("Other");
    Ref<SdfTextExtend> c = AddStyled("C", otherOrigin);
    player_.StepFrame();

    const Ref<Material> shared = TextOf(a)->sharedMaterial();
    EXPECT_TRUE(shared == TextOf(b)->sharedMaterial());
    EXPECT_FALSE(shared == origin_);
    EXPECT_FALSE(TextOf(c)->sharedMaterial() == shared);
    ASSERT_EQ(PoolSize(), 2u);
    // A's style was the first to enter the pool. The reference is used just here, before the
    // disables below, which can remove the entry; later checks look it up again.
    const SdfTextSharedMaterial::MatEntry& entry = *SdfTextSharedMaterial::Entries()[0];
    EXPECT_EQ(entry.originMatId, origin_->InstanceID());
    EXPECT_EQ(entry.refCount, 2);
    // The name is the origin's name followed by the text forms of the three style parts, here with
    // the component's defaults.
    EXPECT_EQ(shared->Name(), "Sdf face: (RGBA(255, 255, 255, 255), 0.00, 0.00) outline: (False, RGBA(0, 0, 0, "
                              "255), 0.00) underlay: (None, RGBA(0, 0, 0, 128), 0.00, 0.00, 0.00, 0.00)");

    // The canvas renderer draws with it in the same frame.
    EXPECT_TRUE(TextOf(a)->canvasRenderer()->GetMaterial(0) == shared);

    // Disabling puts the origin back on the text at once, without waiting for a flush, and gives
    // back one of the two references.
    a->Enabled(false);
    EXPECT_TRUE(TextOf(a)->sharedMaterial() == origin_);
    player_.StepFrame();
    EXPECT_TRUE(shared);
    EXPECT_EQ(SdfTextSharedMaterial::FindMatEntry(origin_, b->face(), b->outline(), b->underlay())->refCount, 1);
    // The last reference goes back, so the entry leaves the pool and its material is destroyed;
    // the one entry still counted is C's.
    b->Enabled(false);
    player_.StepFrame();
    EXPECT_FALSE(shared);
    EXPECT_EQ(SdfTextSharedMaterial::FindMatEntry(origin_, b->face(), b->outline(), b->underlay()), nullptr);
    EXPECT_EQ(PoolSize(), 1u);
}

TEST_F(SdfTextExtendTest, TheOnlyHolderRefreshedUnchangedGetsAFreshMaterialOfTheSameName)
{
    Ref<SdfTextExtend> styled = AddStyled("Text", origin_);
    player_.StepFrame();
    const Ref<Material> first = TextOf(styled)->sharedMaterial();
    // Nothing in the style has changed, yet the refresh gives up the sole reference and builds a
    // new material. Code that keeps a Ref to a pooled material must therefore read sharedMaterial
    // again after a refresh.
    styled->MarkDirty();
    player_.StepFrame();
    const Ref<Material> second = TextOf(styled)->sharedMaterial();
    player_.StepFrame();  // destroys made during the will-render event are flushed in the next frame
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(second->Name(), first->Name());
    EXPECT_EQ(PoolSize(), 1u);
}

TEST_F(SdfTextExtendTest, TextsSwitchingBetweenKnownStylesTakeTheirMaterialsBackWithoutAllocating)
{
    std::vector<Ref<SdfTextExtend>> texts;
    for (const char* name : {"A", "B", "C"}) texts.push_back(AddStyled(name, origin_));
    const OutlineParam plain = texts[0]->outline();
    OutlineParam red = plain;
    red.color = {255, 0, 0, 255};
    bool high = false;
    // Flips the flag first, so odd calls turn the outline red and even calls turn it plain again,
    // each with one flush for all three texts.
    const auto switchAll = [&] {
        high = !high;
        for (const Ref<SdfTextExtend>& text : texts) text->SetOutlineColor(high ? red.color : plain.color);
        player_.StepFrame();
    };
    player_.StepFrame();
    const Ref<Material> plainMaterial = TextOf(texts[0])->sharedMaterial();
    switchAll();
    const Ref<Material> redMaterial = TextOf(texts[0])->sharedMaterial();
    // Every holder left the plain style: it is set aside, not destroyed.
    EXPECT_EQ(PoolSize(), 1u);
    EXPECT_EQ(SdfTextSharedMaterial::SetAsideCount(), 1u);
    // Going back to plain must find the material set aside one flush earlier, not build another;
    // the third switch checks the same for red.
    switchAll();
    EXPECT_TRUE(TextOf(texts[2])->sharedMaterial() == plainMaterial);
    switchAll();
    EXPECT_TRUE(TextOf(texts[2])->sharedMaterial() == redMaterial);
    EXPECT_EQ(SdfTextSharedMaterial::FindMatEntry(origin_, texts[0]->face(), red, texts[0]->underlay())->refCount, 3);

    // Both materials exist by now, so a switch just moves entries between the pool and the
    // set-aside list. Twenty switches are an even number, so the texts end on red, as they began.
    EXPECT_EQ(Testing::CountAllocations([&] {
                  for (int i = 0; i < 20; ++i) switchAll();
              }),
              0);
    EXPECT_TRUE(plainMaterial);
    EXPECT_TRUE(redMaterial);

    // A style not taken back in the next flush is destroyed at its end.
    const Ref<Material> left = TextOf(texts[0])->sharedMaterial();
    // All three texts leave red in one flush, so red is set aside and still alive after this
    // frame.
    for (const Ref<SdfTextExtend>& text : texts) text->face({{0, 0, 255, 255}, 0, 0});
    player_.StepFrame();
    EXPECT_TRUE(left);
    // A set-aside style ends with a flush, not with a mere frame, and a flush needs a marked
    // component; changing one text provides it.
    texts[0]->face({{0, 255, 0, 255}, 0, 0});
    player_.StepFrame();  // the flush that ends the set-aside style
    player_.StepFrame();  // its deferred destroy
    EXPECT_FALSE(left);
    EXPECT_EQ(SdfTextSharedMaterial::SetAsideCount(), 0u);
    EXPECT_EQ(PoolSize(), 2u);  // blue, still held twice, and green
}

TEST_F(SdfTextExtendTest, SyncWritesTheStyleIntoPropertiesAndKeywords)
{
    struct Case {
        OutlineParam outline;
        float width;
    };
    // Thickness is clamped to 0 to 1, so 1.7 becomes 1 and -0.2 becomes 0; NaN becomes 0 too. A
    // hidden outline writes width 0 whatever its thickness, here 0.7.
    const Case cases[] = {
        {{true, {0, 0, 0, 255}, 0.4f}, 0.4f},
        {{true, {0, 0, 0, 255}, 1.7f}, 1.0f},
        {{true, {0, 0, 0, 255}, -0.2f}, 0.0f},
        {{true, {0, 0, 0, 255}, std::numeric_limits<float>::quiet_NaN()}, 0.0f},
        {{false, {0, 0, 0, 255}, 0.7f}, 0.0f},
    };
    const FaceParam face{{255, 0, 51, 255}, 0.25f, 0.75f};
    for (const Case& c : cases) {
        // A new material for each case keeps earlier writes out: the zero alpha of the hidden
        // outline proves that its colour was not written.
        Ref<Material> material = NewObject<Material>();
        SdfTextExtend::SyncMaterial(*material, face, c.outline, UnderlayParam());
        EXPECT_EQ(material->GetFloat("_OutlineWidth"), c.width) << c.outline.thickness;
        EXPECT_EQ(material->IsKeywordEnabled("OUTLINE_ON"), c.outline.showOutline);
        EXPECT_EQ(material->GetColor("_OutlineColor").a, c.outline.showOutline ? 1.0f : 0.0f) << "written only when shown";
        // Byte channels are divided by 255, so 51 becomes 0.2.
        EXPECT_TRUE(material->GetColor("_FaceColor").Equals({1.0f, 0.0f, 0.2f, 1.0f}));
        EXPECT_EQ(material->GetFloat("_FaceDilate"), 0.25f);
        EXPECT_EQ(material->GetFloat("_OutlineSoftness"), 0.75f);  // the face's softness
        EXPECT_TRUE(material->GetColor("_UnderlayColor").Equals(Engine::Color(0, 0, 0, 0))) << "no underlay is written";
    }

    // Underlay keywords on one private material: Inner, then Normal, then None.
    Ref<Material> material = NewObject<Material>();
    UnderlayParam underlay{UnderlayType::Inner, {0, 0, 0, 51}, 1.5f, -2.0f, 0.25f, 0.5f};
    SdfTextExtend::SyncMaterial(*material, face, OutlineParam(), underlay);
    EXPECT_TRUE(material->IsKeywordEnabled("UNDERLAY_INNER"));
    EXPECT_FALSE(material->IsKeywordEnabled("UNDERLAY_ON"));
    EXPECT_TRUE(material->GetColor("_UnderlayColor").Equals({0, 0, 0, 0.2f}));
    EXPECT_EQ(material->GetFloat("_UnderlayOffsetX"), 1.5f);
    EXPECT_EQ(material->GetFloat("_UnderlayOffsetY"), -2.0f);
    EXPECT_EQ(material->GetFloat("_UnderlayDilate"), 0.25f);
    EXPECT_EQ(material->GetFloat("_UnderlaySoftness"), 0.5f);
    underlay.underlayType = UnderlayType::Normal;
    // Switching from Inner to Normal on the same material turns on its own keyword and leaves the
    // other one on; None turns both off. The order of these three calls matters to the checks.
    SdfTextExtend::SyncMaterial(*material, face, OutlineParam(), underlay);
    EXPECT_TRUE(material->IsKeywordEnabled("UNDERLAY_INNER"));
    EXPECT_TRUE(material->IsKeywordEnabled("UNDERLAY_ON"));
    underlay.underlayType = UnderlayType::None;
    SdfTextExtend::SyncMaterial(*material, face, OutlineParam(), underlay);
    EXPECT_FALSE(material->IsKeywordEnabled("UNDERLAY_INNER"));
    EXPECT_FALSE(material->IsKeywordEnabled("UNDERLAY_ON"));
}

TEST_F(SdfTextExtendTest, DynamicModeOwnsACopyThatFollowsTheOrigin)
{
    // Set on the origin before the copy is made, so that finding it on the copy shows that
    // keywords are carried over.
    origin_->EnableKeyword("SDF_BASE");
    Ref<SdfTextExtend> styled = AddStyled("Text", origin_);
    styled->dynamic(true);
    styled->outline({true, {10, 20, 30, 255}, 0.5f});
    player_.StepFrame();
    const Ref<Material> copy = TextOf(styled)->sharedMaterial();
    ASSERT_TRUE(copy == styled->dynamicMaterial());
    EXPECT_EQ(copy->Name(), "Sdf (Instance)");
    EXPECT_TRUE(copy->IsKeywordEnabled("SDF_BASE"));
    EXPECT_TRUE(copy->IsKeywordEnabled("OUTLINE_ON"));
    // Dynamic mode bypasses the pool: the copy belongs to this component alone and is never
    // shared.
    EXPECT_EQ(PoolSize(), 0u);

    // Later changes write into the same copy, and the text redraws with it.
    const int32_t marks = TextOf(styled)->materialDirtyCount();
    // The text keeps the same material object, so assigning it again would signal no change; the
    // refresh has to mark the text's material dirty for the new values to be drawn.
    styled->outline({true, {10, 20, 30, 255}, 0.25f});
    player_.StepFrame();
    EXPECT_TRUE(TextOf(styled)->sharedMaterial() == copy);
    EXPECT_EQ(copy->GetFloat("_OutlineWidth"), 0.25f);
    EXPECT_GT(TextOf(styled)->materialDirtyCount(), marks);

    // Another origin (another instance id) replaces the copy.
    Ref<Material> other = Origin("Other");
    // Writing the field does not mark the component, so MarkDirty must follow.
    styled->_originMaterial = other;
    styled->MarkDirty();
    // The first frame's flush swaps the copies, and the second carries out the deferred destroy of
    // the old one.
    player_.StepFrames(2);
    EXPECT_FALSE(copy);
    EXPECT_EQ(TextOf(styled)->sharedMaterial()->Name(), "Other (Instance)");

    // Disabling gives the text its origin back even in dynamic mode; the
    // copy lives until the component is destroyed.
    const Ref<Material> second = styled->dynamicMaterial();
    styled->Enabled(false);
    EXPECT_TRUE(TextOf(styled)->sharedMaterial() == other);
    EXPECT_TRUE(second);
    Engine::Destroy(styled);
    player_.StepFrame();
    EXPECT_FALSE(second);
}

TEST_F(SdfTextExtendTest, ChangesOfAFrameCostOneRefreshBeforeTheCanvasesRender)
{
    Ref<SdfTextExtend> styled = AddStyled("Text", origin_);
    player_.StepFrame();
    EXPECT_FALSE(DirtyChecker::Subscribed());
    const int32_t marks = TextOf(styled)->materialDirtyCount();
    // Ten values from 0.01 to 0.10, each beyond the tolerance, so every call marks the component,
    // yet it is listed once and refreshed once.
    for (int i = 1; i <= 10; ++i) styled->face({{255, 255, 255, 255}, 0.01f * static_cast<float>(i), 0});
    EXPECT_EQ(DirtyChecker::DirtyCount(), 1u);
    EXPECT_TRUE(DirtyChecker::Subscribed());
    player_.StepFrame();
    EXPECT_EQ(TextOf(styled)->materialDirtyCount(), marks + 1);
    // The expected value repeats the loop's last product, so exact float equality holds.
    EXPECT_EQ(TextOf(styled)->sharedMaterial()->GetFloat("_FaceDilate"), 0.01f * 10.0f);
    EXPECT_TRUE(TextOf(styled)->canvasRenderer()->GetMaterial(0) == TextOf(styled)->sharedMaterial());
    EXPECT_EQ(DirtyChecker::DirtyCount(), 0u);
    // With nothing dirty the checker drops its subscription, so a quiet frame does no work.
    EXPECT_FALSE(DirtyChecker::Subscribed());
    player_.StepFrame();  // a frame without changes
    EXPECT_EQ(TextOf(styled)->materialDirtyCount(), marks + 1);
}

TEST_F(SdfTextExtendTest, AMarkMadeDuringTheFlushIsRefreshedInTheNextFrame)
{
    Ref<SdfTextExtend> a = AddStyled("A", origin_);
    Ref<SdfTextExtend> b = AddStyled("B", origin_);
    player_.StepFrame();
    // A's refresh changes B's style from inside the flush.
    bool changed = false;
    // Registered after the first frame, so the setup cannot fire it. The guard keeps B's style
    // from being set again when A is marked later.
    TextOf(a)->RegisterDirtyMaterialCallback([&] {
        if (changed) return;
        changed = true;
        b->face({{0, 0, 255, 255}, 0, 0});
    });
    a->face({{255, 0, 0, 255}, 0, 0});
    player_.StepFrame();
    ASSERT_TRUE(changed);
    // B was clean when the flush began, so its mark belongs to the next one; it must stay listed,
    // with the subscription kept, or the change would never be drawn.
    EXPECT_TRUE(b->isDirty());
    EXPECT_EQ(DirtyChecker::DirtyCount(), 1u);
    EXPECT_TRUE(DirtyChecker::Subscribed());
    player_.StepFrame();
    EXPECT_FALSE(b->isDirty());
    EXPECT_TRUE(TextOf(b)->sharedMaterial()->GetColor("_FaceColor").Equals({0, 0, 1, 1}));
    EXPECT_FALSE(DirtyChecker::Subscribed());
}

TEST_F(SdfTextExtendTest, AChangeWhileDisabledIsAppliedAtTheNextEnable)
{
    Ref<SdfTextExtend> styled = AddStyled("Text", origin_);
    player_.StepFrame();
    styled->Enabled(false);
    // The value is stored but no mark is made, as a disabled component must not touch the text;
    // enabling it is what applies the style.
    styled->underlay({UnderlayType::Normal, {0, 0, 0, 128}, 2, 2, 0, 0});
    EXPECT_FALSE(styled->isDirty());
    EXPECT_EQ(DirtyChecker::DirtyCount(), 0u);
    player_.StepFrame();
    EXPECT_TRUE(TextOf(styled)->sharedMaterial() == origin_);

    // The text's material of that moment becomes the new origin.
    Ref<Material> other = Origin("Other");
    TextOf(styled)->sharedMaterial(other);
    styled->Enabled(true);
    player_.StepFrame();
    const Ref<Material> styledMaterial = TextOf(styled)->sharedMaterial();
    EXPECT_TRUE(styledMaterial->IsKeywordEnabled("UNDERLAY_ON"));
    EXPECT_EQ(styledMaterial->GetFloat("_UnderlayOffsetX"), 2.0f);
    // A result of 0 from rfind at position 0 means the name starts with this prefix, so the style
    // is built on the new origin.
    EXPECT_EQ(styledMaterial->Name().rfind("Other face: ", 0), 0u);
}

TEST_F(SdfTextExtendTest, GivingBackAReferenceThePoolDoesNotHoldLogsAndChangesNothing)
{
    Engine::LogCapture log;
    Ref<SdfTextExtend> styled = AddStyled("Text", origin_);
    player_.StepFrame();
    ASSERT_EQ(PoolSize(), 1u);

    // Default params are all zero, unlike the component's defaults with their white face, so no
    // entry matches. Setting isValid makes them claim a held reference.
    TextParams params;
    params.isValid = true;
    SdfTextSharedMaterial::Remove(origin_, params);
    const std::string expected = "Material Entry unExist: Sdf(" + std::to_string(origin_->InstanceID()) +
                                 "), (RGBA(0, 0, 0, 0), 0.00, 0.00), (False, RGBA(0, 0, 0, 0), 0.00), (None, "
                                 "RGBA(0, 0, 0, 0), 0.00, 0.00, 0.00, 0.00), matEntry: null";
    // Comparing the whole list also proves that exactly one error was logged.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error), std::vector<std::string>{expected});
    EXPECT_EQ(PoolSize(), 1u);
    EXPECT_EQ(SdfTextSharedMaterial::Entries()[0]->refCount, 1);
}

TEST_F(SdfTextExtendTest, MissingTextsAndDestroyedOriginsAreLeftAlone)
{
    Engine::LogCapture log;
    // No distance-field text on the node.
    Ref<SceneNode> bare = AddRectNode(canvasNode_, "Bare");
    // Without a text there is no origin, so the refresh takes nothing from the pool and the params
    // stay invalid.
    Ref<SdfTextExtend> alone = bare->AddComponent<SdfTextExtend>();
    alone->face({{1, 2, 3, 4}, 0, 0});
    player_.StepFrame();
    EXPECT_EQ(PoolSize(), 0u);
    EXPECT_FALSE(alone->staticTextParams().isValid);

    // An origin destroyed while the component holds a reference: no new
    // material is made from it, and the reference still goes back.
    Ref<SdfTextExtend> styled = AddStyled("Text", origin_);
    player_.StepFrame();
    ASSERT_EQ(PoolSize(), 1u);
    // The entry is still held, so it stays in the pool although its origin is gone. The style
    // change that follows must neither add an entry nor lose this one, because disabling still has
    // to give the reference back.
    Engine::DestroyImmediate(origin_);
    styled->face({{9, 9, 9, 9}, 0, 0});
    player_.StepFrame();
    EXPECT_EQ(PoolSize(), 1u);
    styled->Enabled(false);
    player_.StepFrame();
    EXPECT_EQ(PoolSize(), 0u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0);
}

TEST_F(SdfTextExtendTest, ANaNStyleFindsItsOwnEntryAgain)
{
    Engine::LogCapture log;
    Ref<SdfTextExtend> styled = AddStyled("Text", origin_);
    styled->face({{255, 255, 255, 255}, std::numeric_limits<float>::quiet_NaN(), 0});
    player_.StepFrame();
    // The refresh gives back the reference under the NaN style and takes one again. If NaN did not
    // equal itself, the old entry would not be found: an error would be logged and a second entry
    // would pile up.
    styled->MarkDirty();
    player_.StepFrame();
    EXPECT_EQ(PoolSize(), 1u);
    EXPECT_EQ(SdfTextSharedMaterial::Entries()[0]->refCount, 1);
    // The pool is empty right after the disable, with no frame stepped in between.
    styled->Enabled(false);
    EXPECT_EQ(PoolSize(), 0u);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace NativeScripts
