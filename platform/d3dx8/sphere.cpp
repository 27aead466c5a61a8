// D3DXCreateSphere: poles on the z axis. The north pole is vertex 0, then stacks - 1 rings of
// slices vertices each at polar angle phi = pi * k / stacks (k = 1 .. stacks - 1), then the south
// pole. Normals are the unit position.
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/d3dx8/mesh.h"

HRESULT D3DXCreateSphere(IDirect3DDevice8* device, float radius, UINT slices, UINT stacks, ID3DXMesh** mesh,
                         ID3DXBuffer** adjacency) try {
  if (mesh) *mesh = nullptr;
  if (adjacency) *adjacency = nullptr;  // no adjacency is produced
  if (!device || !mesh || slices < 2 || stacks < 2 || !(radius > 0.0f) || !std::isfinite(radius)) {
    return D3DERR_INVALIDCALL;
  }
  const uint64_t ringCount = stacks - 1;
  const uint64_t vertexCount = uint64_t{slices} * ringCount + 2;
  if (vertexCount > 65536) return D3DERR_INVALIDCALL;  // beyond 16-bit indices

  struct Vertex {
    float px, py, pz, nx, ny, nz;
  };
  std::vector<Vertex> vertices;
  vertices.reserve(vertexCount);
  const auto add = [&](double nx, double ny, double nz) {
    vertices.push_back({static_cast<float>(radius * nx), static_cast<float>(radius * ny),
                        static_cast<float>(radius * nz), static_cast<float>(nx), static_cast<float>(ny),
                        static_cast<float>(nz)});
  };
  add(0, 0, 1);
  for (uint64_t k = 1; k <= ringCount; ++k) {
    const double phi = M_PI * static_cast<double>(k) / stacks;
    for (UINT j = 0; j < slices; ++j) {
      const double theta = 2.0 * M_PI * j / slices;
      add(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
    }
  }
  add(0, 0, -1);

  // South (growing phi) then east (growing theta) turns counter-clockwise seen from outside, so
  // every triangle goes a, a + south, a + east.
  const UINT southPole = static_cast<UINT>(vertexCount - 1);
  const auto ring = [&](uint64_t k, UINT j) { return static_cast<WORD>(1 + (k - 1) * slices + j % slices); };
  std::vector<WORD> indices;
  indices.reserve(uint64_t{slices} * ringCount * 6);
  for (UINT j = 0; j < slices; ++j) indices.insert(indices.end(), {0, ring(1, j), ring(1, j + 1)});
  for (uint64_t k = 1; k < ringCount; ++k) {
    for (UINT j = 0; j < slices; ++j) {
      const WORD a = ring(k, j), south = ring(k + 1, j), east = ring(k, j + 1), diagonal = ring(k + 1, j + 1);
      indices.insert(indices.end(), {a, south, east, south, diagonal, east});
    }
  }
  for (UINT j = 0; j < slices; ++j) {
    indices.insert(indices.end(), {ring(ringCount, j), static_cast<WORD>(southPole), ring(ringCount, j + 1)});
  }

  d3dx::MeshData data;
  data.fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  data.vertexCount = static_cast<UINT>(vertexCount);
  data.faceCount = static_cast<UINT>(2 * uint64_t{slices} * ringCount);
  data.vertices = vertices.data();
  data.indices = indices.data();
  return d3dx::CreateMesh(device, data, mesh);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}
