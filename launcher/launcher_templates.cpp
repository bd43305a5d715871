/*
 * Builds the launcher's four screens in code: login, grading tip, confirm dialog and progress bar.
 * MakeArt creates the font and sprites, and MakeLauncherTemplateBuilders binds them to the Build
 * functions, giving one builder per screen. RegisterLauncherTemplates hands those builders to
 * ObjectTemplates under fixed names. A builder receives a root node, adds the view component to it
 * or to a child, creates the nodes with the small helpers and stores references to them in the
 * view's members. Positions are offsets from the parent's centre.
 */
#include "launcher/launcher_templates.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/image_ex.h"
#include "common/ui_button.h"
#include "launcher/login_canvas_adapter.h"
#include "launcher/login_view.h"
#include "launcher/pnl_confirm_cs.h"
#include "launcher/pnl_grading_tip_cs.h"
#include "launcher/progress_bar_view.h"
#include "platform/engine/scene_node.h"
#include "platform/math/color.h"
#include "platform/math/rect.h"
#include "platform/math/vector2.h"
#include "platform/render/font.h"
#include "platform/render/sprite.h"
#include "platform/render/texture_2d.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace NativeScripts {

namespace {

using Engine::Color;
using Engine::Ref;
using Engine::SceneNode;
using Engine::Vector2;
using Engine::UI::RectTransform;
using Engine::UI::TextAnchor;

// The shared assets of the templates: one font and the small sprites.
struct LauncherArt {
    Ref<Engine::Font> font;
    Ref<Engine::Sprite> background;
    Ref<Engine::Sprite> logo;
    Ref<Engine::Sprite> bar;
};

Ref<Engine::Sprite> MakeSprite(int32_t width, int32_t height, const std::function<Color(int32_t x, int32_t y)>& pixel)
{
    Ref<Engine::Texture2D> texture = Engine::NewObject<Engine::Texture2D>(width, height);
    std::vector<Color> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) pixels.push_back(pixel(x, y));
    }
    texture->SetPixels(pixels);
    texture->Apply();
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    return Engine::Sprite::Create(texture, Engine::Rect(0.0f, 0.0f, w, h), Vector2(0.5f, 0.5f));
}

LauncherArt MakeArt()
{
    LauncherArt art;
    art.font = Engine::Font::CreateBuiltinTestFont();
    // 9:16 like the reference screen: a vertical gradient, night blue at the
    // bottom to a lighter blue at the top.
    art.background = MakeSprite(90, 160, [](int32_t, int32_t y) {
        // 159 is the last of the 160 rows, so t runs exactly from 0 to 1: row 0 is (0.05, 0.10,
        // 0.25) and row 159 is (0.20, 0.35, 0.65). Another height needs another divisor.
        const float t = static_cast<float>(y) / 159.0f;
        return Color(0.05f + 0.15f * t, 0.10f + 0.25f * t, 0.25f + 0.40f * t, 1.0f);
    });
    // A gold plate with a darker rim.
    art.logo = MakeSprite(64, 32, [](int32_t x, int32_t y) {
        const bool rim = x < 2 || y < 2 || x >= 62 || y >= 30;
        return rim ? Color(0.55f, 0.40f, 0.10f, 1.0f) : Color(0.95f, 0.78f, 0.25f, 1.0f);
    });
    // Plain white, so that the tint set in BuildProgressBar decides the colour shown.
    art.bar = MakeSprite(16, 4, [](int32_t, int32_t) { return Color::White; });
    return art;
}

// A UI node centred on its parent at `position` with `size`.
Ref<SceneNode> UiNode(const Ref<SceneNode>& parent, std::string name, const Vector2& position, const Vector2& size)
{
    // The node is created with a RectTransform as its transform; the cast below depends on it.
    Ref<SceneNode> node = SceneNode::CreateChild(parent, std::move(name), Engine::TypeOf<RectTransform>());
    Ref<RectTransform> rect = Engine::RefCast<RectTransform>(node->GetTransform());
    rect->sizeDelta(size);
    rect->anchoredPosition(position);
    return node;
}

void Stretch(const Ref<SceneNode>& node)
{
    Ref<RectTransform> rect = Engine::RefCast<RectTransform>(node->GetTransform());
    // With the anchors on opposite corners of the parent, sizeDelta is added to the parent's size
    // instead of being the size itself. It must therefore be zero: a leftover 600 x 400 would make
    // the node that much larger than its parent.
    rect->anchorMin(Vector2(0.0f, 0.0f));
    rect->anchorMax(Vector2(1.0f, 1.0f));
    rect->sizeDelta(Vector2(0.0f, 0.0f));
    rect->anchoredPosition(Vector2(0.0f, 0.0f));
}

