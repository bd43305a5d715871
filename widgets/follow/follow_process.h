#pragma once
// FollowProcess and FollowProcessEx: keep a marker (`target`) at the moving
// end of a horizontally filled image on the component's own node (the
// standard image, or ImageEx), found before the component's first frame.
// Late in every frame the marker's anchorMin.x and anchorMax.x become the
// fill amount (the y anchors kept) and its anchored position's x becomes 0,
// so it sits on the fill's edge whatever the bar's width.
//
// FollowProcess acts only on an image of type Filled with the Horizontal
// method; FollowProcessEx on any ImageEx with the Horizontal method,
// whatever its type (so also SlicedFilled). Both do nothing while the
// image or the target is missing.
//
// Lifetime: scene components. Threading: main thread only.

#include "common/image_ex.h"
#include "platform/engine/component.h"
#include "platform/engine/type.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

// The follower shared by both components; ImageType is the image it reads.
template <class ImageType>
class FillEdgeFollower : public Engine::Component {
public:
    // Editor field: the marker.
    Engine::Ref<Engine::UI::RectTransform> target;

protected:
    FillEdgeFollower() = default;

    void OnStart() override;
    void OnLateUpdate() override;
    // Whether the image's drawing mode is one this component follows.
    virtual bool Follows(const ImageType& image) const = 0;

private:
    Engine::Ref<ImageType> _image;
};

class FollowProcess : public FillEdgeFollower<Engine::UI::Image> {
    ENGINE_TYPE(FollowProcess, "FollowProcess", Engine::Component)

public:
    FollowProcess() = default;

protected:
    bool Follows(const Engine::UI::Image& image) const override;
};

class FollowProcessEx : public FillEdgeFollower<ImageEx> {
    ENGINE_TYPE(FollowProcessEx, "FollowProcessEx", Engine::Component)

public:
    FollowProcessEx() = default;

protected:
    bool Follows(const ImageEx& image) const override;
};
