// Torus and sphere generators and the mesh object, on a recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "fake_device.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

// Builds tori and spheres on a fake device that records calls and counts live buffers and
// references, then judges the meshes only by what can be read back from them. A generator fills
// the fixture's mesh, Read copies its buffers into a Geometry, and two checkers walk the triangles
// for closure and for outward winding. The remaining tests look at the recorded calls, the
// reference counts and the refusal of bad arguments or failed buffers. The fixture's teardown
// releases whatever mesh a test leaves and then expects no buffer alive and a single device
// reference.
struct Vertex {
  float px, py, pz, nx, ny, nz;
};

struct Geometry {
  std::vector<Vertex> vertices;
  std::vector<WORD> indices;
};

// Copies both buffers out under read-only locks, so the checks work on plain vectors after the
// mesh is unlocked. The copy relies on Vertex being six packed floats, 24 bytes, the layout of
// D3DFVF_XYZ | D3DFVF_NORMAL, and on 16-bit indices.
Geometry Read(ID3DXMesh* mesh) {
  Geometry g;
  BYTE* data = nullptr;
  EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  g.vertices.resize(mesh->GetNumVertices());
  std::memcpy(g.vertices.data(), data, g.vertices.size() * sizeof(Vertex));
  EXPECT_EQ(mesh->UnlockVertexBuffer(), D3D_OK);
  EXPECT_EQ(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  g.indices.resize(mesh->GetNumFaces() * 3);
  std::memcpy(g.indices.data(), data, g.indices.size() * sizeof(WORD));
  EXPECT_EQ(mesh->UnlockIndexBuffer(), D3D_OK);
  return g;
}

// Every directed edge appears once and its reverse once: a closed surface, consistently wound.
void ExpectClosedAndConsistent(const Geometry& g) {
  // Keyed by vertex index, not by position: a seam built from duplicated vertices would count as
  // open even if the points coincide. Triangle 0, 1, 2 adds the edges 0-1, 1-2 and 2-0.
  std::map<std::pair<int, int>, int> edges;
  for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
    for (int e = 0; e < 3; ++e) ++edges[{g.indices[t + e], g.indices[t + (e + 1) % 3]}];
  }
  for (const auto& [edge, count] : edges) {
    // A second use in the same direction means that two neighbours are wound against each other,
    // or that more than two triangles meet at the edge.
    ASSERT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " used twice the same way";
    ASSERT_EQ(edges.count({edge.second, edge.first}), 1u) << "edge " << edge.first << "-" << edge.second << " open";
  }
}

// Each triangle's (b - a) x (c - a) agrees with the normals at its corners. The signed volume the
// triangles enclose (positive for outward winding; an inscribed mesh stays below the true volume
// and nears it as it gets finer) must lie in the given range.
void ExpectOutwardWinding(const Geometry& g, double minimumVolume, double maximumVolume) {
  double volume = 0;
  for (size_t t = 0; t < g.indices.size(); t += 3) {
    // The indices are checked before they are used as subscripts. A failed ASSERT returns from
    // this helper only; the calling test goes on.
    ASSERT_LT(g.indices[t], g.vertices.size());
    ASSERT_LT(g.indices[t + 1], g.vertices.size());
    ASSERT_LT(g.indices[t + 2], g.vertices.size());
    const Vertex& a = g.vertices[g.indices[t]];
    const Vertex& b = g.vertices[g.indices[t + 1]];
    const Vertex& c = g.vertices[g.indices[t + 2]];
    const double ux = b.px - a.px, uy = b.py - a.py, uz = b.pz - a.pz;
    const double vx = c.px - a.px, vy = c.py - a.py, vz = c.pz - a.pz;
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    // The sum of the corner normals stands for the direction of the smooth surface over the
    // triangle; its length is divided out in the comparison below.
    const double nx = a.nx + b.nx + c.nx, ny = a.ny + b.ny + c.ny, nz = a.nz + b.nz + c.nz;
    const double crossLength = std::sqrt(cx * cx + cy * cy + cz * cz);
    ASSERT_GT(crossLength, 0) << "degenerate triangle " << t / 3;
    // The value is the cosine of the angle between face and summed normal. The bound of 0.3, about
    // 72 degrees, leaves room for very coarse shapes, whose flat faces lean far from the smooth
    // normals, while an inward face gives a negative value.
    ASSERT_GT((cx * nx + cy * ny + cz * nz) / crossLength / std::sqrt(nx * nx + ny * ny + nz * nz), 0.3)
        << "triangle " << t / 3 << " faces inward";
    // Adds a . (b x c) / 6, the signed volume of the tetrahedron from the origin to the triangle.
    // Parts outside the solid cancel between faces turned towards and away from the origin, so the
    // sum also holds for a torus, whose origin lies in the hole.
    volume += (a.px * (b.py * c.pz - b.pz * c.py) + a.py * (b.pz * c.px - b.px * c.pz) +
               a.pz * (b.px * c.py - b.py * c.px)) / 6;
  }
  EXPECT_GT(volume, minimumVolume);
  EXPECT_LT(volume, maximumVolume);
}