Ref<SceneNode> StretchedNode(const Ref<SceneNode>& parent, std::string name)
{
    Ref<SceneNode> node = UiNode(parent, std::move(name), Vector2(), Vector2());
    Stretch(node);
    return node;
}

Ref<Engine::UI::Text> Label(const LauncherArt& art, const Ref<SceneNode>& parent, std::string name,
                            const Vector2& position, const Vector2& size, int32_t fontSize,
                            TextAnchor alignment = TextAnchor::MiddleCenter)
{
    Ref<Engine::UI::Text> label = UiNode(parent, std::move(name), position, size)->AddComponent<Engine::UI::Text>();
    label->font(art.font);
    label->fontSize(fontSize);
    label->alignment(alignment);
    label->color(Color::White);
    return label;
}

// An image without a sprite, used as a flat coloured area. It keeps the default raycast setting,
// so a purely decorative panel switches it off through the returned reference, as the progress
// bar's track does.
Ref<Engine::UI::Image> Panel(const Ref<SceneNode>& node, const Color& color)
{
    Ref<Engine::UI::Image> image = node->AddComponent<Engine::UI::Image>();
    image->color(color);
    return image;
}

// A pressed-scale button with a plain coloured face.
Ref<UIButton> Button(const Ref<SceneNode>& parent, std::string name, const Vector2& position, const Vector2& size,
                     const Color& face)
{
    Ref<SceneNode> node = UiNode(parent, std::move(name), position, size);
    Panel(node, face);
    return node->AddComponent<UIButton>();
}

Ref<Engine::UI::Text> ButtonLabel(const LauncherArt& art, const Ref<UIButton>& button, std::string name)
{
    Ref<Engine::UI::Text> label = Label(art, button->Node(), std::move(name), Vector2(), Vector2(), 28);
    Stretch(label->Node());
    return label;
}

