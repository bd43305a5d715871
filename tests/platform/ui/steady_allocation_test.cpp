// Holds the UI layer to its promise: steady frames and steady vertex
// rebuilds allocate nothing once the buffers have grown.

#include <vector>

#include "platform/ui/raw_image.h"
#include "platform/render/texture_2d.h"
#include "tests/support/allocation_counter/allocation_counter.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

class SteadyAllocationTest : public UITest {
protected:
    template <class Frame>
    int64_t AllocationsOver(int frames, Frame frame)
    {
        return ::Testing::CountAllocations([&] {
            for (int i = 0; i < frames; ++i) frame(i);
        });
    }
};

TEST_F(SteadyAllocationTest, RebuildingLayoutAndVerticesEveryFrameAllocatesNothingOnceWarm)
{
    std::vector<Ref<RawImage>> images;
    for (int i = 0; i < 20; ++i) {
        images.push_back(AddGraphic<RawImage>(canvasNode_, "Image"));
        images.back()->texture(NewObject<Texture2D>(4, 4));
    }
    // Layout work every frame too, at several depths.
    std::vector<Ref<Testing::TraceElement>> layout;
    for (const Ref<SceneNode>& node : {images[0]->Node(), canvasNode_, images[1]->Node()}) {
        layout.push_back(node->AddComponent<Testing::TraceElement>());
    }
    bool red = false;
    auto recolourAndStep = [&](int) {
        red = !red;
        for (const Ref<RawImage>& image : images) image->color(red ? Color::Red : Color::Blue);
        for (const Ref<Testing::TraceElement>& element : layout) {
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(*element);
        }
        player_.StepFrame();
    };
    for (int i = 0; i < 3; ++i) recolourAndStep(i);

    EXPECT_EQ(AllocationsOver(100, recolourAndStep), 0);
    EXPECT_EQ(images.front()->canvasRenderer()->meshSetCount(), 103);  // one per frame
    EXPECT_EQ(AllocationsOver(100, [&](int) { player_.StepFrame(); }), 0);
}

}  // namespace
}  // namespace Engine::UI
