#pragma once
// PictureFont: a font whose characters are pictures in an atlas, such as
// the digit sprites of damage numbers. It is made from a material (whose
// main texture is the atlas) and a character table: per code point, the
// glyph's width, height and advance in pixels, its box position (bearing,
// minY) and the four uv corners of its picture in the atlas.
//
// Glyphs answer at once: there is no request step (RequestCharactersInTexture
// does nothing) and the atlas is never rebuilt, so textureRebuilt is never
// raised for it. Every pixel size answers the same table; GetCharacterInfo
// reports the size as the font's fontSize(), the tallest glyph's height. A
// code point outside the table answers false with an all-zero CharacterInfo.
//
// Lifetime: an engine object (Create / Destroy); the material and atlas
// are the caller's. Threading: main thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/engine/type.h"
#include "platform/render/font.h"

namespace Engine {

class PictureFont : public Font {
    ENGINE_TYPE(PictureFont, "Engine.PictureFont", Font)

public:
    // Each entry's index is its code point. Throws ArgumentNullException for
    // no material, and ArgumentException for a code point listed twice or a
    // negative width, height or advance.
    PictureFont(Ref<Material> material, const std::vector<CharacterInfo>& characters);

    static Ref<PictureFont> Create(Ref<Material> material, const std::vector<CharacterInfo>& characters);

    using Font::RequestCharactersInTexture;
    bool HasCharacter(char32_t codePoint) const override;
    void RequestCharactersInTexture(std::u32string_view codePoints, int32_t size = 0) override;
    bool GetCharacterInfo(char32_t codePoint, CharacterInfo& info, int32_t size = 0) const override;
    // Ascent: the highest glyph top; descent: the lowest glyph bottom below
    // the baseline; line height: their sum. The same at every size.
    FontLineMetrics GetLineMetrics(int32_t size = 0) const override;

private:
    std::unordered_map<char32_t, CharacterInfo> characters_;
    FontLineMetrics metrics_;
};

}  // namespace Engine
