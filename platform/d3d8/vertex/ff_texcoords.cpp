// Fixed-function texture coordinates: generation in camera space (D3DTSS_TCI_*) and the texture
// transforms (D3DTSS_TEXTURETRANSFORMFLAGS with D3DTS_TEXTUREn).
#include <algorithm>

#include "platform/d3d8/vertex/ff_lighting.h"
#include "platform/d3d8/vertex/matrix_math.h"

namespace d3d8::ff {
namespace {

constexpr DWORD kTransformCountMask = 0xFF;  // D3DTTFF_COUNT1..4; 0 is D3DTTFF_DISABLE
constexpr DWORD kGenerationMask = 0xFFFF0000;

TexCoordSource SourceOf(DWORD texCoordIndex) {
  switch (texCoordIndex & kGenerationMask) {
    case D3DTSS_TCI_CAMERASPACENORMAL:
      return TexCoordSource::kCameraNormal;
    case D3DTSS_TCI_CAMERASPACEPOSITION:
      return TexCoordSource::kCameraPosition;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
      return TexCoordSource::kCameraReflection;
    default:
      return TexCoordSource::kSet;
  }
}

}  // namespace

void PrepareTexCoordStages(const raster::DeviceState& state, const InputLayout& layout, Setup* setup) {
  setup->texCoordStageCount = 0;
  if (layout.pretransformed) return;  // no camera space: pre-transformed coordinates pass unchanged
  for (int stage = 0; stage < raster::kMaxTextureStages; ++stage) {
    const DWORD* s = state.stageState[stage];
    if (s[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    TexCoordSource source = SourceOf(s[D3DTSS_TEXCOORDINDEX]);
    bool transform = (s[D3DTSS_TEXTURETRANSFORMFLAGS] & kTransformCountMask) != 0;
    if (source == TexCoordSource::kSet && !transform) continue;
    TexCoordStage& entry = setup->texCoordStages[setup->texCoordStageCount++];
    entry.source = source;
    entry.set = static_cast<uint8_t>(s[D3DTSS_TEXCOORDINDEX] & (D3DDP_MAXTEXCOORD - 1));
    // A set the vertex lacks reads the register defaults (0, 0, 0, 1): all four count.
    uint8_t components = layout.texCoordComponents[entry.set];
    entry.inputComponents = components != 0 ? components : 4;
    entry.transform = transform;
    entry.matrix = state.textureTransform[stage];
  }
}

void MakeTexCoords(const Setup& setup, const InputRegisters& in, const float position[3], const float normal[3],
                   raster::ShadedVertex* out) {
  for (int i = 0; i < setup.texCoordStageCount; ++i) {
    const TexCoordStage& stage = setup.texCoordStages[i];
    float coords[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    switch (stage.source) {
      case TexCoordSource::kSet: {
        // The platform extends a coordinate set with 1 after its last component and 0 beyond,
        // so a 2D set (u, v) is transformed as (u, v, 1, 0).
        const float* set = in[kTexCoordRegister + stage.set];
        for (int c = 0; c < 4; ++c) {
          coords[c] = c < stage.inputComponents ? set[c] : (c == stage.inputComponents ? 1.0f : 0.0f);
        }
        break;
      }
      case TexCoordSource::kCameraNormal:
        std::copy(normal, normal + 3, coords);
        break;
      case TexCoordSource::kCameraPosition:
        std::copy(position, position + 3, coords);
        break;
      case TexCoordSource::kCameraReflection: {
        // The direction from the eye to the vertex, mirrored in the surface.
        float unitNormal[3] = {normal[0], normal[1], normal[2]};
        Normalize3(unitNormal);
        float toVertex[3] = {0.0f, 0.0f, 1.0f};
        if (setup.localViewer) {
          std::copy(position, position + 3, toVertex);
          Normalize3(toVertex);
        }
        float twiceDot = 2.0f * Dot3(unitNormal, toVertex);
        for (int c = 0; c < 3; ++c) coords[c] = toVertex[c] - twiceDot * unitNormal[c];
        break;
      }
    }
    float* target = out->texcoord[stage.set];
    if (stage.transform) {
      for (int column = 0; column < 4; ++column) {
        target[column] = coords[0] * stage.matrix.m[0][column] + coords[1] * stage.matrix.m[1][column] +
                         coords[2] * stage.matrix.m[2][column] + coords[3] * stage.matrix.m[3][column];
      }
    } else {
      std::copy(coords, coords + 4, target);
    }
  }
}

}  // namespace d3d8::ff
