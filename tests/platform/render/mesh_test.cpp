/*
 * Tests mesh data: vertex channels, triangle lists per sub-mesh, bounds, colour conversion and
 * computed normals. Positions set the vertex count, and the other channels and the triangle
 * indices are checked against it, so positions have to be set first. Bad input is refused with a
 * logged error and leaves the earlier data in place, which the tests check by counting errors and
 * reading the old values back.
 */
#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/engine/testing/test_player.h"

namespace Engine {
namespace {

class MeshTest : public ::testing::Test {
protected:
    // A unit quad with every channel filled.
    Ref<Mesh> Quad()
    {
        Ref<Mesh> mesh = NewObject<Mesh>();
        // Must come first: the colours, UVs and indices below are accepted because there are
        // already four vertices. The z values 2 and -1 give the bounds test some depth.
        mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 2}, {1, 0, -1}});
        mesh->SetColors(std::vector<Color32>(4, Color32(1, 2, 3, 4)));
        mesh->SetUVs(1, std::vector<Vector4>(4, Vector4(9, 9, 9, 9)));
        mesh->SetTriangles({0, 1, 2, 2, 3, 0}, 0);
        return mesh;
    }

    TestPlayer player_;
    // Collects log output for the whole test, so the error counts also include anything logged by
    // Quad(), which must log none.
    LogCapture log_;
};

TEST_F(MeshTest, ChannelsOfTheWrongLengthAreRefusedWithAnError)
{
    Ref<Mesh> mesh = Quad();
    // Three colours for four vertices is the wrong length. The next call has the right length, so
    // it is the channel number 7 that gets refused.
    mesh->SetColors(std::vector<Color32>(3));
    mesh->SetUVs(7, std::vector<Vector4>(4));
    EXPECT_EQ(mesh->colors32().size(), 4u);
    EXPECT_EQ(log_.Count(LogLevel::Error), 2);
    mesh->SetNormals({});  // empty is always allowed
    EXPECT_TRUE(mesh->normals().empty());
}

TEST_F(MeshTest, TrianglesMustBeWholeAndReferToExistingVertices)
{
    struct Case {
        std::vector<int32_t> indices;
        int32_t subMesh;
    };
    // In order: index 4 with four vertices (the highest valid one is 3), two indices that do not
    // make a whole triangle, a negative index, and sub-mesh 1 when only sub-mesh 0 exists.
    const Case refused[] = {{{0, 1, 4}, 0}, {{0, 1}, 0}, {{0, 1, -1}, 0}, {{0, 1, 2}, 1}};
    for (const Case& c : refused) {
        Ref<Mesh> mesh = Quad();
        mesh->SetTriangles(c.indices, c.subMesh);
        // A refused call must leave the six indices from Quad(), neither clearing them nor storing
        // part of the new list.
        EXPECT_EQ(mesh->GetTriangles(0).size(), 6u);
    }
    EXPECT_EQ(log_.Count(LogLevel::Error), 4);
}

TEST_F(MeshTest, NewPositionsOfAnotherCountDropWhatNoLongerFits)
{
    Ref<Mesh> mesh = Quad();
    // Going from four positions to three leaves colours and UVs with the wrong length, so they are
    // emptied and not cut short.
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(mesh->colors32().empty());
    EXPECT_TRUE(mesh->GetUVs(1).empty());
    EXPECT_TRUE(mesh->GetTriangles(0).empty());  // index 3 is gone
}

TEST_F(MeshTest, BoundsHoldEveryPosition)
{
    Ref<Mesh> mesh = Quad();
    mesh->RecalculateBounds();
    // The minimum is taken per axis and need not be a vertex: x and y come from the first corner,
    // z = -1 from the last.
    EXPECT_TRUE(mesh->bounds().min().Equals(Vector3(0, 0, -1)));
    EXPECT_TRUE(mesh->bounds().max().Equals(Vector3(1, 1, 2)));
    mesh->Clear();
    // With no positions the box must collapse to zero size and not keep the old extent or an
    // inverted one.
    mesh->RecalculateBounds();
    EXPECT_TRUE(mesh->bounds().size().Equals(Vector3::Zero));
}

TEST_F(MeshTest, ACopyTakesEveryChannelAndListAndIsIndependent)
{
    Ref<Mesh> source = Quad();
    // Sub-mesh 1 has to be created before triangles can be assigned to it.
    source->subMeshCount(2);
    source->SetTriangles({3, 2, 1}, 1);
    // Makes the source unreadable before copying. The copy must still receive the data, and it
    // takes over the flag as well.
    source->UploadMeshData(true);
    Ref<Mesh> copy = NewObject<Mesh>();
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->vertexCount(), 4);
    EXPECT_EQ(copy->subMeshCount(), 2);
    EXPECT_EQ(copy->GetTriangles(1), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(copy->GetUVs(1).size(), 4u);
    EXPECT_FALSE(copy->isReadable());
    source->Clear();
    EXPECT_EQ(copy->vertexCount(), 4);
}

