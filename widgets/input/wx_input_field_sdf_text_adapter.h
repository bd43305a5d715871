#pragma once
// Common::WXInputFieldSdfTextAdapter takes pointer clicks and pointer exits
// and does nothing with them: answering them makes its node the target of
// those events, so they are not passed further up (to a click handler of a
// parent, say). Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/event_data.h"
#include "platform/ui/event_interfaces.h"

namespace Common {

class WXInputFieldSdfTextAdapter : public Engine::Component,
                                   public Engine::UI::IPointerClickHandler,
                                   public Engine::UI::IPointerExitHandler {
    ENGINE_TYPE(WXInputFieldSdfTextAdapter, "Common.WXInputFieldSdfTextAdapter", Engine::Component)

public:
    WXInputFieldSdfTextAdapter() = default;

    void OnPointerClick(Engine::UI::PointerEventData& /*eventData*/) override {}
    void OnPointerExit(Engine::UI::PointerEventData& /*eventData*/) override {}
};

}  // namespace Common
