// The cel-shading scene's one record: the Direct3D object and device, every scene resource, the
// fixed matrices, the torus's angles and the constants the frame feeds the vertex shader.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8.h"

class DemoScene {
 public:
  IDirect3D8* direct3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  ID3DXMesh* torusMesh = nullptr;
  IDirect3DVertexBuffer8* torusVertexBuffer = nullptr;  // own reference, taken from the mesh
  IDirect3DIndexBuffer8* torusIndexBuffer = nullptr;    // own reference, taken from the mesh
  ID3DXMesh* lightSphereMesh = nullptr;
  D3DMATERIAL8 lightSphereMaterial{};
  IDirect3DTexture8* celBrightnessTexture = nullptr;  // 16 x 1 ramp, stage 0
  IDirect3DTexture8* borderTexture = nullptr;         // 8 x 1 outline, stage 1
  DWORD vertexShader = 0;
  D3DXMATRIX projection{};
  D3DXMATRIX view{};
  // The torus's world matrix; the sphere pass borrows it for its translation each frame.
  D3DXMATRIX world{};
  float angleX = 1.2f;   // radians about X; grows with downward drag
  float angleZ = -0.5f;  // radians about Z, applied negated; grows with rightward drag
  // Frames in a row that Present could not show for lack of memory; at maxFramesUnshown the
  // memory is not coming back, and the run ends.
  int framesUnshown = 0;
  static constexpr int maxFramesUnshown = 60;

  // Stream 0: v0 the position, v1 the normal, three floats each (24 bytes a vertex).
  static constexpr DWORD vertexDeclaration[4] = {
      D3DVSD_STREAM(0),
      D3DVSD_REG(0, D3DVSDT_FLOAT3),
      D3DVSD_REG(1, D3DVSDT_FLOAT3),
      D3DVSD_END(),
  };
  static constexpr D3DXVECTOR4 constantC4 = {0.75f, 0.95f, 1.0f, 1.0f};
  static constexpr D3DXVECTOR3 lightPosition = {{5.0f, 5.0f, 5.0f}};
  static constexpr D3DCOLORVALUE lightSphereColour = {1.0f, 1.0f, 0.0f, 1.0f};
};
