#include "widgets/anim/ui_sprite_change.h"

#include "platform/core/log.h"

template <class ImageType>
void SpriteChange<ImageType>::SetSprite(UISpriteState state)
{
    if (!_image) {
        _image = GetComponent<ImageType>();
        if (!_image) {
            Engine::Log::Info("UISpriteSwap need Image Component");
            return;
        }
    }
    const Engine::Ref<Engine::Sprite>* const sprites[] = {&NormalSprite, &HighLightedSprite, &PressSprite,
                                                         &DisableSprite};
    const int32_t index = UISpriteStateIndex(state);
    if (index < 0) return;
    const Engine::Ref<Engine::Sprite>& sprite = *sprites[index];
    if (sprite) _image->sprite(sprite);
}

template class SpriteChange<Engine::UI::Image>;
template class SpriteChange<ImageEx>;
