#include "widgets/follow/follow_process.h"

template <class ImageType>
void FillEdgeFollower<ImageType>::OnStart()
{
    _image = GetComponent<ImageType>();
}

template <class ImageType>
void FillEdgeFollower<ImageType>::OnLateUpdate()
{
    if (!_image || !target || !Follows(*_image)) return;
    const float fill = _image->fillAmount();
    Engine::Vector2 anchorMax = target->anchorMax();
    anchorMax.x = fill;
    target->anchorMax(anchorMax);
    Engine::Vector2 anchorMin = target->anchorMin();
    anchorMin.x = fill;
    target->anchorMin(anchorMin);
    Engine::Vector2 position = target->anchoredPosition();
    position.x = 0.0f;
    target->anchoredPosition(position);
}

template class FillEdgeFollower<Engine::UI::Image>;
template class FillEdgeFollower<ImageEx>;

bool FollowProcess::Follows(const Engine::UI::Image& image) const
{
    return image.type() == Engine::UI::Image::Type::Filled && image.fillMethod() == Engine::UI::FillMethod::Horizontal;
}

bool FollowProcessEx::Follows(const ImageEx& image) const
{
    return image.fillMethod() == Engine::UI::FillMethod::Horizontal;
}
