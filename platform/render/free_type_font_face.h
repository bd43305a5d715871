#pragma once
// FreeTypeFontFace: a font face read from a font file (TrueType, OpenType
// and the other formats FreeType reads) and rasterised by FreeType with its
// default hinting into 8-bit coverage. Metrics are FreeType's, rounded to
// whole pixels (26.6 fixed point rounded to nearest).
//
// Each face owns its own FreeType library instance, so faces share no
// rasteriser state. Open reads the file once; the face keeps it open until
// it is destroyed.
//
// Threading: main thread only.

#include <memory>
#include <string>

#include "platform/render/font_face.h"

namespace Engine {

class FreeTypeFontFace final : public FontFace {
public:
    // The face of the file's first font, or null with the reason in `error`
    // (a missing file, a format FreeType cannot read, a face without
    // scalable outlines).
    static std::unique_ptr<FreeTypeFontFace> Open(const std::string& path, std::string& error);

    ~FreeTypeFontFace() override;
    FreeTypeFontFace(const FreeTypeFontFace&) = delete;
    FreeTypeFontFace& operator=(const FreeTypeFontFace&) = delete;

    std::string familyName() const override;
    bool HasGlyph(char32_t codePoint) override;
    bool RenderGlyph(char32_t codePoint, int32_t pixelSize, GlyphBitmap& out) override;
    FontLineMetrics GetLineMetrics(int32_t pixelSize) override;

private:
    struct State;
    explicit FreeTypeFontFace(std::unique_ptr<State> state);
    bool SelectSize(int32_t pixelSize);

    std::unique_ptr<State> state_;
};

}  // namespace Engine
