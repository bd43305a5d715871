/*
 * Checks the buffer that gathers UI vertices and triangle indices and exchanges them with a mesh.
 * Data goes in as single vertices, quads or streams, may be expanded so that no two triangle
 * corners share a vertex, and comes out through a stream or a mesh fill. Most order checks rely on
 * one helper quad whose vertices carry their own index as x, so a position tells which source
 * vertex it came from. Refused input is checked as well, including what the buffer or mesh holds
 * afterwards.
 */
#include "platform/ui/vertex_helper.h"

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/engine/testing/test_player.h"
#include "tests/support/allocation_counter/allocation_counter.h"

namespace Engine::UI {
namespace {

class VertexHelperTest : public ::testing::Test {
protected:
    // Keeps an engine alive around the meshes, which are locals of the test bodies and so are
    // released before this member.
    TestPlayer player_;
};

// Two triangles over four vertices, each vertex tagged by its x.
void AddQuad(VertexHelper& buffer)
{
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) buffer.AddVert({x, 0, 0}, Color32(10, 20, 30, 40), {x, x});
    // These indices are absolute, so the buffer must be empty on entry; with vertices already
    // held, the triangles would refer to those instead.
    buffer.AddTriangle(0, 1, 2);
    buffer.AddTriangle(2, 3, 0);
}

TEST_F(VertexHelperTest, TheShortFormFillsTheDefaultVertexChannels)
{
    VertexHelper buffer;
    buffer.AddVert({1, 2, 3}, Color32(1, 2, 3, 4), {0.5f, 0.25f});
    UIVertex vertex;
    buffer.PopulateUIVertex(vertex, 0);
    EXPECT_TRUE(vertex.position.Equals({1, 2, 3}));
    EXPECT_TRUE(vertex.normal.Equals({0, 0, -1}));
    EXPECT_TRUE(vertex.tangent.Equals({1, 0, 0, -1}));
    // The two-component coordinate is widened to four, with zeros in the last two.
    EXPECT_TRUE(vertex.uv0.Equals({0.5f, 0.25f, 0, 0}));
    EXPECT_TRUE(vertex.uv1.Equals(Vector4::Zero));
    EXPECT_EQ(vertex.color, Color32(1, 2, 3, 4));
    EXPECT_EQ(UIVertex::simpleVert.color, Color32(255, 255, 255, 255));
    // With one vertex held, index 1 is the first one out of range.
    EXPECT_THROW(buffer.PopulateUIVertex(vertex, 1), ArgumentOutOfRangeException);
}

TEST_F(VertexHelperTest, TheTriangleStreamExpandsIndicesAndAddsBackSequentially)
{
    VertexHelper buffer;
    AddQuad(buffer);
    EXPECT_EQ(buffer.currentVertCount(), 4);
    EXPECT_EQ(buffer.currentIndexCount(), 6);

    std::vector<UIVertex> stream;
    buffer.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 6u);
    // Follows the indices 0, 1, 2, 2, 3, 0: corners 0 and 2 belong to both triangles and are
    // repeated, so four vertices become six.
    const float expectedX[] = {0, 1, 2, 2, 3, 0};
    for (size_t i = 0; i < stream.size(); ++i) EXPECT_EQ(stream[i].position.x, expectedX[i]);

    buffer.Clear();
    EXPECT_EQ(buffer.currentVertCount(), 0);
    // A vertex already in the buffer forces the stream's indices to start at 1. Without that
    // offset, x = 9 would turn up in the stream read back below.
    buffer.AddVert({9, 9, 9}, Color32(), Vector4::Zero);
    stream.push_back(stream[0]);  // a seventh vertex makes no whole triangle
    buffer.AddUIVertexTriangleStream(stream);
    // 1 held + 7 streamed = 8 vertices, while only two whole triangles get indices. The leftover
    // vertex is stored but nothing refers to it.
    EXPECT_EQ(buffer.currentVertCount(), 8);
    EXPECT_EQ(buffer.currentIndexCount(), 6);
    std::vector<UIVertex> again;
    buffer.GetUIVertexStream(again);
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].position.x, expectedX[i]) << i;
}

TEST_F(VertexHelperTest, ExpandingInPlaceMatchesTheStreamRoundTrip)
{
    // Seven indices: the trailing one makes no whole triangle.
    const auto fill = [](VertexHelper& buffer) {
        AddQuad(buffer);
        // The four indices join the quad's six, making ten: three whole triangles and one index
        // over. They are relative to the added vertex, which lands at position 4.
        buffer.AddUIVertexStream({UIVertex::simpleVert}, {0, 0, 0, 0});
    };
    VertexHelper roundTrip;
    fill(roundTrip);
    std::vector<UIVertex> stream;
    roundTrip.GetUIVertexStream(stream);
    roundTrip.Clear();
    roundTrip.AddUIVertexTriangleStream(stream);

    VertexHelper inPlace;
    fill(inPlace);
    std::vector<UIVertex> scratch;
    inPlace.ExpandToTriangleStream(scratch);
    // Equal counts must hold before the loop below may index both streams with one counter.
    ASSERT_EQ(inPlace.currentVertCount(), roundTrip.currentVertCount());
    ASSERT_EQ(inPlace.currentIndexCount(), roundTrip.currentIndexCount());
    std::vector<UIVertex> expected;
    std::vector<UIVertex> actual;
    roundTrip.GetUIVertexStream(expected);
    inPlace.GetUIVertexStream(actual);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(actual[i].position.Equals(expected[i].position)) << i;
    inPlace.vertices()[0].position.x = 7;  // rewritable in place
    UIVertex first;
    inPlace.PopulateUIVertex(first, 0);
    EXPECT_EQ(first.position.x, 7);

    VertexHelper bad;
    AddQuad(bad);
    bad.AddTriangle(0, 1, 9);
    EXPECT_THROW(bad.ExpandToTriangleStream(scratch), ArgumentOutOfRangeException);
    // The bad index is found before anything is replaced: the four vertices and 6 + 3 = 9 indices
    // are still there after the throw.
    EXPECT_EQ(bad.currentVertCount(), 4);
    EXPECT_EQ(bad.currentIndexCount(), 9);
}

