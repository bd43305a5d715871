#pragma once
// UISpriteChange and UISpriteExChange: switch the sprite of the image on the
// component's own node (the standard image, or ImageEx) among four
// per-state sprites set in the editor. They watch nothing: the game (or the
// follow-target label) calls SetSprite when its control changes state.
//
// SetSprite(state): the image is looked up on first use and cached (again
// once the cached one was destroyed); without one the info line
// "UISpriteSwap need Image Component" is logged and nothing changes. A state
// outside 0..3, or a state whose sprite field is empty, leaves the image's
// sprite as it is. The image stores only a changed sprite (and then marks
// itself wholly dirty).
//
// Lifetime: scene components. Threading: main thread only.

#include "common/image_ex.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/render/sprite.h"
#include "platform/ui/image.h"
#include "widgets/anim/ui_sprite_state.h"

// The switch shared by both sprite components; ImageType is the image
// graphic whose sprite it sets.
template <class ImageType>
class SpriteChange : public Engine::Component {
public:
    // Editor fields: the sprite of each state (none: keep the current one).
    Engine::Ref<Engine::Sprite> NormalSprite;
    Engine::Ref<Engine::Sprite> HighLightedSprite;
    Engine::Ref<Engine::Sprite> PressSprite;
    Engine::Ref<Engine::Sprite> DisableSprite;

    void SetSprite(UISpriteState state);

protected:
    SpriteChange() = default;

private:
    Engine::Ref<ImageType> _image;
};

class UISpriteChange : public SpriteChange<Engine::UI::Image> {
    ENGINE_TYPE(UISpriteChange, "UISpriteChange", Engine::Component)

public:
    UISpriteChange() = default;
};

class UISpriteExChange : public SpriteChange<ImageEx> {
    ENGINE_TYPE(UISpriteExChange, "UISpriteExChange", Engine::Component)

public:
    UISpriteExChange() = default;
};
