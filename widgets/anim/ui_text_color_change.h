#pragma once
// UITextColorChange: switches a text's look among four per-state values set
// in the editor: the text colour, the styled text's outline colour, the
// shadow and outline effect colours, and a font size. It watches nothing and
// has no per-frame work: it disables itself when created, and SetStatus
// works while it is disabled.
//
// SetStatus(state) applies the state's values in this order, each only when
// its target is set (a missing or destroyed target is skipped silently):
// the text colour of `_text`, the effect colour of `_shadow`, the effect
// colour of `_outline`, the font size of `_textFontSize` (the integer as a
// float; it may be another label than `_text`), and the outline colour of
// `_textOutlineEx` (SdfTextExtend::SetOutlineColor with the colour as a
// 32-bit colour: each channel clamped to 0..1, x 255, rounded half to even,
// NaN as 0). A state outside 0..3 does nothing.
//
// Lifetime: a scene component; the five references are editor data that
// no code here assigns. Threading: main thread only.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/color.h"
#include "platform/ui/outline.h"
#include "platform/ui/sdf_text.h"
#include "platform/ui/shadow.h"
#include "widgets/anim/ui_sprite_state.h"
#include "widgets/text/sdf_text_extend.h"

class UITextColorChange : public Engine::Component {
    ENGINE_TYPE(UITextColorChange, "UITextColorChange", Engine::Component)

public:
    UITextColorChange() = default;

    // Editor fields, one per state.
    Engine::Color textNormal = Engine::Color::White;
    Engine::Color textHighLighted = Engine::Color::White;
    Engine::Color textPress = Engine::Color::White;
    Engine::Color textDisable = Engine::Color::White;
    Engine::Color textOutlineNormal = Engine::Color::White;
    Engine::Color textOutlineHighLighted = Engine::Color::White;
    Engine::Color textOutlinePress = Engine::Color::White;
    Engine::Color textOutlineDisable = Engine::Color::White;
    Engine::Color shadowNormal = Engine::Color::White;
    Engine::Color shadowHighLighted = Engine::Color::White;
    Engine::Color shadowPress = Engine::Color::White;
    Engine::Color shadowDisable = Engine::Color::White;
    Engine::Color outLineNormal = Engine::Color::White;
    Engine::Color outLineHighLighted = Engine::Color::White;
    Engine::Color outLinePress = Engine::Color::White;
    Engine::Color outLineDisable = Engine::Color::White;
    int32_t textFontSizeNormal = 26;
    int32_t textFontSizeHighLighted = 26;
    int32_t textFontSizePress = 26;
    int32_t textFontSizeDisable = 26;

    // Editor references (none: that value is not applied).
    Engine::Ref<Engine::UI::SdfText> _text;
    Engine::Ref<NativeScripts::SdfTextExtend> _textOutlineEx;
    Engine::Ref<Engine::UI::Shadow> _shadow;
    Engine::Ref<Engine::UI::Outline> _outline;
    Engine::Ref<Engine::UI::SdfText> _textFontSize;

    void SetStatus(UISpriteState state);

protected:
    void OnCreate() override;

private:
    void SetNormal();
    void SetHigh();
    void SetPress();
    void SetDisable();
    // Applies one state's values to the targets that are set.
    void Apply(const Engine::Color& text, const Engine::Color& textOutline, const Engine::Color& shadow,
               const Engine::Color& outline, int32_t fontSize);
};
