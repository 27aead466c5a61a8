// The mesh object behind ID3DXMesh, shared by the shape generators.
#pragma once

#include "platform/d3dx8/d3dx8.h"

namespace d3dx {

// Vertex and index data of a generated shape before it goes into device buffers.
struct MeshData {
  DWORD fvf = 0;
  UINT vertexCount = 0;
  UINT faceCount = 0;
  const void* vertices = nullptr;  // vertexCount * D3DXGetFVFVertexSize(fvf) bytes
  const WORD* indices = nullptr;   // faceCount * 3 16-bit indices, triangle list
};

// Creates a managed mesh on the device and copies the data into its buffers.
HRESULT CreateMesh(IDirect3DDevice8* device, const MeshData& data, ID3DXMesh** mesh);

}  // namespace d3dx
