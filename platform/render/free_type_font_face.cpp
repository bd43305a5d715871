/*
 * Opens a font file with FreeType and turns its glyphs into tightly packed 8-bit coverage, top row
 * first. Open returns a face only after the library, the file, the outlines and the Unicode map
 * have all been checked, so the other methods use the handles without testing them. Rendering and
 * line metrics both select the pixel size first, because FreeType keeps one current size per face,
 * and the state object remembers it to skip repeated calls.
 */
#include "platform/render/free_type_font_face.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

namespace Engine {

namespace {

// FreeType's error texts, built from its error list as its header intends
// (the library itself is compiled without them).
struct ErrorText {
    int code;
    const char* text;
};

#undef FTERRORS_H_
// The FreeType header has already been through its error list once. With its include guard
// undefined, the list is read again and these macros turn each entry into a code and text pair of
// the table below.
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST {
// The closing entry has a null text, which the search has to skip before formatting.
#define FT_ERROR_END_LIST {0, nullptr}};
const ErrorText kErrorTexts[] =
#include FT_ERRORS_H

std::string DescribeError(FT_Error error)
{
    for (const ErrorText& entry : kErrorTexts) {
        if (entry.text != nullptr && entry.code == error) return fmt::format("{} (FreeType error {})", entry.text, error);
    }
    return fmt::format("FreeType error {}", error);
}

// 26.6 fixed point to whole pixels, halves rounded up.
int32_t ToPixels(FT_Pos value) { return static_cast<int32_t>((value + 32) >> 6); }

}  // namespace

// Owns the FreeType handles, so each early return from Open releases whatever was created so far.
// The order in the destructor matters: the scratch bitmap and the face belong to the library and
// must go before it.
struct FreeTypeFontFace::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Bitmap converted{};  // scratch for bitmaps that are not 8-bit grey
    // Zero matches no clamped size, so the first selection always reaches FreeType.
    int32_t selectedSize = 0;

    ~State()
    {
        if (library != nullptr) FT_Bitmap_Done(library, &converted);
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

std::unique_ptr<FreeTypeFontFace> FreeTypeFontFace::Open(const std::string& path, std::string& error)
{
    auto state = std::make_unique<State>();
    if (FT_Error failure = FT_Init_FreeType(&state->library)) {
        state->library = nullptr;
        error = DescribeError(failure);
        return nullptr;
    }
    FT_Bitmap_Init(&state->converted);
    if (FT_Error failure = FT_New_Face(state->library, path.c_str(), 0, &state->face)) {
        state->face = nullptr;
        error = DescribeError(failure);
        return nullptr;
    }
    // Glyphs are wanted at arbitrary pixel sizes, which a face with only fixed bitmap sizes cannot
    // give.
    if (!FT_IS_SCALABLE(state->face)) {
        error = "the font has no scalable outlines";
        return nullptr;
    }
    // Lookups pass Unicode code points, so the active map must be the Unicode one.
    if (FT_Error failure = FT_Select_Charmap(state->face, FT_ENCODING_UNICODE)) {
        error = "the font has no Unicode character map: " + DescribeError(failure);
        return nullptr;
    }
    return std::unique_ptr<FreeTypeFontFace>(new FreeTypeFontFace(std::move(state)));
}

FreeTypeFontFace::FreeTypeFontFace(std::unique_ptr<State> state) : state_(std::move(state)) {}

FreeTypeFontFace::~FreeTypeFontFace() = default;

std::string FreeTypeFontFace::familyName() const
{
    // FreeType may report no family name, and a std::string must not be built from null.
    return state_->face->family_name != nullptr ? state_->face->family_name : "";
}

bool FreeTypeFontFace::HasGlyph(char32_t codePoint) { return FT_Get_Char_Index(state_->face, codePoint) != 0; }

bool FreeTypeFontFace::SelectSize(int32_t pixelSize)
{
    if (state_->selectedSize == pixelSize) return true;
    if (FT_Set_Pixel_Sizes(state_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    // Recorded only after success, so a failed size is tried again on the next call.
    state_->selectedSize = pixelSize;
    return true;
}

// Nothing is written to the output until loading, rendering and conversion have succeeded, so a
// false return leaves it as it was.
bool FreeTypeFontFace::RenderGlyph(char32_t codePoint, int32_t pixelSize, GlyphBitmap& out)
{
    const FT_UInt index = FT_Get_Char_Index(state_->face, codePoint);
    // Index 0 is FreeType's missing glyph, which is reported as absent rather than drawn as a box.
    if (index == 0 || !SelectSize(pixelSize)) return false;
    if (FT_Load_Glyph(state_->face, index, FT_LOAD_DEFAULT) != 0) return false;
    FT_GlyphSlot slot = state_->face->glyph;
    // Default loading may pick a bitmap embedded in the font, which is already rasterised; only
    // other formats need rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;

    // Every coverage is copied from an 8-bit grey bitmap; other depths
    // (1-bit, 2-bit, 4-bit, colour) are converted first and rescaled.
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) {
        if (FT_Bitmap_Convert(state_->library, bitmap, &state_->converted, 1) != 0) return false;
        bitmap = &state_->converted;
    }
    // The highest grey value of the bitmap. A converted 1-bit bitmap has 2 greys, so its 1 becomes
    // 255; with 16 greys, 5 becomes 5 * 255 / 15 = 85.
    const int32_t levels = bitmap->num_grays > 1 ? bitmap->num_grays - 1 : 1;

    out.advance = ToPixels(slot->advance.x);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int32_t>(bitmap->width);
    out.height = static_cast<int32_t>(bitmap->rows);
    out.coverage.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    const int32_t pitch = std::abs(bitmap->pitch);
    for (int32_t row = 0; row < out.height; ++row) {
        // A negative pitch stores the rows bottom-up.
        const int32_t sourceRow = bitmap->pitch >= 0 ? row : out.height - 1 - row;
        // Steps by the absolute pitch from the start of the buffer: with 3 rows and a pitch of -4,
        // output row 0 is read at offset 8.
        const unsigned char* source = bitmap->buffer + static_cast<ptrdiff_t>(sourceRow) * pitch;
        uint8_t* target = out.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(out.width);
        if (levels == 255) {
            // Copies only the width, leaving out any padding the pitch adds.
            std::memcpy(target, source, static_cast<size_t>(out.width));
            continue;
        }
        for (int32_t column = 0; column < out.width; ++column) {
            target[column] = static_cast<uint8_t>(source[column] * 255 / levels);
        }
    }
    return true;
}

FontLineMetrics FreeTypeFontFace::GetLineMetrics(int32_t pixelSize)
{
    if (!SelectSize(pixelSize)) return {};
    const FT_Size_Metrics& metrics = state_->face->size->metrics;
    // FreeType's descender is normally negative, hence the sign change: -200 in 26.6 rounds to -3
    // and is returned as 3.
    return {ToPixels(metrics.ascender), -ToPixels(metrics.descender), ToPixels(metrics.height)};
}

}  // namespace Engine