// Owns the device and at most one mesh. A test that releases the mesh itself must set the pointer
// to null, or teardown releases it again.
class MeshTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The mesh goes first because it holds its buffers and a reference to the device; the counts
    // below are meaningful only once it is gone.
    if (mesh) {
      EXPECT_EQ(mesh->Release(), 0u);
    }
    EXPECT_EQ(device.aliveBuffers, 0);
    EXPECT_EQ(device.references, 1u);
  }
  fake::Device device;
  ID3DXMesh* mesh = nullptr;
};

// The surface check takes inner as the radius of the tube and outer as the distance from the z
// axis to the tube's centre line.
struct TorusCase {
  float inner, outer;
  UINT sides, rings;
};

class TorusShape : public MeshTest, public ::testing::WithParamInterface<TorusCase> {};

TEST_P(TorusShape, CountsSurfaceNormalsAndWinding) {
  const TorusCase p = GetParam();
  ASSERT_EQ(D3DXCreateTorus(&device, p.inner, p.outer, p.sides, p.rings, &mesh, nullptr), D3D_OK);
  ASSERT_NE(mesh, nullptr);
  // One vertex for each pair of side and ring, with none repeated at the seams, and two triangles
  // for each cell: 24 by 36 gives 864 vertices and 1728 faces.
  EXPECT_EQ(mesh->GetNumVertices(), p.sides * p.rings);
  EXPECT_EQ(mesh->GetNumFaces(), 2 * p.sides * p.rings);
  EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));
  EXPECT_EQ(mesh->GetOptions(), static_cast<DWORD>(D3DXMESH_MANAGED));

  const Geometry g = Read(mesh);
  for (const Vertex& v : g.vertices) {
    // Distance from the z axis. Subtracting outer moves the point into the tube's cross-section:
    // for (5.5, 0, 0) on the 1.5/4 torus, 5.5 - 4 leaves 1.5, the tube radius.
    const double ringDistance = std::hypot(v.px, v.py);
    ASSERT_NEAR(std::hypot(ringDistance - p.outer, v.pz), p.inner, 1e-4);  // on the tube
    ASSERT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0, 1e-5);
    // The normal points from the tube's centre line to the vertex.
    const double centreX = v.px / ringDistance * p.outer, centreY = v.py / ringDistance * p.outer;
    // For that same point the centre line is at x = 4, so the expected normal is (5.5 - 4) / 1.5 =
    // 1 along x.
    ASSERT_NEAR(v.nx, (v.px - centreX) / p.inner, 1e-4);
    ASSERT_NEAR(v.ny, (v.py - centreY) / p.inner, 1e-4);
    ASSERT_NEAR(v.nz, v.pz / p.inner, 1e-4);
  }
  ExpectClosedAndConsistent(g);
  // A fine mesh comes close to 2 pi^2 R r^2.
  const double volume = 2 * M_PI * M_PI * p.outer * p.inner * p.inner;
  // Only the 24 by 36 case reaches 800 and has to fill 95% of the true volume. The 7 by 100 case
  // cannot: a seven-sided tube covers about 87% of its circle, however many rings there are.
  ExpectOutwardWinding(g, p.sides * p.rings >= 800 ? 0.95 * volume : 0.1 * volume, volume);
}

