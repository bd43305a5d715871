#pragma once
// Text: the UI's text label. It draws its text with a Font, one quad per
// drawn glyph, laid out in its rect by TextLayout (docs/ui.md, "Text and
// fonts"), and reports its preferred size to the layout system.
//
// The text is UTF-8; it is decoded once when set (malformed bytes become
// U+FFFD), and every count of characters is a count of code points.
// Whitespace and characters the font lacks draw no quad; characters the
// font lacks take no room either. Rich-text markup is stored as typed and
// drawn as plain text (supportRichText is kept for its readers).
//
// Glyphs are made at fontSize x pixelsPerUnit (the canvas's scale factor)
// whole pixels and placed back in local units, so text stays sharp on a
// scaled canvas. Quads: lower-left, upper-left, upper-right, lower-right
// with the glyph's uv corners in uv0 and the colour as Color32, triangles
// (0, 1, 2), (2, 3, 0) per quad.
//
// Setters store only a change (exact comparison; the font by identity):
// text, fontSize, lineSpacing, horizontalOverflow and supportRichText mark
// vertices and layout, font everything, alignment and verticalOverflow the
// vertices. While active the text is told of its font's atlas rebuilds
// and then rebuilds its vertices and material.
//
// Threading: main thread only.

#include <cstdint>
#include <string>

#include "platform/engine/type.h"
#include "platform/render/font.h"
#include "platform/ui/layout_interfaces.h"
#include "platform/ui/maskable_graphic.h"
#include "platform/ui/text_anchor.h"
#include "platform/ui/text_layout.h"

namespace Engine::UI {

class Text : public MaskableGraphic, public ILayoutElement {
    ENGINE_TYPE(Text, "Engine.UI.Text", MaskableGraphic)

public:
    Text();

    const std::string& text() const { return m_Text; }
    void text(const std::string& value);
    const Ref<Font>& font() const { return m_Font; }
    void font(const Ref<Font>& value);
    // In local units before the canvas scale; 0 or less draws nothing.
    int32_t fontSize() const { return m_FontSize; }
    void fontSize(int32_t value);
    float lineSpacing() const { return m_LineSpacing; }
    void lineSpacing(float value);
    TextAnchor alignment() const { return m_Alignment; }
    void alignment(TextAnchor value);
    HorizontalWrapMode horizontalOverflow() const { return m_HorizontalOverflow; }
    void horizontalOverflow(HorizontalWrapMode value);
    VerticalWrapMode verticalOverflow() const { return m_VerticalOverflow; }
    void verticalOverflow(VerticalWrapMode value);
    bool supportRichText() const { return m_RichText; }
    void supportRichText(bool value);

    // The canvas's scale factor (1 without a canvas).
    float pixelsPerUnit() const;
    // The font's atlas; else the own material's main texture; else white.
    Ref<Texture> mainTexture() const override;

    // ILayoutElement: min 0, flexible -1, priority 0. Preferred width: the
    // widest line without wrapping; preferred height: the whole block at
    // the rect's width with the text's wrap mode, never truncated.
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0.0f; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1.0f; }
    float minHeight() const override { return 0.0f; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1.0f; }
    int32_t layoutPriority() const override { return 0; }

    // Called by FontUpdateTracker after the font's atlas was rebuilt.
    void FontTextureChanged();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnPopulateMesh(VertexHelper& vertexHelper) override;

    std::string m_Text;
    Ref<Font> m_Font;
    int32_t m_FontSize = 14;
    float m_LineSpacing = 1.0f;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
    bool m_RichText = true;

private:
    // Whether there is anything to lay out (a live font, a size, a text).
    bool HasContent() const;
    // The text's settings for glyphs of pixelsPerUnit and a box of
    // `extents` pixels.
    TextLayoutSettings Settings(float pixelsPerUnit, const Vector2& extents) const;
    // Requests the glyphs, then lays them out in the layout every text
    // shares (valid until the next LayOut).
    const TextLayout& LayOut(const TextLayoutSettings& settings) const;

    std::u32string codePoints_;
    // Set while the own population requests glyphs: an atlas rebuild it
    // causes needs only the material refreshed.
    bool requestingGlyphs_ = false;
};

}  // namespace Engine::UI
