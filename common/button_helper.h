#pragma once
// ButtonHelper: gives one button its click-rate tag, interval and group.
// Plain data for the game code, which applies the throttling; button() and
// rectTransform() find the node's UIButton and RectTransform on first use
// (again after the cached one was destroyed).
// Threading: main thread only.

#include <string>

#include "common/click_rate_conf.h"
#include "common/ui_button.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/rect_transform.h"

namespace Common::Buttons {

class ButtonHelper : public Engine::Component {
    ENGINE_TYPE(ButtonHelper, "Common.Buttons.ButtonHelper", Engine::Component)

public:
    ButtonHelper() = default;

    // The name of a ClickRateConf tag.
    std::string clickTag{ClickRate::ClickRateConf::sDefaultTag};
    float interval = 0.1f;  // seconds
    std::string group;

    // None when the node has none.
    Engine::Ref<UIButton> button();
    Engine::Ref<Engine::UI::RectTransform> rectTransform();

private:
    Engine::Ref<UIButton> _button;
    Engine::Ref<Engine::UI::RectTransform> _rectTransform;
};

}  // namespace Common::Buttons
