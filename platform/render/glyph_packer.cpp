/*
 * Fills a square with rows of boxes from the bottom up, without ever moving a placed box.
 */
#include "platform/render/glyph_packer.h"

namespace Engine {

void GlyphPacker::Reset(int32_t size)
{
    size_ = size;
    top_ = 0;
    shelves_.clear();
}

bool GlyphPacker::Insert(int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    if (width < 0 || height < 0) return false;
    // Widened to 64 bits so that adding the padding cannot overflow.
    const int64_t paddedWidth = int64_t{width} + kPadding;
    const int64_t paddedHeight = int64_t{height} + kPadding;
    for (Shelf& shelf : shelves_) {
        // Both heights include padding: a shelf of 20 takes boxes from 16 to 20 high, since 16 * 5
        // equals 20 * 4.
        const bool fitsHeight = paddedHeight <= shelf.height && paddedHeight * 5 >= int64_t{shelf.height} * 4;
        if (fitsHeight && shelf.used + paddedWidth <= size_) {
            x = shelf.used;
            y = shelf.y;
            shelf.used += static_cast<int32_t>(paddedWidth);
            return true;
        }
    }
    if (paddedWidth > size_ || top_ + paddedHeight > size_) return false;
    shelves_.push_back({top_, static_cast<int32_t>(paddedHeight), static_cast<int32_t>(paddedWidth)});
    x = 0;
    y = top_;
    top_ += static_cast<int32_t>(paddedHeight);
    return true;
}

}  // namespace Engine
