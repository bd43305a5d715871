/*
 * Turns requested characters into atlas boxes in three stages: Load renders a glyph into glyphs_,
 * Place finds it a free box, and WriteCoverage copies its pixels into the texture. When a box does
 * not fit, Rebuild packs the whole cache anew and tells listeners. The packer, the positions in
 * glyphs_ and the atlas texture describe one layout and have to change together.
 */
#include "platform/render/font.h"

#include <fmt/format.h>

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "platform/core/exceptions.h"
#include "platform/core/log.h"
#include "platform/core/utf8.h"
#include "platform/engine/test_reset.h"
#include "platform/render/builtin_test_font_face.h"
#include "platform/render/free_type_font_face.h"
#include "platform/render/shader.h"

namespace Engine {

namespace {

// Runs during static initialisation. The event is never destroyed, so without this reset the
// listeners of one test would still be called in the next.
[[maybe_unused]] const bool kResetRegistered =
    (RegisterTestReset("render.font", [] { Font::textureRebuilt().RemoveAllListeners(); }), true);

}  // namespace

Font::Font(std::unique_ptr<FontFace> face, int32_t defaultSize) : face_(std::move(face)), defaultSize_(1)
{
    if (!face_) throw ArgumentNullException("face");
    // PixelSize falls back to defaultSize_ for sizes of 0 or less, so the member starts at 1 and a
    // requested default of 0 becomes 1.
    defaultSize_ = PixelSize(defaultSize);
    Name(face_->familyName());
    material_ = NewObject<Material>(Shader::Find("UI/Default Font"));
    material_->Name("Font Material");
    // The packer and the texture must agree on the size, and the material must exist by now
    // because NewAtlasTexture assigns to it.
    packer_.Reset(kInitialAtlasSize);
    NewAtlasTexture(kInitialAtlasSize);
}

Font::Font(Ref<Material> material, int32_t defaultSize) : defaultSize_(1), material_(std::move(material))
{
    if (!material_) throw ArgumentNullException("A font needs a material", "material");
    defaultSize_ = PixelSize(defaultSize);
    atlas_ = RefCast<Texture2D>(material_->mainTexture());
}

Font::~Font() = default;

Ref<Font> Font::CreateFromFile(const std::string& path, int32_t defaultSize)
{
    std::string error;
    std::unique_ptr<FreeTypeFontFace> face = FreeTypeFontFace::Open(path, error);
    if (!face) {
        Log::Error(fmt::format("Font \"{}\" could not be loaded: {}", path, error));
        return {};
    }
    return NewObject<Font>(std::move(face), defaultSize);
}

Ref<Font> Font::CreateBuiltinTestFont(int32_t defaultSize)
{
    return NewObject<Font>(std::make_unique<BuiltinTestFontFace>(), defaultSize);
}

Event<Ref<Font>>& Font::textureRebuilt()
{
    static auto* event = new Event<Ref<Font>>();  // never destroyed
    return *event;
}

void Font::RaiseTextureRebuilt(const Ref<Font>& font) { textureRebuilt().Invoke(font); }

uint64_t Font::Key(char32_t codePoint, int32_t size)
{
    // Size in the high half, code point in the low: 'A' (0x41) at size 16 gives 0x1000000041.
    return (static_cast<uint64_t>(static_cast<uint32_t>(size)) << 32) | codePoint;
}

int32_t Font::PixelSize(int32_t size) const
{
    return std::clamp(size <= 0 ? defaultSize_ : size, 1, kMaxPixelSize);
}

bool Font::HasCharacter(char32_t codePoint) const { return face_->HasGlyph(codePoint); }

void Font::RequestCharactersInTexture(std::string_view utf8, int32_t size)
{
    RequestCharactersInTexture(DecodeUtf8(utf8), size);
}

void Font::RequestCharactersInTexture(std::u32string_view codePoints, int32_t size)
{
    const int32_t pixelSize = PixelSize(size);
    bool atlasFull = false;
    // A failed placement does not end the loop: the remaining characters still get loaded, so a
    // single Rebuild covers the whole request.
    for (char32_t codePoint : codePoints) {
        Glyph& glyph = Load(codePoint, pixelSize);
        if (NeedsRoom(glyph) && !glyph.placed && !Place(glyph)) atlasFull = true;
    }
    if (atlasFull) Rebuild(codePoints, pixelSize);
}

Font::Glyph& Font::Load(char32_t codePoint, int32_t pixelSize)
{
    const uint64_t key = Key(codePoint, pixelSize);
    auto [entry, inserted] = glyphs_.try_emplace(key);
    Glyph& glyph = entry->second;
    // A character the face lacks is cached too, with found false, so later requests do not ask the
    // face again.
    if (inserted) {
        glyph.key = key;
        glyph.found = face_->RenderGlyph(codePoint, pixelSize, glyph.bitmap);
    }
    return glyph;
}

bool Font::Place(Glyph& glyph)
{
    if (!packer_.Insert(glyph.bitmap.width, glyph.bitmap.height, glyph.atlasX, glyph.atlasY)) return false;
    glyph.placed = true;
    WriteCoverage(glyph);
    return true;
}

// With height 3 and atlasY 10, coverage row 0 lands on y 12 and row 2 on y 10.
void Font::WriteCoverage(const Glyph& glyph)
{
    const GlyphBitmap& bitmap = glyph.bitmap;
    for (int32_t row = 0; row < bitmap.height; ++row) {
        // Coverage rows run top-down, texture rows bottom-up.
        const int32_t y = glyph.atlasY + bitmap.height - 1 - row;
        const uint8_t* coverage = bitmap.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(bitmap.width);
        for (int32_t column = 0; column < bitmap.width; ++column) {
            atlas_->SetPixel(glyph.atlasX + column, y, Color(1.0f, 1.0f, 1.0f, coverage[column] / 255.0f));
        }
    }
}

void Font::Rebuild(std::u32string_view request, int32_t pixelSize)
{
    // The first try keeps the current size, since sorted packing from scratch may fit what
    // piecemeal insertion could not. After that the side doubles: 128, 256 and so on up to 2048.
    int32_t atlasSize = packer_.size();
    while (!PackAll(atlasSize)) {
        if (atlasSize < kMaxAtlasSize) {
            atlasSize = std::min(atlasSize * 2, kMaxAtlasSize);
            continue;
        }
        // The largest atlas is full: only the glyphs being asked for stay.
        std::unordered_set<uint64_t> requested;
        for (char32_t codePoint : request) requested.insert(Key(codePoint, pixelSize));
        // Requested characters cached at other sizes go as well, because the key includes the
        // size. Entries without a box take no room and stay.
        std::erase_if(glyphs_, [&](const auto& entry) {
            return NeedsRoom(entry.second) && requested.count(entry.first) == 0;
        });
        if (!PackAll(atlasSize)) {
            const auto unplaced = std::count_if(glyphs_.begin(), glyphs_.end(), [&](const auto& entry) {
                return NeedsRoom(entry.second) && !entry.second.placed;
            });
            // Unplaced glyphs stay cached, so the next request for them tries to place them again
            // and may rebuild once more.
            Log::Warning(fmt::format("The atlas of font \"{}\" is full: {} characters of size {} could not be added",
                                     Name(), unplaced, pixelSize));
        }
        break;
    }
    // WriteCoverage draws into atlas_, so the new texture comes before the copying. The event
    // comes last because listeners may request characters from inside it and need finished
    // coordinates.
    NewAtlasTexture(atlasSize);
    for (const auto& [key, glyph] : glyphs_) {
        if (glyph.placed) WriteCoverage(glyph);
    }
    RaiseTextureRebuilt(Ref<Font>(this));
}

// Changes positions but not the texture, so Rebuild can try several sizes before it creates one.
// Earlier positions are lost even when the result is false.
bool Font::PackAll(int32_t atlasSize)
{
    packer_.Reset(atlasSize);
    packOrder_.clear();
    for (auto& [key, glyph] : glyphs_) {
        glyph.placed = false;
        if (NeedsRoom(glyph)) packOrder_.push_back(&glyph);
    }
    // Tall boxes first pack shelves tightly; the code point and size break
    // ties, so the atlas does not depend on the map's order.
    std::sort(packOrder_.begin(), packOrder_.end(), [](const Glyph* a, const Glyph* b) {
        // Height and width compare b with a and so sort downwards, while the key sorts upwards: a
        // 20-high box precedes a 16-high one whatever their widths.
        return std::tuple(b->bitmap.height, b->bitmap.width, a->key) < std::tuple(a->bitmap.height, a->bitmap.width, b->key);
    });
    bool allPlaced = true;
    // Goes on after a box fails, since a later, smaller one may still fit, which matters once the
    // atlas can grow no further.
    for (Glyph* glyph : packOrder_) {
        glyph->placed = packer_.Insert(glyph->bitmap.width, glyph->bitmap.height, glyph->atlasX, glyph->atlasY);
        allPlaced = allPlaced && glyph->placed;
    }
    return allPlaced;
}

void Font::NewAtlasTexture(int32_t atlasSize)
{
    atlas_ = NewObject<Texture2D>(atlasSize, atlasSize, TextureFormat::RGBA32);
    atlas_->Name("Font Texture");
    material_->mainTexture(atlas_);
}

bool Font::GetCharacterInfo(char32_t codePoint, CharacterInfo& info, int32_t size) const
{
    info = {};
    const int32_t pixelSize = PixelSize(size);
    auto entry = glyphs_.find(Key(codePoint, pixelSize));
    if (entry == glyphs_.end() || !entry->second.found) return false;
    const Glyph& glyph = entry->second;
    // A glyph that found no room counts as missing; one without a box, such as a space, succeeds
    // with its advance and zero texture coordinates.
    if (NeedsRoom(glyph) && !glyph.placed) return false;

    const GlyphBitmap& bitmap = glyph.bitmap;
    info.index = codePoint;
    info.size = pixelSize;
    info.advance = bitmap.advance;
    info.bearing = bitmap.left;
    info.glyphWidth = bitmap.width;
    info.glyphHeight = bitmap.height;
    // Negative when the box reaches below the baseline: top 12 with height 16 gives -4.
    info.minY = bitmap.top - bitmap.height;
    if (glyph.placed) {
        const float width = static_cast<float>(atlas_->width());
        const float height = static_cast<float>(atlas_->height());
        const float u0 = static_cast<float>(glyph.atlasX) / width;
        const float v0 = static_cast<float>(glyph.atlasY) / height;
        const float u1 = static_cast<float>(glyph.atlasX + bitmap.width) / width;
        const float v1 = static_cast<float>(glyph.atlasY + bitmap.height) / height;
        info.uvBottomLeft = {u0, v0};
        info.uvTopLeft = {u0, v1};
        info.uvTopRight = {u1, v1};
        info.uvBottomRight = {u1, v0};
    }
    return true;
}

FontLineMetrics Font::GetLineMetrics(int32_t size) const
{
    const int32_t pixelSize = PixelSize(size);
    // Sizes are compared after PixelSize, so 0 and the default size share one entry.
    for (const auto& [cachedSize, metrics] : lineMetrics_) {
        if (cachedSize == pixelSize) return metrics;
    }
    const FontLineMetrics metrics = face_->GetLineMetrics(pixelSize);
    lineMetrics_.emplace_back(pixelSize, metrics);
    return metrics;
}

}  // namespace Engine
