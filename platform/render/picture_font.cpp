/*
 * Builds a fixed glyph table once, in the constructor, and answers font queries from it. The
 * tallest glyph sets the base class's size first; one pass then checks each entry, stores it under
 * its code point and gathers the line metrics. Nothing here changes the table or metrics
 * afterwards, so the query methods ignore the requested size and need no request beforehand.
 */
#include "platform/render/picture_font.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/exceptions.h"

namespace Engine {

namespace {

int32_t TallestGlyph(const std::vector<CharacterInfo>& characters)
{
    // Starts at 1, so an empty table or one of zero-height glyphs still gives a size of at least
    // 1.
    int32_t tallest = 1;
    for (const CharacterInfo& character : characters) tallest = std::max(tallest, character.glyphHeight);
    return tallest;
}

}  // namespace

PictureFont::PictureFont(Ref<Material> material, const std::vector<CharacterInfo>& characters)
    : Font(std::move(material), TallestGlyph(characters))
{
    // The parameter has been moved into the base by now, so the name is read through the accessor.
    Name(this->material()->Name());
    int32_t ascent = 0;
    int32_t descent = 0;
    for (const CharacterInfo& character : characters) {
        if (character.glyphWidth < 0 || character.glyphHeight < 0 || character.advance < 0) {
            throw ArgumentException(fmt::format("Picture font character U+{:04X} has a negative size ({} x {}, advance {})",
                                                static_cast<uint32_t>(character.index), character.glyphWidth,
                                                character.glyphHeight, character.advance),
                                    "characters");
        }
        CharacterInfo stored = character;
        stored.size = fontSize();
        if (!characters_.emplace(character.index, stored).second) {
            throw ArgumentException(fmt::format("Picture font character U+{:04X} is listed twice",
                                                static_cast<uint32_t>(character.index)),
                                    "characters");
        }
        ascent = std::max(ascent, character.maxY());
        // minY is negative below the baseline: -4 raises the descent to at least 4, while a glyph
        // that starts above the baseline leaves it unchanged.
        descent = std::max(descent, -character.minY);
    }
    metrics_ = {ascent, descent, ascent + descent};
}

Ref<PictureFont> PictureFont::Create(Ref<Material> material, const std::vector<CharacterInfo>& characters)
{
    return NewObject<PictureFont>(std::move(material), characters);
}

bool PictureFont::HasCharacter(char32_t codePoint) const { return characters_.contains(codePoint); }

void PictureFont::RequestCharactersInTexture(std::u32string_view /*codePoints*/, int32_t /*size*/) {}

bool PictureFont::GetCharacterInfo(char32_t codePoint, CharacterInfo& info, int32_t /*size*/) const
{
    auto found = characters_.find(codePoint);
    info = found == characters_.end() ? CharacterInfo{} : found->second;
    return found != characters_.end();
}

FontLineMetrics PictureFont::GetLineMetrics(int32_t /*size*/) const { return metrics_; }

}  // namespace Engine
