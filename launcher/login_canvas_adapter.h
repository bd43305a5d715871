#pragma once
// LoginCanvasAdapter: fits a launcher canvas to the 720 x 1280 portrait
// reference. When enabled it sets the width-or-height match of the canvas
// scaler on the canvas's node: 1 (match height) when the canvas's rendering
// display is relatively wider than the reference, 0 (match width)
// otherwise, so exact 720:1280 proportions match the width.
//
// `canvas` defaults to the canvas on the adapter's own node. Without a
// canvas or without a scaler on the canvas's node nothing is changed.
// Threading: main thread only.

#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/ui/canvas.h"

namespace NativeScripts {

class LoginCanvasAdapter : public Engine::Component {
    ENGINE_TYPE(LoginCanvasAdapter, "LoginCanvasAdapter", Engine::Component)

public:
    LoginCanvasAdapter() = default;

    // The reference resolution (width, height).
    static constexpr Engine::Vector2 sReferenceResolution{720.0f, 1280.0f};

    // Editor field; taken from the own node when none.
    Engine::Ref<Engine::UI::Canvas> canvas;

    // The match for a display of that size: 1 when width / 720 > height / 1280, else 0.
    static float MatchFor(float width, float height);

protected:
    void OnEnable() override;
};

}  // namespace NativeScripts
