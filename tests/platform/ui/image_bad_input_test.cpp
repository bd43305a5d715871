// Bad input never puts a NaN or an infinity into an image's vertex stream:
// every type, across the inputs docs/ui.md lists under "Bad input".

#include "platform/ui/image.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/render/texture_2d.h"
#include "tests/platform/ui/ui_test_scene.h"

namespace Engine::UI {
namespace {

using Testing::UITest;

// Every ordered comparison with NaN is false, so a range check can let it through where it would
// catch an infinity.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class ImageBadInputTest : public UITest {
protected:
    // One size sets both the texture and the sprite rect, so 0 gives a sprite with no area at all.
    // The border is passed on unchecked and may exceed the sprite.
    static Ref<Sprite> MakeSprite(int32_t size, const Vector4& border = {})
    {
        const auto side = static_cast<float>(size);
        return Sprite::Create(NewObject<Texture2D>(size, size), {0, 0, side, side}, {0.5f, 0.5f}, 100, border);
    }

    // One kind of bad input. The sprite is a factory so that each image type gets a fresh one, and
    // an empty `tweak` means that sprite and rect size alone make the case.
    struct Scenario {
        const char* what;
        Vector2 rectSize;
        std::function<Ref<Sprite>()> sprite;
        std::function<void(Image&, Canvas&)> tweak;
    };

    // Only x and y are checked; z and w are ignored.
    static bool Finite(const Vector4& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
};

TEST_F(ImageBadInputTest, NoTypeDrawsANonFiniteValue)
{
    const Scenario scenarios[] = {
        {"zero-size sprite", {100, 50}, [] { return MakeSprite(0); }, {}},
        {"zero-size sprite, kept aspect", {100, 50}, [] { return MakeSprite(0); },
         [](Image& image, Canvas&) { image.preserveAspect(true); }},
        {"zero-size rect", {0, 0}, [] { return MakeSprite(30, {10, 10, 10, 10}); },
         [](Image& image, Canvas&) { image.preserveAspect(true); }},
        {"borders larger than the rect", {10, 4}, [] { return MakeSprite(40, {30, 30, 30, 30}); }, {}},
        {"borders larger than the sprite", {100, 50}, [] { return MakeSprite(10, {20, 20, 20, 20}); }, {}},
        {"NaN rect", {kNaN, 50}, [] { return MakeSprite(30, {10, 10, 10, 10}); }, {}},
        {"infinite rect", {kInfinity, 50}, [] { return MakeSprite(30, {10, 10, 10, 10}); }, {}},
        {"huge rect", {1e30f, 1e30f}, [] { return MakeSprite(30, {10, 10, 10, 10}); }, {}},
        {"canvas reference 0", {100, 50}, [] { return MakeSprite(30, {10, 10, 10, 10}); },
         [](Image&, Canvas& canvas) { canvas.referencePixelsPerUnit(0); }},
        {"fill amount outside 0..1", {100, 50}, [] { return MakeSprite(30, {10, 10, 10, 10}); },
         [](Image& image, Canvas&) { image.fillAmount(-kInfinity); }},
        {"NaN fill amount", {100, 50}, [] { return MakeSprite(30); },
         [](Image& image, Canvas&) { image.fillAmount(kNaN); }},
        {"negative radial origin", {100, 50}, [] { return MakeSprite(30); },
         [](Image& image, Canvas&) {
             image.fillMethod(FillMethod::Radial180);
             image.fillOrigin(-7);
             image.fillAmount(0.6f);
         }},
    };
    LogCapture quiet;  // huge rects log the tile enlargement
    for (const Scenario& scenario : scenarios) {
        // Each scenario runs with all four types, even where its setting matters to only one: 12
        // scenarios make 48 images.
        for (Image::Type type : {Image::Type::Simple, Image::Type::Sliced, Image::Type::Tiled, Image::Type::Filled}) {
            const std::string what = std::string(scenario.what) + ", type " + std::to_string(static_cast<int>(type));
            Ref<Image> image = AddGraphic<Image>(canvasNode_, what, scenario.rectSize);
            image->sprite(scenario.sprite());
            image->type(type);
            // The canvas is shared by the whole test, so this undoes the scenario that sets the
            // reference to 0; later images would otherwise inherit it.
            canvas_->referencePixelsPerUnit(100);
            // Calling an empty std::function throws, hence the check. The tweak comes after sprite
            // and type, so it has the last word before the frame.
            if (scenario.tweak) scenario.tweak(*image, *canvas_);
            player_.StepFrame();
            Ref<Mesh> mesh = image->canvasRenderer()->GetMesh();
            // Fatal, because the loops below read through the mesh. An empty mesh is fine and
            // simply has nothing to check.
            ASSERT_TRUE(mesh) << what;
            for (const Vector3& position : mesh->vertices()) {
                EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y)) << what;
            }
            for (const Vector4& uv : mesh->GetUVs(0)) EXPECT_TRUE(Finite(uv)) << what;
            // Finite values are not enough: a tiled 1e30 rect with small tiles would ask for far
            // more vertices than a mesh can hold, so the count has to stay bounded too.
            EXPECT_LT(mesh->vertexCount(), VertexHelper::kMaxVertexCount) << what;
            // Removed at once, so that the next frame does not carry along the images already
            // checked.
            DestroyImmediate(image->Node());
        }
    }
}

}  // namespace
}  // namespace Engine::UI
