#pragma once
// Reads an image graphic's drawn mesh back as axis-aligned quads, checking
// on the way that every quad is laid out as the image rules say: vertices
// lower-left, upper-left, upper-right, lower-right (positions and uvs
// alike) and the triangles (0, 1, 2), (2, 3, 0) from its first vertex.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "platform/math/vector2.h"
#include "platform/render/mesh.h"
#include "platform/ui/canvas_renderer.h"
#include "platform/ui/graphic.h"

namespace Engine::UI::Testing {

struct MeshQuad {
    Vector2 min;
    Vector2 max;
    Vector2 uvMin;
    Vector2 uvMax;
};

// Same bits: the comparison that holds for the infinite and NaN uvs too.
inline bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

inline std::vector<MeshQuad> QuadsOf(const Mesh& mesh)
{
    const std::vector<Vector3>& positions = mesh.vertices();
    const std::vector<Vector4>& uvs = mesh.GetUVs(0);
    const std::vector<int32_t>& triangles = mesh.GetTriangles(0);
    std::vector<MeshQuad> quads;
    EXPECT_EQ(positions.size() % 4, 0u);
    EXPECT_EQ(triangles.size(), positions.size() / 4 * 6);
    for (size_t q = 0; q + 3 < positions.size() && q / 4 * 6 + 5 < triangles.size(); q += 4) {
        const int32_t first = static_cast<int32_t>(q);
        const std::vector<int32_t> expected{first, first + 1, first + 2, first + 2, first + 3, first};
        EXPECT_EQ(std::vector<int32_t>(triangles.begin() + static_cast<std::ptrdiff_t>(q / 4 * 6),
                                       triangles.begin() + static_cast<std::ptrdiff_t>(q / 4 * 6 + 6)),
                  expected)
            << "quad " << q / 4;
        const auto corners = [&](const auto& at) {
            const bool laidOut = SameBits(at(q).x, at(q + 1).x) && SameBits(at(q + 1).y, at(q + 2).y) &&
                                 SameBits(at(q + 2).x, at(q + 3).x) && SameBits(at(q + 3).y, at(q).y);
            EXPECT_TRUE(laidOut) << "quad " << q / 4 << " is not lower-left, upper-left, upper-right, lower-right";
        };
        corners([&](size_t i) { return Vector2(positions[i].x, positions[i].y); });
        corners([&](size_t i) { return Vector2(uvs[i].x, uvs[i].y); });
        for (size_t i = q; i < q + 4; ++i) EXPECT_EQ(positions[i].z, 0.0f);
        quads.push_back({{positions[q].x, positions[q].y},
                         {positions[q + 2].x, positions[q + 2].y},
                         {uvs[q].x, uvs[q].y},
                         {uvs[q + 2].x, uvs[q + 2].y}});
    }
    return quads;
}

inline std::vector<MeshQuad> QuadsOf(const Graphic& graphic)
{
    Ref<CanvasRenderer> renderer = graphic.canvasRenderer();
    if (!renderer || !renderer->GetMesh()) return {};
    return QuadsOf(*renderer->GetMesh());
}

// Positions within 1e-4, uvs within 1e-5 (hand-computed values).
inline void ExpectQuad(const MeshQuad& actual, const MeshQuad& expected, const char* what)
{
    EXPECT_NEAR(actual.min.x, expected.min.x, 1e-4f) << what;
    EXPECT_NEAR(actual.min.y, expected.min.y, 1e-4f) << what;
    EXPECT_NEAR(actual.max.x, expected.max.x, 1e-4f) << what;
    EXPECT_NEAR(actual.max.y, expected.max.y, 1e-4f) << what;
    EXPECT_NEAR(actual.uvMin.x, expected.uvMin.x, 1e-5f) << what;
    EXPECT_NEAR(actual.uvMin.y, expected.uvMin.y, 1e-5f) << what;
    EXPECT_NEAR(actual.uvMax.x, expected.uvMax.x, 1e-5f) << what;
    EXPECT_NEAR(actual.uvMax.y, expected.uvMax.y, 1e-5f) << what;
}

}  // namespace Engine::UI::Testing
