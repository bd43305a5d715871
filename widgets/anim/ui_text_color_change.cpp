#include "widgets/anim/ui_text_color_change.h"

#include "platform/math/color32.h"

void UITextColorChange::SetStatus(UISpriteState state)
{
    switch (state) {
    case UISpriteState::Normal: SetNormal(); break;
    case UISpriteState::HighLighted: SetHigh(); break;
    case UISpriteState::Press: SetPress(); break;
    case UISpriteState::Disable: SetDisable(); break;
    }
}

void UITextColorChange::OnCreate()
{
    Enabled(false);
}

void UITextColorChange::SetNormal()
{
    Apply(textNormal, textOutlineNormal, shadowNormal, outLineNormal, textFontSizeNormal);
}

void UITextColorChange::SetHigh()
{
    Apply(textHighLighted, textOutlineHighLighted, shadowHighLighted, outLineHighLighted, textFontSizeHighLighted);
}

void UITextColorChange::SetPress()
{
    Apply(textPress, textOutlinePress, shadowPress, outLinePress, textFontSizePress);
}

void UITextColorChange::SetDisable()
{
    Apply(textDisable, textOutlineDisable, shadowDisable, outLineDisable, textFontSizeDisable);
}

void UITextColorChange::Apply(const Engine::Color& text, const Engine::Color& textOutline, const Engine::Color& shadow,
                              const Engine::Color& outline, int32_t fontSize)
{
    if (_text) _text->color(text);
    if (_shadow) _shadow->effectColor(shadow);
    if (_outline) _outline->effectColor(outline);
    if (_textFontSize) _textFontSize->fontSize(static_cast<float>(fontSize));
    if (_textOutlineEx) _textOutlineEx->SetOutlineColor(Engine::Color32(textOutline));
}
