/*
 * Checks the rules that keep a mesh consistent: channels must match the vertex count and triangle
 * indices must refer to existing vertices. Refused data is logged as an error and leaves the old
 * contents in place, which the tests confirm through LogCapture and the getters. Bounds, clearing
 * and copying are covered as well.
 */
#include "platform/render/mesh.h"

#include <gtest/gtest.h>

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
        // Positions come first because the other channels are checked against their count. The z
        // values 2 and -1 give the bounds test some depth.
        mesh->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 2}, {1, 0, -1}});
        mesh->SetColors(std::vector<Color32>(4, Color32(1, 2, 3, 4)));
        mesh->SetUVs(1, std::vector<Vector4>(4, Vector4(9, 9, 9, 9)));
        mesh->SetTriangles({0, 1, 2, 2, 3, 0}, 0);
        return mesh;
    }

    TestPlayer player_;
    LogCapture log_;
};

TEST_F(MeshTest, ChannelsOfTheWrongLengthAreRefusedWithAnError)
{
    Ref<Mesh> mesh = Quad();
    mesh->SetColors(std::vector<Color32>(3));
    // Four entries would fit the four vertices, so here it is the channel number 7 that is
    // refused.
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
    // In order: index 4 is past the last vertex, 3; two indices do not make a triangle; an index
    // is negative; and submesh 1 does not exist in a mesh with one submesh.
    const Case refused[] = {{{0, 1, 4}, 0}, {{0, 1}, 0}, {{0, 1, -1}, 0}, {{0, 1, 2}, 1}};
    for (const Case& c : refused) {
        Ref<Mesh> mesh = Quad();
        mesh->SetTriangles(c.indices, c.subMesh);
        // Six indices are the two triangles from Quad, so the refused call changed nothing.
        EXPECT_EQ(mesh->GetTriangles(0).size(), 6u);
    }
    EXPECT_EQ(log_.Count(LogLevel::Error), 4);
}

TEST_F(MeshTest, NewPositionsOfAnotherCountDropWhatNoLongerFits)
{
    Ref<Mesh> mesh = Quad();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_TRUE(mesh->colors32().empty());
    EXPECT_TRUE(mesh->GetUVs(1).empty());
    EXPECT_TRUE(mesh->GetTriangles(0).empty());  // index 3 is gone
}

TEST_F(MeshTest, BoundsHoldEveryPosition)
{
    Ref<Mesh> mesh = Quad();
    mesh->RecalculateBounds();
    EXPECT_TRUE(mesh->bounds().min().Equals(Vector3(0, 0, -1)));
    EXPECT_TRUE(mesh->bounds().max().Equals(Vector3(1, 1, 2)));
    // Recalculating without positions has to reset the bounds to zero size and not keep the old
    // box.
    mesh->Clear();
    mesh->RecalculateBounds();
    EXPECT_TRUE(mesh->bounds().size().Equals(Vector3::Zero));
}

TEST_F(MeshTest, ACopyTakesEveryChannelAndListAndIsIndependent)
{
    Ref<Mesh> source = Quad();
    // The count is raised first, since SetTriangles refuses a submesh that does not exist yet.
    source->subMeshCount(2);
    source->SetTriangles({3, 2, 1}, 1);
    // Makes the source unreadable before the copy: CopyFrom must still take its data, and the copy
    // takes over the flag.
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

}  // namespace
}  // namespace Engine
