#pragma once
// Font: glyph metrics and a glyph atlas for drawing text. A font reads its
// glyphs from a FontFace (a font file through FreeType, or the built-in
// test face) at any pixel size and packs the ones asked for into one atlas
// texture, its material's main texture.
//
// Use: ask for the characters of a text first (RequestCharactersInTexture),
// then read each one's CharacterInfo: its metrics and the four texture
// coordinates of its box in the atlas. GetCharacterInfo never adds glyphs,
// so the coordinates of one text stay valid together until the next
// request. A character the face lacks, or one not requested yet, answers
// false with an all-zero CharacterInfo.
//
// The atlas starts at kInitialAtlasSize square. A glyph that does not fit
// rebuilds it: every glyph is packed again, into a texture twice as large
// while that stays within kMaxAtlasSize; at that size only the glyphs of
// the current request are kept (the others are dropped and come back when
// asked for again), and those that still do not fit stay missing (logged).
// A rebuild makes a new texture, sets it on the material, and raises the
// static textureRebuilt event with the font: every text drawn from it must
// ask for its characters again and rebuild its vertices and material.
// Adding a glyph into free room changes no earlier coordinates and raises
// nothing.
//
// The atlas holds each glyph's coverage as alpha over white (RGBA32),
// bottom row first like every Texture2D, glyphs upright.
//
// Lifetime: an engine object (Create* / Destroy). Threading: main thread
// only, including the static event.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/math/vector2.h"
#include "platform/render/font_face.h"
#include "platform/render/glyph_packer.h"
#include "platform/render/material.h"
#include "platform/render/texture_2d.h"

namespace Engine {

// One glyph at one size, in whole pixels. The box spans x bearing ..
// bearing + glyphWidth right of the pen and y minY .. minY + glyphHeight
// above the baseline; the uv corners are where that box lies in the atlas.
// All zero for a missing character.
struct CharacterInfo {
    char32_t index = 0;  // the code point
    int32_t size = 0;    // the pixel size it was made at
    int32_t advance = 0;
    int32_t bearing = 0;
    int32_t glyphWidth = 0;
    int32_t glyphHeight = 0;
    int32_t minY = 0;
    Vector2 uvBottomLeft;
    Vector2 uvTopLeft;
    Vector2 uvTopRight;
    Vector2 uvBottomRight;

    int32_t minX() const { return bearing; }
    int32_t maxX() const { return bearing + glyphWidth; }
    int32_t maxY() const { return minY + glyphHeight; }
};

class Font : public Object {
    ENGINE_TYPE(Font, "Engine.Font", Object)

public:
    static constexpr int32_t kDefaultFontSize = 16;
    // Pixel sizes are clamped to 1..kMaxPixelSize.
    static constexpr int32_t kMaxPixelSize = 512;
    static constexpr int32_t kInitialAtlasSize = 128;
    static constexpr int32_t kMaxAtlasSize = 2048;

    // A font on any face (the factories below make the two shipped ones);
    // defaultSize is clamped like every pixel size. Throws
    // ArgumentNullException for a null face.
    Font(std::unique_ptr<FontFace> face, int32_t defaultSize);
    ~Font() override;

    // The first font of a font file, named after its family; none (with an
    // error logged) when FreeType cannot read it.
    static Ref<Font> CreateFromFile(const std::string& path, int32_t defaultSize = kDefaultFontSize);
    // A font on BuiltinTestFontFace (see builtin_test_font_face.h).
    static Ref<Font> CreateBuiltinTestFont(int32_t defaultSize = kDefaultFontSize);

    // The size a request or lookup of size 0 means.
    int32_t fontSize() const { return defaultSize_; }
    // Drawn with the atlas as its main texture ("UI/Default Font" shader).
    const Ref<Material>& material() const { return material_; }
    const Ref<Texture2D>& atlasTexture() const { return atlas_; }

    // Whether the face has a glyph for the code point.
    virtual bool HasCharacter(char32_t codePoint) const;
    // Puts the glyphs of every code point into the atlas at that size (0:
    // fontSize()). UTF-8 is decoded first, malformed bytes as U+FFFD.
    virtual void RequestCharactersInTexture(std::u32string_view codePoints, int32_t size = 0);
    void RequestCharactersInTexture(std::string_view utf8, int32_t size = 0);
    // The glyph of a requested character at that size (0: fontSize()).
    virtual bool GetCharacterInfo(char32_t codePoint, CharacterInfo& info, int32_t size = 0) const;
    virtual FontLineMetrics GetLineMetrics(int32_t size = 0) const;

    // Raised after an atlas rebuild, with the rebuilt font.
    static Event<Ref<Font>>& textureRebuilt();
    // Raises textureRebuilt for the font, as a rebuild does (tests use it to
    // stand in for one).
    static void RaiseTextureRebuilt(const Ref<Font>& font);

protected:
    // For fonts that bring their own glyphs and atlas (PictureFont): no
    // face; the material's main texture is the atlas. Such a font overrides
    // every virtual above.
    Font(Ref<Material> material, int32_t defaultSize);

private:
    struct Glyph {
        uint64_t key = 0;
        bool found = false;
        bool placed = false;
        int32_t atlasX = 0;
        int32_t atlasY = 0;
        GlyphBitmap bitmap;
    };

    static uint64_t Key(char32_t codePoint, int32_t size);
    int32_t PixelSize(int32_t size) const;
    bool NeedsRoom(const Glyph& glyph) const { return glyph.found && glyph.bitmap.width > 0 && glyph.bitmap.height > 0; }
    // The cached glyph, rendered by the face on first use.
    Glyph& Load(char32_t codePoint, int32_t pixelSize);
    bool Place(Glyph& glyph);
    void WriteCoverage(const Glyph& glyph);
    void Rebuild(std::u32string_view request, int32_t pixelSize);
    bool PackAll(int32_t atlasSize);
    void NewAtlasTexture(int32_t atlasSize);

    std::unique_ptr<FontFace> face_;
    int32_t defaultSize_;
    Ref<Material> material_;
    Ref<Texture2D> atlas_;
    GlyphPacker packer_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    // Metrics per pixel size, filled on first use (few sizes per font).
    mutable std::vector<std::pair<int32_t, FontLineMetrics>> lineMetrics_;
    // Scratch of Rebuild: the glyphs in packing order.
    std::vector<Glyph*> packOrder_;
};

}  // namespace Engine