// The 3 by 3 torus is the smallest one accepted; two sides or two rings are refused in
// InvalidArgumentsAreRefused.
INSTANTIATE_TEST_SUITE_P(Shapes, TorusShape,
                         ::testing::Values(TorusCase{1.5f, 4.0f, 24, 36},  // the demo's torus
                                           TorusCase{0.5f, 1.0f, 3, 3}, TorusCase{1.0f, 10.0f, 7, 100}));

struct SphereCase {
  float radius;
  UINT slices, stacks;
};

class SphereShape : public MeshTest, public ::testing::WithParamInterface<SphereCase> {};

TEST_P(SphereShape, CountsSurfaceNormalsAndWinding) {
  const SphereCase p = GetParam();
  ASSERT_EQ(D3DXCreateSphere(&device, p.radius, p.slices, p.stacks, &mesh, nullptr), D3D_OK);
  ASSERT_NE(mesh, nullptr);
  // Each of the stacks - 1 inner rings has one vertex per slice, and each pole is a single shared
  // vertex: 12 slices and 24 stacks give 12 * 23 + 2 = 278 vertices and 2 * 12 * 23 = 552 faces.
  EXPECT_EQ(mesh->GetNumVertices(), p.slices * (p.stacks - 1) + 2);
  EXPECT_EQ(mesh->GetNumFaces(), 2 * p.slices * (p.stacks - 1));
  EXPECT_EQ(mesh->GetFVF(), static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL));

  const Geometry g = Read(mesh);
  bool north = false, south = false;
  for (const Vertex& v : g.vertices) {
    ASSERT_NEAR(std::sqrt(v.px * v.px + v.py * v.py + v.pz * v.pz), p.radius, 1e-5);
    ASSERT_NEAR(v.nx, v.px / p.radius, 1e-5);
    ASSERT_NEAR(v.ny, v.py / p.radius, 1e-5);
    ASSERT_NEAR(v.nz, v.pz / p.radius, 1e-5);
    // Compared exactly, without a tolerance: a pole computed from a rounded sine of pi would sit
    // slightly off the axis and fail here.
    north |= v.pz == p.radius && v.px == 0 && v.py == 0;
    south |= v.pz == -p.radius && v.px == 0 && v.py == 0;
  }
  EXPECT_TRUE(north && south) << "poles on the z axis";
  ExpectClosedAndConsistent(g);
  const double volume = 4.0 / 3.0 * M_PI * p.radius * p.radius * p.radius;
  // Twelve slices alone lose about 4.5% of the volume, so the 95% bound is tight for the 12 by 24
  // sphere. The 3 by 2 sphere is a double pyramid with about 21% of the true volume, hence the
  // loose bound for coarse shapes.
  ExpectOutwardWinding(g, p.slices * p.stacks >= 200 ? 0.95 * volume : 0.1 * volume, volume);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SphereShape,
                         ::testing::Values(SphereCase{0.25f, 12, 24},  // the demo's light sphere
                                           SphereCase{1.0f, 3, 2}, SphereCase{2.0f, 5, 3}, SphereCase{1.0f, 64, 64}));

TEST_F(MeshTest, BuffersAreManaged16BitAndOfTheRightSize) {
  ASSERT_EQ(D3DXCreateTorus(&device, 1.5f, 4.0f, 24, 36, &mesh, nullptr), D3D_OK);
  // The sizes come to 20736 bytes of vertices and 10368 bytes of indices. After them, 18 is
  // D3DFVF_XYZ | D3DFVF_NORMAL, 101 is D3DFMT_INDEX16 and 1 is D3DPOOL_MANAGED. Comparing the
  // whole list also rules out further recorded calls.
  const std::vector<std::string> expected = {
      "CreateVertexBuffer " + std::to_string(864 * 24) + " 18 1",
      "CreateIndexBuffer " + std::to_string(1728 * 3 * 2) + " 101 1",
  };
  EXPECT_EQ(device.calls, expected);
  EXPECT_EQ(D3DXGetFVFVertexSize(mesh->GetFVF()), 24u);
}

