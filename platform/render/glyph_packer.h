#pragma once
// GlyphPacker: places glyph boxes in a square atlas, shelf by shelf. A
// shelf is a row as tall as the first box it took; a box goes on the
// lowest shelf that is tall enough (at most a quarter taller, so short
// glyphs do not waste tall rows) and still has room, else on a new shelf
// above the others. Boxes are kept `kPadding` pixels apart so that
// sampling one glyph never bleeds into its neighbour.
//
// Placement depends only on the order and sizes of the boxes, so the
// same requests give the same atlas every run.
//
// A plain value type; not thread-safe.

#include <cstdint>
#include <vector>

namespace Engine {

class GlyphPacker {
public:
    static constexpr int32_t kPadding = 1;

    explicit GlyphPacker(int32_t size = 0) : size_(size) {}

    int32_t size() const { return size_; }
    // Forgets every placement and starts over at the given size.
    void Reset(int32_t size);
    // Finds room for a width x height box; on success writes its lower-left
    // corner to x, y and returns true.
    bool Insert(int32_t width, int32_t height, int32_t& x, int32_t& y);

private:
    struct Shelf {
        int32_t y;
        int32_t height;
        int32_t used;
    };

    int32_t size_;
    int32_t top_ = 0;
    std::vector<Shelf> shelves_;
};

}  // namespace Engine
