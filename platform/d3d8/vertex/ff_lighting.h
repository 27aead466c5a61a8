// Fixed-function vertex processing: the world-view-projection transform and the Direct3D
// lighting model (emissive, ambient, directional, point and spot lights, material sources,
// specular), or the pass-through of pre-transformed vertices. The sibling of the vertex shader
// interpreter: both turn input registers into raster::ShadedVertex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/fog.h"
#include "platform/d3d8/raster/vertex.h"
#include "platform/d3d8/vertex/input_assembly.h"

namespace d3d8::ff {

// A light in camera space, with its cone as cosines.
struct CameraLight {
  D3DLIGHTTYPE type;
  float diffuse[4];
  float specular[4];
  float ambient[4];
  float position[3];
  float direction[3];  // unit vector the light shines along
  float range;
  float falloff;
  float attenuation[3];
  float cosHalfTheta;
  float cosHalfPhi;
};

// Where a texture stage's coordinates come from when vertex processing makes them.
enum class TexCoordSource : uint8_t { kSet, kCameraNormal, kCameraPosition, kCameraReflection };

// A texture stage whose coordinates are generated (D3DTSS_TCI_*) or transformed
// (D3DTSS_TEXTURETRANSFORMFLAGS). The result goes to the set the stage samples with, so stages
// that share a set see the last stage's coordinates.
struct TexCoordStage {
  TexCoordSource source;
  uint8_t set;              // read for kSet, written for every source
  uint8_t inputComponents;  // of the set read: the one after the last becomes 1 before a transform
  bool transform;
  D3DMATRIX matrix;
};

// Where a lit colour takes each material colour from.
enum class ColorSource : uint8_t { kMaterial, kVertexDiffuse, kVertexSpecular };

// Everything one draw's vertex processing reads, derived once from the device state.
struct Setup {
  D3DMATRIX worldViewProjection;
  D3DMATRIX worldView;
  float normalMatrix[3][3];
  bool pretransformed;
  bool lighting;
  bool normalizeNormals;
  bool localViewer;
  bool specularEnable;
  bool hasNormal;
  bool hasDiffuse;
  bool hasSpecular;
  bool hasPointSize;
  ColorSource diffuseSource;
  ColorSource ambientSource;
  ColorSource specularSource;
  ColorSource emissiveSource;
  D3DMATERIAL8 material;
  float globalAmbient[4];
  float pointSize;
  // FOGVERTEXMODE's factor from the camera-space depth, for fog without a table mode; with mode
  // D3DFOG_NONE a vertex's factor is its specular alpha (1 without a specular colour).
  raster::FogParameters vertexFog;
  int lightCount;
  CameraLight lights[raster::kMaxLights];
  int texCoordStageCount;
  TexCoordStage texCoordStages[raster::kMaxTextureStages];
};

void PrepareSetup(const raster::DeviceState& state, const InputLayout& layout, Setup* setup);

// The texture stages of the setup's draw whose coordinates vertex processing makes.
void PrepareTexCoordStages(const raster::DeviceState& state, const InputLayout& layout, Setup* setup);
// Writes those stages' coordinates of one vertex, from its camera-space position and normal.
void MakeTexCoords(const Setup& setup, const InputRegisters& in, const float position[3], const float normal[3],
                   raster::ShadedVertex* out);

// Turns count vertices' input registers into shaded vertices.
void ProcessVertices(const Setup& setup, const InputRegisters* inputs, raster::ShadedVertex* outputs, size_t count);

}  // namespace d3d8::ff