TEST_F(MeshTest, DrawSubsetZeroDrawsTheWholeMeshOthersNothing) {
  ASSERT_EQ(D3DXCreateSphere(&device, 0.25f, 12, 24, &mesh, nullptr), D3D_OK);
  IDirect3DVertexBuffer8* vertexBuffer = nullptr;
  IDirect3DIndexBuffer8* indexBuffer = nullptr;
  ASSERT_EQ(mesh->GetVertexBuffer(&vertexBuffer), D3D_OK);
  ASSERT_EQ(mesh->GetIndexBuffer(&indexBuffer), D3D_OK);
  // Drops the calls made by the creation, so that what follows shows only the drawing.
  device.calls.clear();

  EXPECT_EQ(mesh->DrawSubset(1), D3D_OK);
  EXPECT_TRUE(device.calls.empty());
  EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
  // The draw is a triangle list (4) over vertices 0 to 277, starting at index 0, with 552
  // triangles.
  const std::vector<std::string> expected = {"SetVertexShader 18", "SetStreamSource 0 24", "SetIndices 0",
                                             "DrawIndexedPrimitive 4 0 278 0 552"};
  EXPECT_EQ(device.calls, expected);
  EXPECT_EQ(device.stream0, vertexBuffer);
  EXPECT_EQ(device.stream0Stride, 24u);
  EXPECT_EQ(device.indices, indexBuffer);
  // The getters added these references; if they were kept, the buffers would outlive the mesh and
  // teardown would report them.
  vertexBuffer->Release();
  indexBuffer->Release();
}