TEST_F(MeshTest, ColoursKeepTheFormSetLastAndConvertOnRead)
{
    Ref<Mesh> mesh = Quad();
    // Floats to bytes: clamp, times 255, ties to even (0.5 x 255 = 127.5 -> 128; 2.5 / 255 x 255 -> 2).
    const std::vector<Color> floats = {{0.5f, 2.5f / 255.0f, -1.0f, 2.0f},
                                       {1.0f, 0.0f, 3.5f / 255.0f, 0.25f},
                                       {0, 0, 0, 0},
                                       {std::numeric_limits<float>::quiet_NaN(), 1, 1, 1}};
    // Expected bytes: -1 clamps to 0 and 2 to 255, 3.5 is a tie that goes to the even 4, 0.25 x
    // 255 = 63.75 rounds to 64, and NaN becomes 0.
    mesh->SetColors(floats);
    ASSERT_EQ(mesh->colors().size(), 4u);
    EXPECT_EQ(mesh->colors()[0].g, 2.5f / 255.0f) << "the float form is kept exactly";
    const std::vector<Color32> bytes = mesh->colors32();
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], Color32(128, 2, 0, 255));
    EXPECT_EQ(bytes[1], Color32(255, 0, 4, 64));
    EXPECT_EQ(bytes[3], Color32(0, 255, 255, 255));

    // Setting bytes replaces the float form. 51 / 255 = 0.2 and 102 / 255 = 0.4, so these values
    // convert cleanly.
    mesh->SetColors(std::vector<Color32>(4, Color32(51, 0, 255, 102)));
    EXPECT_TRUE(mesh->colors()[2].Equals(Color(0.2f, 0.0f, 1.0f, 0.4f))) << "bytes read as floats divide by 255";
    EXPECT_EQ(mesh->colors32()[2], Color32(51, 0, 255, 102));

    mesh->SetColors(std::vector<Color>(3));  // wrong length: refused, the bytes stay current
    EXPECT_EQ(mesh->colors32()[0], Color32(51, 0, 255, 102));
    EXPECT_EQ(log_.Count(LogLevel::Error), 1);

    Ref<Mesh> copy = NewObject<Mesh>();
    // The copy is made while floats are the current form, so reading bytes from it shows that the
    // form travels along and still converts.
    mesh->SetColors(std::vector<Color>(4, Color(1, 0, 0, 1)));
    copy->CopyFrom(*mesh);
    EXPECT_EQ(copy->colors32()[1], Color32(255, 0, 0, 255));
    // One position instead of four drops the colours, whichever form they are read in.
    mesh->SetVertices({{0, 0, 0}});
    EXPECT_TRUE(mesh->colors().empty());
    EXPECT_TRUE(mesh->colors32().empty());
}

TEST_F(MeshTest, RecalculatedNormalsAverageTheAreaWeightedFaces)
{
    // The frame quad: bottom-left, bottom-right, top-left, top-right, wound to face -z.
    Ref<Mesh> quad = NewObject<Mesh>();
    quad->SetVertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}});
    // For 0, 2, 1 the edges are (0, 1, 0) and (1, 0, 0), whose cross product is (0, 0, -1).
    // Reversing the winding would flip the normal.
    quad->SetTriangles({0, 2, 1, 2, 3, 1}, 0);
    quad->RecalculateNormals();
    ASSERT_EQ(quad->normals().size(), 4u);
    for (const Vector3& normal : quad->normals()) EXPECT_TRUE(normal.Equals(Vector3(0, 0, -1)));

    // Two faces over two sub-meshes meeting at vertex 0: (0, 1, 0) with twice-area 1 and
    // (1, 0, 0) with twice-area 2. Vertices 1 and 4 share a position but not an index.
    // A degenerate triangle's vertices and an unused vertex get zero.
    Ref<Mesh> corner = NewObject<Mesh>();
    corner->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 2, 0}, {0, 0, 1}, {7, 7, 7}, {8, 8, 8}, {9, 9, 9}});
    corner->subMeshCount(2);
    corner->SetTriangles({0, 1, 2}, 0);
    // Triangle 0, 3, 4 has edges (0, 2, 0) and (0, 0, 1) with cross product (2, 0, 0). Triangle 5,
    // 5, 6 repeats a vertex, so its cross product is zero.
    corner->SetTriangles({0, 3, 4, 5, 5, 6}, 1);
    corner->RecalculateNormals();
    const std::vector<Vector3>& n = corner->normals();
    // Vertex 0 sums the unnormalised faces, (0, 1, 0) + (2, 0, 0) = (2, 1, 0), of length sqrt(5).
    // Equal weights would give (1, 1, 0) / sqrt(2) instead.
    EXPECT_TRUE(n[0] == Vector3(2, 1, 0) / std::sqrt(5.0f));
    EXPECT_TRUE(n[1] == Vector3(0, 1, 0));
    EXPECT_TRUE(n[4] == Vector3(1, 0, 0));
    for (size_t unused : {5u, 6u, 7u}) EXPECT_TRUE(n[unused].Equals(Vector3::Zero)) << unused;

    // Tiny triangles keep their normals.
    Ref<Mesh> tiny = NewObject<Mesh>();
    // Edges of 1e-4 give a cross product of length 1e-8, which a coarse cut-off for degenerate
    // triangles would wrongly turn into zero.
    tiny->SetVertices({{0, 0, 0}, {0, 1e-4f, 0}, {1e-4f, 0, 0}});
    tiny->SetTriangles({0, 1, 2}, 0);
    tiny->RecalculateNormals();
    EXPECT_TRUE(tiny->normals()[0] == Vector3(0, 0, -1));
}

}  // namespace
}  // namespace Engine
