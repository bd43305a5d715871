/*
 * Looks up the button and the rectangle transform on first use and caches each; a lookup that
 * found nothing is repeated next time.
 */
#include "common/button_helper.h"

#include "platform/engine/transform.h"

namespace Common::Buttons {

Engine::Ref<UIButton> ButtonHelper::button()
{
    if (!_button) _button = GetComponent<UIButton>();
    return _button;
}

Engine::Ref<Engine::UI::RectTransform> ButtonHelper::rectTransform()
{
    if (!_rectTransform) _rectTransform = Engine::RefCast<Engine::UI::RectTransform>(GetTransform());
    return _rectTransform;
}

}  // namespace Common::Buttons
