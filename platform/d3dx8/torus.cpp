// D3DXCreateTorus: a torus around the z axis, lying in the XY plane. Ring i (angle theta around z)
// and side j (angle phi around the tube) give vertex i * sides + j at
//   centre(theta) + inner * n,  n = (cos phi cos theta, cos phi sin theta, sin phi),
// with centre(theta) = outer * (cos theta, sin theta, 0) and n its unit normal.
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/d3dx8/mesh.h"

HRESULT D3DXCreateTorus(IDirect3DDevice8* device, float innerRadius, float outerRadius, UINT sides, UINT rings,
                        ID3DXMesh** mesh, ID3DXBuffer** adjacency) try {
  if (mesh) *mesh = nullptr;
  if (adjacency) *adjacency = nullptr;  // no adjacency is produced
  if (!device || !mesh || sides < 3 || rings < 3) return D3DERR_INVALIDCALL;
  if (!(innerRadius > 0.0f) || !(outerRadius > 0.0f) || !std::isfinite(innerRadius) || !std::isfinite(outerRadius)) {
    return D3DERR_INVALIDCALL;
  }
  const uint64_t vertexCount = uint64_t{sides} * rings;
  if (vertexCount > 65536) return D3DERR_INVALIDCALL;  // beyond 16-bit indices

  struct Vertex {
    float px, py, pz, nx, ny, nz;
  };
  std::vector<Vertex> vertices(vertexCount);
  for (UINT i = 0; i < rings; ++i) {
    const double theta = 2.0 * M_PI * i / rings;
    const double ct = std::cos(theta), st = std::sin(theta);
    for (UINT j = 0; j < sides; ++j) {
      const double phi = 2.0 * M_PI * j / sides;
      const double cp = std::cos(phi), sp = std::sin(phi);
      const double nx = cp * ct, ny = cp * st, nz = sp;
      Vertex& v = vertices[i * sides + j];
      v.px = static_cast<float>(outerRadius * ct + innerRadius * nx);
      v.py = static_cast<float>(outerRadius * st + innerRadius * ny);
      v.pz = static_cast<float>(innerRadius * nz);
      v.nx = static_cast<float>(nx);
      v.ny = static_cast<float>(ny);
      v.nz = static_cast<float>(nz);
    }
  }

  // Each quad (ring i to i + 1, side j to j + 1) as two triangles. Going along the ring, then around
  // the tube, turns counter-clockwise seen from outside: (b - a) x (c - a) points along n.
  std::vector<WORD> indices;
  indices.reserve(vertexCount * 6);
  for (UINT i = 0; i < rings; ++i) {
    const UINT nextRing = (i + 1) % rings;
    for (UINT j = 0; j < sides; ++j) {
      const UINT nextSide = (j + 1) % sides;
      const WORD a = static_cast<WORD>(i * sides + j);
      const WORD alongRing = static_cast<WORD>(nextRing * sides + j);
      const WORD aroundTube = static_cast<WORD>(i * sides + nextSide);
      const WORD diagonal = static_cast<WORD>(nextRing * sides + nextSide);
      indices.insert(indices.end(), {a, alongRing, aroundTube, alongRing, diagonal, aroundTube});
    }
  }

  d3dx::MeshData data;
  data.fvf = D3DFVF_XYZ | D3DFVF_NORMAL;
  data.vertexCount = static_cast<UINT>(vertexCount);
  data.faceCount = static_cast<UINT>(2 * vertexCount);
  data.vertices = vertices.data();
  data.indices = indices.data();
  return d3dx::CreateMesh(device, data, mesh);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}