TEST_F(MeshTest, BufferAndDeviceGettersHandOutNewReferences) {
  ASSERT_EQ(D3DXCreateTorus(&device, 1.5f, 4.0f, 24, 36, &mesh, nullptr), D3D_OK);
  EXPECT_EQ(device.references, 2u);  // the mesh holds its device

  IDirect3DVertexBuffer8* vertexBuffer = nullptr;
  IDirect3DIndexBuffer8* indexBuffer = nullptr;
  IDirect3DDevice8* meshDevice = nullptr;
  ASSERT_EQ(mesh->GetVertexBuffer(&vertexBuffer), D3D_OK);
  ASSERT_EQ(mesh->GetIndexBuffer(&indexBuffer), D3D_OK);
  ASSERT_EQ(mesh->GetDevice(&meshDevice), D3D_OK);
  EXPECT_EQ(meshDevice, &device);
  EXPECT_EQ(device.references, 3u);
  meshDevice->Release();
  // One reference belongs to the mesh and one to the caller.
  EXPECT_EQ(static_cast<fake::VertexBuffer*>(vertexBuffer)->references, 2u);
  EXPECT_EQ(static_cast<fake::IndexBuffer*>(indexBuffer)->references, 2u);
  D3DVERTEXBUFFER_DESC desc;
  ASSERT_EQ(vertexBuffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

  // The buffers outlive the mesh for as long as the caller holds them (as the demo does).
  EXPECT_EQ(mesh->Release(), 0u);
  mesh = nullptr;
  EXPECT_EQ(device.aliveBuffers, 2);
  // The mesh has already given up its share, so the caller's release is the last one and frees the
  // buffer.
  EXPECT_EQ(vertexBuffer->Release(), 0u);
  EXPECT_EQ(indexBuffer->Release(), 0u);

  EXPECT_EQ(D3DXCreateSphere(&device, 1, 4, 4, &mesh, nullptr), D3D_OK);
  EXPECT_EQ(mesh->GetVertexBuffer(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->GetIndexBuffer(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->GetDevice(nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(mesh->LockVertexBuffer(0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, InvalidArgumentsAreRefused) {
  ID3DXMesh* out = reinterpret_cast<ID3DXMesh*>(0x1);  // must be cleared
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    HRESULT result;
  };
  // All the calls run while this array is initialised, before the loop compares anything. A sphere
  // of 65535 slices and 2 stacks needs 65537 vertices, one more than 16-bit indices reach. The
  // overflowing cases would pass a check done in 32 bits: 0x10000 * 0x10000 wraps to 0, and the
  // sphere's count wraps to 4.
  const Case cases[] = {
      {"torus without device", D3DXCreateTorus(nullptr, 1, 2, 8, 8, &out, nullptr)},
      {"torus without out", D3DXCreateTorus(&device, 1, 2, 8, 8, nullptr, nullptr)},
      {"torus 2 sides", D3DXCreateTorus(&device, 1, 2, 2, 8, &out, nullptr)},
      {"torus 2 rings", D3DXCreateTorus(&device, 1, 2, 8, 2, &out, nullptr)},
      {"torus zero inner", D3DXCreateTorus(&device, 0, 2, 8, 8, &out, nullptr)},
      {"torus negative outer", D3DXCreateTorus(&device, 1, -2, 8, 8, &out, nullptr)},
      {"torus NaN inner", D3DXCreateTorus(&device, nan, 2, 8, 8, &out, nullptr)},
      {"torus 65537 vertices", D3DXCreateTorus(&device, 1, 2, 65537, 1 + 2, &out, nullptr)},
      {"torus overflowing product", D3DXCreateTorus(&device, 1, 2, 0x10000, 0x10000, &out, nullptr)},
      {"sphere without device", D3DXCreateSphere(nullptr, 1, 8, 8, &out, nullptr)},
      {"sphere without out", D3DXCreateSphere(&device, 1, 8, 8, nullptr, nullptr)},
      {"sphere 1 slice", D3DXCreateSphere(&device, 1, 1, 8, &out, nullptr)},
      {"sphere 1 stack", D3DXCreateSphere(&device, 1, 8, 1, &out, nullptr)},
      {"sphere zero radius", D3DXCreateSphere(&device, 0, 8, 8, &out, nullptr)},
      {"sphere infinite radius", D3DXCreateSphere(&device, INFINITY, 8, 8, &out, nullptr)},
      {"sphere 65537 vertices", D3DXCreateSphere(&device, 1, 65535, 2, &out, nullptr)},
      {"sphere overflowing product", D3DXCreateSphere(&device, 1, 0xFFFFFFFF, 0xFFFFFFFF, &out, nullptr)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(device.calls.empty()) << "nothing was created";

  // The largest meshes 16-bit indices can address are fine.
  EXPECT_EQ(D3DXCreateSphere(&device, 1, 65534, 2, &mesh, nullptr), D3D_OK);
}

TEST_F(MeshTest, DeviceFailuresLeaveNothingBehind) {
  ID3DXMesh* out = nullptr;
  device.failVertexBuffers = true;
  EXPECT_EQ(D3DXCreateTorus(&device, 1, 2, 8, 8, &out, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(out, nullptr);
  device.failVertexBuffers = false;
  // The vertex buffer must succeed again here, so that the failure comes with one buffer already
  // made and needing release.
  device.failIndexBuffers = true;
  EXPECT_EQ(D3DXCreateSphere(&device, 1, 8, 8, &out, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(device.aliveBuffers, 0);  // the vertex buffer made before the failure is gone
  EXPECT_EQ(device.references, 1u);
}

TEST(D3DXFVF, VertexSizes) {
  struct Case {
    DWORD fvf;
    UINT size;
  };
  // Each blend weight adds 4 bytes, a normal 12, and point size and each colour 4. A texture set
  // without size bits has two floats, so TEX2 with TEXCOORDSIZE4(1) gives 12 + 8 + 16 = 36.
  const Case cases[] = {
      {0, 0},
      {D3DFVF_XYZ, 12},
      {D3DFVF_XYZRHW, 16},
      {D3DFVF_XYZB1, 16},
      {D3DFVF_XYZB2, 20},
      {D3DFVF_XYZB3, 24},
      {D3DFVF_XYZB4, 28},
      {D3DFVF_XYZB5, 32},
      {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
      {D3DFVF_XYZ | D3DFVF_PSIZE, 16},
      {D3DFVF_XYZ | D3DFVF_DIFFUSE, 16},
      {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 20},
      {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},  // the font's quads
      {D3DFVF_XYZ | D3DFVF_TEX2, 28},
      {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0), 16},
      {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 24},
      {D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0), 28},
      {D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE4(1), 36},
      {D3DFVF_XYZ | D3DFVF_TEX8, 12 + 8 * 8},
      {static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                          D3DFVF_TEX8 | D3DFVF_TEXCOORDSIZE4(7)),
       12 + 12 + 4 + 4 + 4 + 7 * 8 + 16},
  };
  for (const Case& c : cases) EXPECT_EQ(D3DXGetFVFVertexSize(c.fvf), c.size) << "fvf 0x" << std::hex << c.fvf;
}

}  // namespace