TEST_F(VertexHelperTest, AReusedBufferRoundTripsAndFillsWithoutAllocating)
{
    VertexHelper buffer;
    std::vector<UIVertex> stream;
    const Ref<Mesh> mesh = NewObject<Mesh>();
    const auto rebuild = [&] {
        buffer.Clear();
        AddQuad(buffer);
        buffer.ExpandToTriangleStream(stream);
        // Copies the x tag into a texture channel, so the mesh can later show which source vertex
        // each entry came from.
        for (UIVertex& vertex : buffer.vertices()) vertex.uv2 = {vertex.position.x, 1, 2, 3};
        buffer.FillMesh(*mesh);
    };
    rebuild();
    rebuild();  // the buffer's list and the scratch trade places: both grow once
    EXPECT_EQ(Testing::CountAllocations([&] {
                  for (int i = 0; i < 10; ++i) rebuild();
              }),
              0);
    ASSERT_EQ(mesh->vertices().size(), 6u);
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // Entry 4 of the expanded order 0, 1, 2, 2, 3, 0 is source vertex 3, hence the leading 3.
    EXPECT_TRUE(mesh->GetUVs(2)[4].Equals({3, 1, 2, 3}));
    EXPECT_EQ(mesh->colors32()[5], Color32(10, 20, 30, 40));
}

TEST_F(VertexHelperTest, QuadsAndIndexedStreamsCountFromTheVerticesAlreadyHeld)
{
    VertexHelper buffer;
    AddQuad(buffer);
    std::array<UIVertex, 4> quad{};
    buffer.AddUIVertexQuad(quad);
    // The quad took positions 4 to 7, so these three vertices start at 8 and the local indices 2,
    // 1, 0 become 10, 9, 8.
    buffer.AddUIVertexStream({UIVertex{}, UIVertex{}, UIVertex{}}, {2, 1, 0});
    Ref<Mesh> mesh = NewObject<Mesh>();
    buffer.FillMesh(*mesh);
    EXPECT_EQ(mesh->GetTriangles(0),
              (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 10, 9, 8}));
}

TEST_F(VertexHelperTest, FillMeshWritesEveryChannelAndTheBounds)
{
    VertexHelper buffer;
    buffer.AddVert({0, 0, 0}, Color32(1, 2, 3, 4), {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16},
                   {0, 1, 0}, {0, 0, 1, 1});
    buffer.AddVert({4, 2, 0}, Color32(), {}, {}, {0, 0, 1}, {1, 1, 1, 1});
    buffer.AddVert({4, 0, 0}, Color32(), {});
    buffer.AddTriangle(0, 1, 2);
    Ref<Mesh> mesh = NewObject<Mesh>();
    buffer.FillMesh(*mesh);
    ASSERT_EQ(mesh->vertexCount(), 3);
    EXPECT_TRUE(mesh->GetUVs(2)[0].Equals({9, 10, 11, 12}));
    EXPECT_TRUE(mesh->GetUVs(3)[0].Equals({13, 14, 15, 16}));
    EXPECT_TRUE(mesh->normals()[1].Equals({0, 0, 1}));
    // Vertex 2 came in through the short form, so it carries the default tangent.
    EXPECT_TRUE(mesh->tangents()[2].Equals({1, 0, 0, -1}));
    EXPECT_TRUE(mesh->bounds().max().Equals({4, 2, 0}));

    // Reading the mesh back gives the same buffer.
    VertexHelper readBack(*mesh);
    UIVertex first;
    readBack.PopulateUIVertex(first, 0);
    EXPECT_TRUE(first.uv1.Equals({5, 6, 7, 8}));
    EXPECT_EQ(readBack.currentIndexCount(), 3);
}

TEST_F(VertexHelperTest, FillMeshRefusesSixtyFiveThousandVerticesAndLeavesTheMeshCleared)
{
    VertexHelper buffer;
    // Stops one short of the limit, because the limit itself is already refused: 64999 vertices
    // fill the mesh and 65000 throw.
    for (int32_t i = 0; i < VertexHelper::kMaxVertexCount - 1; ++i) buffer.AddVert({}, Color32(), {});
    Ref<Mesh> mesh = NewObject<Mesh>();
    buffer.FillMesh(*mesh);
    EXPECT_EQ(mesh->vertexCount(), 64999);

    buffer.AddVert({}, Color32(), {});
    try {
        buffer.FillMesh(*mesh);
        FAIL() << "65000 vertices were accepted";
    } catch (const ArgumentException& error) {
        EXPECT_STREQ(error.what(), "Mesh can not have more than 65000 vertices");
    }
    // A refused fill also discards the 64999 vertices written before, so a caller can't count on
    // the old mesh surviving the exception.
    EXPECT_EQ(mesh->vertexCount(), 0);
}

}  // namespace
}  // namespace Engine::UI
