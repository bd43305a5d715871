#pragma once
// The interfaces of the layout system, implemented by components:
//
//   ILayoutElement        reports its sizes (min, preferred, flexible per
//                         axis, and a priority among the node's elements)
//                         after its layout-input calculations ran;
//   ILayoutController     sets rects in the horizontal, then the vertical
//                         pass;
//   ILayoutGroup          a controller that places its children;
//   ILayoutSelfController a controller that sizes its own rect (run before
//                         the node's other controllers);
//   ILayoutIgnorer        takes its rect out of the parent group's layout.
//
// A size below 0 means "not set": LayoutUtility skips it. Axis 0 is
// horizontal, 1 vertical. The order in which the layout rebuild calls
// these is written in layout_rebuilder.h.
// Threading: main thread only.

#include <cstdint>

namespace Engine::UI {

class ILayoutElement {
public:
    virtual ~ILayoutElement() = default;

    // Bottom-up, children first: compute the sizes below for one axis.
    virtual void CalculateLayoutInputHorizontal() = 0;
    virtual void CalculateLayoutInputVertical() = 0;

    virtual float minWidth() const = 0;
    virtual float preferredWidth() const = 0;
    virtual float flexibleWidth() const = 0;
    virtual float minHeight() const = 0;
    virtual float preferredHeight() const = 0;
    virtual float flexibleHeight() const = 0;
    // Among the node's enabled elements the highest priority that sets a
    // size wins.
    virtual int32_t layoutPriority() const = 0;
};

class ILayoutController {
public:
    virtual ~ILayoutController() = default;

    // Top-down, parents first; the horizontal pass of the whole tree runs
    // before its vertical calculation and pass.
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

class ILayoutGroup : public ILayoutController {};

class ILayoutSelfController : public ILayoutController {};

class ILayoutIgnorer {
public:
    virtual ~ILayoutIgnorer() = default;
    virtual bool ignoreLayout() const = 0;
};

}  // namespace Engine::UI