// A root canvas scaled from the 720 x 1280 portrait reference the nodes
// below are laid out on, with the scaler its adapter drives and a raycaster
// for its buttons.
void MakeScreenCanvas(const Ref<SceneNode>& root, int32_t sortingOrder)
{
    Ref<Engine::UI::Canvas> canvas = root->AddComponent<Engine::UI::Canvas>();
    canvas->renderMode(Engine::UI::RenderMode::ScreenSpaceOverlay);
    canvas->sortingOrder(sortingOrder);
    Ref<Engine::UI::CanvasScaler> scaler = root->AddComponent<Engine::UI::CanvasScaler>();
    scaler->uiScaleMode(Engine::UI::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    // Taken from the adapter, so both work from one reference size. The match weight between width
    // and height is not set here.
    scaler->referenceResolution(LoginCanvasAdapter::sReferenceResolution);
    scaler->screenMatchMode(Engine::UI::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
    root->AddComponent<Engine::UI::GraphicRaycaster>();
}

const Color kButtonFace{0.20f, 0.55f, 0.90f, 1.0f};
const Color kCancelFace{0.45f, 0.45f, 0.50f, 1.0f};
const Color kWindow{0.12f, 0.14f, 0.20f, 0.95f};
const Color kDim{0.0f, 0.0f, 0.0f, 0.6f};

void BuildLogin(const LauncherArt& art, SceneNode& rootNode)
{
    const Ref<SceneNode> root(&rootNode);
    MakeScreenCanvas(root, 0);

    const Ref<SceneNode> viewNode = StretchedNode(root, "login_view");
    // The view is added before its nodes exist and its members are filled in afterwards, so code
    // running at the moment of adding would find them unset. The other builders follow the same
    // order.
    Ref<LoginView> view = viewNode->AddComponent<LoginView>();

    const Engine::Rect& bgRect = art.background->rect();
    view->m_BgImg = UiNode(viewNode, "BgImg", Vector2(), Vector2(bgRect.width, bgRect.height))
                        ->AddComponent<Engine::UI::Image>();
    view->m_BgImg->sprite(art.background);
    view->m_BgImg->raycastTarget(false);

    view->m_LogoImg = UiNode(viewNode, "LogoImg", Vector2(0.0f, 380.0f), Vector2(64.0f, 32.0f))
                          ->AddComponent<Engine::UI::Image>();
    view->m_LogoImg->sprite(art.logo);
    view->m_LogoImg->raycastTarget(false);

    view->m_VersionTxt = Label(art, viewNode, "VersionTxt", Vector2(200.0f, 610.0f), Vector2(300.0f, 36.0f), 20,
                               TextAnchor::MiddleRight);
    view->m_DelayTipTxt = Label(art, viewNode, "DelayTipTxt", Vector2(0.0f, -400.0f), Vector2(640.0f, 40.0f), 26);
    view->m_WarningTxt = Label(art, viewNode, "WarningTxt", Vector2(0.0f, -530.0f), Vector2(680.0f, 60.0f), 18);
    view->m_AgeTxt = Label(art, viewNode, "AgeTxt", Vector2(0.0f, -580.0f), Vector2(680.0f, 30.0f), 18);
    view->m_LoginProcessTxt = Label(art, viewNode, "ProcessTxt", Vector2(-200.0f, -615.0f), Vector2(300.0f, 36.0f),
                                    20, TextAnchor::MiddleLeft);

    view->m_GradingBtn = Button(viewNode, "GradingBtn", Vector2(-300.0f, 570.0f), Vector2(80.0f, 100.0f), kButtonFace);
    view->m_CustomerServiceBtn =
        Button(viewNode, "CustomerServiceBtn", Vector2(300.0f, 570.0f), Vector2(80.0f, 80.0f), kButtonFace);
}

void BuildConfirmDialog(const LauncherArt& art, SceneNode& rootNode)
{
    const Ref<SceneNode> root(&rootNode);
    // This root gets no canvas of its own, so it has to be placed under one to be drawn;
    // stretching makes it cover its parent.
    Stretch(root);
    // The dim backdrop takes the clicks meant for the screen behind.
    Panel(root, kDim);
    Ref<PnlConfirmCs> dialog = root->AddComponent<PnlConfirmCs>();

    // The rows fit the window's vertical range of -200 to 200: title 125 to 175, content -70 to
    // 110, button groups -180 to -100.
    const Ref<SceneNode> window = UiNode(root, "Window", Vector2(), Vector2(600.0f, 400.0f));
    Panel(window, kWindow);
    dialog->title = Label(art, window, "title", Vector2(0.0f, 150.0f), Vector2(560.0f, 50.0f), 32);
    dialog->content = Label(art, window, "content", Vector2(0.0f, 20.0f), Vector2(540.0f, 180.0f), 24);

    const Vector2 buttonSize{220.0f, 70.0f};
    dialog->singleGo = UiNode(window, "singleGo", Vector2(0.0f, -140.0f), Vector2(560.0f, 80.0f));
    dialog->singleConfirmButton = Button(dialog->singleGo, "singleConfirmButton", Vector2(), buttonSize, kButtonFace);
    dialog->singleConfirmText = ButtonLabel(art, dialog->singleConfirmButton, "singleConfirmText");

    // Both groups occupy the same spot and neither is hidden here, so choosing the one to show is
    // left to the dialog's user.
    dialog->doubleGo = UiNode(window, "doubleGo", Vector2(0.0f, -140.0f), Vector2(560.0f, 80.0f));
    dialog->doubleCancelButton =
        Button(dialog->doubleGo, "doubleCancelButton", Vector2(-140.0f, 0.0f), buttonSize, kCancelFace);
    dialog->doubleCancelText = ButtonLabel(art, dialog->doubleCancelButton, "doubleCancelText");
    dialog->doubleConfirmButton =
        Button(dialog->doubleGo, "doubleConfirmButton", Vector2(140.0f, 0.0f), buttonSize, kButtonFace);
    dialog->doubleConfirmText = ButtonLabel(art, dialog->doubleConfirmButton, "doubleConfirmText");
}

void BuildProgressBar(const LauncherArt& art, SceneNode& rootNode)
{
    const Ref<SceneNode> root(&rootNode);
    Stretch(root);
    Ref<ProgressBarView> view = root->AddComponent<ProgressBarView>();

    view->Info = UiNode(root, "Info", Vector2(0.0f, -470.0f), Vector2(640.0f, 120.0f));
    // Track first, then bar, because later siblings are drawn on top. The bar is 4 units smaller
    // each way, which leaves a 2 unit border of the track visible.
    Ref<SceneNode> track = UiNode(view->Info, "BarBg", Vector2(), Vector2(600.0f, 24.0f));
    Panel(track, Color(0.10f, 0.10f, 0.12f, 0.8f))->raycastTarget(false);

    view->Bar = UiNode(view->Info, "Bar", Vector2(), Vector2(596.0f, 20.0f))->AddComponent<ImageEx>();
    view->Bar->sprite(art.bar);
    view->Bar->color(Color(0.30f, 0.85f, 0.40f, 1.0f));
    // A filled image shows only the share given by fillAmount, here growing from the left: 0.5
    // would show the left 298 of 596 units. It starts empty at 0.
    view->Bar->type(ImageEx::Type::Filled);
    view->Bar->fillMethod(Engine::UI::Image::FillMethod::Horizontal);
    view->Bar->fillOrigin(static_cast<int32_t>(Engine::UI::Image::OriginHorizontal::Left));
    view->Bar->fillAmount(0.0f);
    view->Bar->raycastTarget(false);

    // Within Info's vertical range of -60 to 60, this text lies below the track (-54 to -18) and
    // the tips above it (22 to 58); the track covers -12 to 12.
    view->ProgressText = Label(art, view->Info, "ProgressText", Vector2(0.0f, -36.0f), Vector2(200.0f, 36.0f), 22);
    view->Tips = Label(art, view->Info, "Tips", Vector2(0.0f, 40.0f), Vector2(640.0f, 36.0f), 22);
}

void BuildGradingTip(const LauncherArt& art, SceneNode& rootNode)
{
    const Ref<SceneNode> root(&rootNode);
    // Its own canvas, drawn above the login screen.
    MakeScreenCanvas(root, 10);
    Ref<PnlGradingTipCs> panel = root->AddComponent<PnlGradingTipCs>();

    // The dim layer is a stretched child here rather than an image on the root. It is created
    // before the window, so it lies behind it and takes the clicks that miss the window.
    Panel(StretchedNode(root, "Mask"), kDim);
    const Ref<SceneNode> window = UiNode(root, "Window", Vector2(), Vector2(640.0f, 900.0f));
    Panel(window, kWindow);
    panel->content = Label(art, window, "content", Vector2(0.0f, 20.0f), Vector2(580.0f, 780.0f), 22,
                           TextAnchor::UpperLeft);
    // The button covers x 250 to 310 and y 380 to 440, overlapping the top right corner of the
    // content box, which ends at 290 and 410. Being created later, it lies above the text there.
    panel->btnClose = Button(window, "btnClose", Vector2(280.0f, 410.0f), Vector2(60.0f, 60.0f), kCancelFace);
}

}  // namespace

LauncherTemplateBuilders MakeLauncherTemplateBuilders()
{
    // MakeArt runs once, when this lambda is created. Each builder then copies only the
    // references, so the four screens share one font and one set of sprites.
    auto with = [art = MakeArt()](void (*build)(const LauncherArt&, SceneNode&)) -> Engine::TemplateBuilder {
        return [art, build](SceneNode& root) { build(art, root); };
    };
    // The order has to match the members of LauncherTemplateBuilders. All four values have the
    // same type, so a swap would still compile and register a screen under the wrong name.
    return {with(BuildLogin), with(BuildGradingTip), with(BuildConfirmDialog), with(BuildProgressBar)};
}

LauncherTemplates RegisterLauncherTemplates(LauncherTemplateBuilders builders)
{
    // The dialog and progress bar builders cast the root's own transform to RectTransform in
    // Stretch, so their roots must be created with this type.
    const Engine::Type& rootType = Engine::TypeOf<RectTransform>();
    LauncherTemplates templates;
    templates.login = Engine::ObjectTemplates::Register("login_scene", std::move(builders.login), rootType);
    templates.gradingTip =
        Engine::ObjectTemplates::Register("gradingTipView", std::move(builders.gradingTip), rootType);
    templates.confirmDialog =
        Engine::ObjectTemplates::Register("csComfirmPanel", std::move(builders.confirmDialog), rootType);
    templates.progressBar =
        Engine::ObjectTemplates::Register("ProgressBarView", std::move(builders.progressBar), rootType);
    return templates;
}

LauncherTemplates RegisterLauncherTemplates() { return RegisterLauncherTemplates(MakeLauncherTemplateBuilders()); }

}  // namespace NativeScripts
