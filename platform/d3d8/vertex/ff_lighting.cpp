/*
 * Turns a draw's input registers into shaded vertices the way Direct3D's fixed-function pipeline
 * does. PrepareSetup runs first and condenses device state and vertex layout into a Setup:
 * combined matrices, camera-space lights, resolved colour sources and fog parameters.
 * ProcessVertices then reads that Setup without changing it, so a state change shows only after
 * another PrepareSetup. Per vertex it writes the position, takes the colours from lighting or
 * straight from the registers, and fills texture coordinates, fog and point size. Camera-space
 * position and normal are computed once and shared by lighting, generated coordinates and fog.
 */
#include "platform/d3d8/vertex/ff_lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d8/vertex/matrix_math.h"

namespace d3d8::ff {
namespace {

float Clamp01(float value) { return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; }  // NaN -> 0

void CopyColor(const D3DCOLORVALUE& color, float out[4]) {
  out[0] = color.r;
  out[1] = color.g;
  out[2] = color.b;
  out[3] = color.a;
}

// The material source a render state asks for, falling back to the material when the vertex
// lacks the colour (or COLORVERTEX is off).
ColorSource ResolveSource(DWORD renderState, bool colorVertex, bool hasDiffuse, bool hasSpecular) {
  if (!colorVertex) return ColorSource::kMaterial;
  if (renderState == D3DMCS_COLOR1 && hasDiffuse) return ColorSource::kVertexDiffuse;
  if (renderState == D3DMCS_COLOR2 && hasSpecular) return ColorSource::kVertexSpecular;
  return ColorSource::kMaterial;
}

// Returns a pointer into the vertex's registers or to the caller's material array, so the result
// is valid only as long as both live. Register values come back unclamped; Light clamps after
// combining.
const float* SourceColor(ColorSource source, const float* material, const InputRegisters& in) {
  switch (source) {
    case ColorSource::kVertexDiffuse:
      return in[kDiffuseRegister];
    case ColorSource::kVertexSpecular:
      return in[kSpecularRegister];
    default:
      return material;
  }
}

// Float render states are stored as their bit pattern in a DWORD: 0x3F800000 reads as 1.0. Copying
// the bytes avoids the undefined behaviour of reading the DWORD through a float pointer.
float AsFloat(DWORD bits) {
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Lights move to camera space once per draw, so the vertex loop needs no light transform. The cone
// angles are full angles, hence the halving: a Theta of 90 degrees becomes cos(45°), about 0.707,
// which compares directly with a dot product of unit vectors.
CameraLight ToCamera(const D3DLIGHT8& light, const D3DMATRIX& view) {
  CameraLight out{};
  out.type = light.Type;
  CopyColor(light.Diffuse, out.diffuse);
  CopyColor(light.Specular, out.specular);
  CopyColor(light.Ambient, out.ambient);
  const float position[3] = {light.Position.x, light.Position.y, light.Position.z};
  const float direction[3] = {light.Direction.x, light.Direction.y, light.Direction.z};
  float transformed[4];
  TransformPoint(view, position, transformed);
  std::copy(transformed, transformed + 3, out.position);
  TransformDirection(view, direction, out.direction);
  Normalize3(out.direction);
  out.range = light.Range;
  out.falloff = light.Falloff;
  out.attenuation[0] = light.Attenuation0;
  out.attenuation[1] = light.Attenuation1;
  out.attenuation[2] = light.Attenuation2;
  out.cosHalfTheta = std::cos(light.Theta * 0.5f);
  out.cosHalfPhi = std::cos(light.Phi * 0.5f);
  return out;
}

// The spot cone factor: 1 inside the inner cone, 0 outside the outer one, a falloff power between.
float SpotFactor(const CameraLight& light, const float* toLight) {
  // toLight runs from vertex to light and light.direction away from the light, so the sign flip
  // makes rho 1 on the cone's axis.
  float rho = -Dot3(toLight, light.direction);
  if (rho > light.cosHalfTheta) return 1.0f;
  if (rho <= light.cosHalfPhi) return 0.0f;
  // The two returns above leave cosHalfPhi < rho <= cosHalfTheta, so the divisor is positive and t
  // lies in (0, 1]. With cosines 0.9 and 0.7, a rho of 0.8 gives t = 0.5, and a falloff of 2 turns
  // that into 0.25.
  float t = (rho - light.cosHalfPhi) / (light.cosHalfTheta - light.cosHalfPhi);
  return light.falloff == 1.0f ? t : std::pow(t, light.falloff);
}

// The vertex's position and normal in camera space, where lighting and generated texture
// coordinates are computed.
void ToCameraSpace(const Setup& setup, const InputRegisters& in, float position[4], float normal[3]) {
  TransformPoint(setup.worldView, in[kPositionRegister], position);
  // Without a normal the zero vector stays, every N·L is 0, and lights contribute only their
  // ambient part.
  normal[0] = normal[1] = normal[2] = 0.0f;
  if (setup.hasNormal) {
    const float* n = in[kNormalRegister];
    for (int c = 0; c < 3; ++c) {
      normal[c] = n[0] * setup.normalMatrix[0][c] + n[1] * setup.normalMatrix[1][c] + n[2] * setup.normalMatrix[2][c];
    }
    if (setup.normalizeNormals) Normalize3(normal);
  }
}

void Light(const Setup& setup, const InputRegisters& in, const float* position, const float* normal,
           raster::ShadedVertex* out) {
  float toViewer[3] = {0.0f, 0.0f, -1.0f};  // the viewer far down the camera's -z
  if (setup.localViewer) {
    // The eye is the camera-space origin, so the negated position points to it: a vertex at (0, 0,
    // 5) gives (0, 0, -1), the same as the distant viewer.
    toViewer[0] = -position[0];
    toViewer[1] = -position[1];
    toViewer[2] = -position[2];
    Normalize3(toViewer);
  }

  float ambient[3] = {setup.globalAmbient[0], setup.globalAmbient[1], setup.globalAmbient[2]};
  float diffuse[3] = {0.0f, 0.0f, 0.0f};
  float specular[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < setup.lightCount; ++i) {
    const CameraLight& light = setup.lights[i];
    float toLight[3];
    float factor = 1.0f;  // attenuation times spot factor
    if (light.type == D3DLIGHT_DIRECTIONAL) {
      toLight[0] = -light.direction[0];
      toLight[1] = -light.direction[1];
      toLight[2] = -light.direction[2];
    } else {
      for (int c = 0; c < 3; ++c) toLight[c] = light.position[c] - position[c];
      float distance = std::sqrt(Dot3(toLight, toLight));
      // Written as a negation so that a NaN distance skips the light as well.
      if (!(distance <= light.range)) continue;
      Normalize3(toLight);
      // Quadratic attenuation in nested form: with factors 1, 0, 0.25 and distance 2 it is 1 + 2 *
      // (0 + 2 * 0.25) = 2, so the light counts half. The floor on the next line prevents a
      // division by zero when all three factors are 0.
      float denominator = light.attenuation[0] + distance * (light.attenuation[1] + distance * light.attenuation[2]);
      factor = 1.0f / std::max(denominator, 1e-12f);
      if (light.type == D3DLIGHT_SPOT) factor *= SpotFactor(light, toLight);
      if (factor == 0.0f) continue;
    }
    // Added before the facing test: a surface turned away from the light still receives its
    // ambient part, but neither diffuse nor specular.
    for (int c = 0; c < 3; ++c) ambient[c] += light.ambient[c] * factor;
    float nDotL = Dot3(normal, toLight);
    if (nDotL <= 0.0f) continue;
    for (int c = 0; c < 3; ++c) diffuse[c] += light.diffuse[c] * nDotL * factor;
    if (setup.specularEnable) {
      float halfway[3] = {toLight[0] + toViewer[0], toLight[1] + toViewer[1], toLight[2] + toViewer[2]};
      Normalize3(halfway);
      float nDotH = Dot3(normal, halfway);
      if (nDotH > 0.0f) {
        // A Power of 0 makes the highlight 1 wherever N·H is positive, whatever the angle.
        float highlight = std::pow(nDotH, setup.material.Power) * factor;
        for (int c = 0; c < 3; ++c) specular[c] += light.specular[c] * highlight;
      }
    }
  }

  float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
  CopyColor(setup.material.Diffuse, materialDiffuse);
  CopyColor(setup.material.Ambient, materialAmbient);
  CopyColor(setup.material.Specular, materialSpecular);
  CopyColor(setup.material.Emissive, materialEmissive);
  const float* md = SourceColor(setup.diffuseSource, materialDiffuse, in);
  const float* ma = SourceColor(setup.ambientSource, materialAmbient, in);
  const float* ms = SourceColor(setup.specularSource, materialSpecular, in);
  const float* me = SourceColor(setup.emissiveSource, materialEmissive, in);
  // Sums stay unclamped until here, so several lights may exceed 1 together before the material
  // scales them. Specular is kept out of the diffuse colour and goes out separately.
  for (int c = 0; c < 3; ++c) {
    out->diffuse[c] = Clamp01(me[c] + ma[c] * ambient[c] + md[c] * diffuse[c]);
    out->specular[c] = setup.specularEnable ? Clamp01(ms[c] * specular[c]) : 0.0f;
  }
  // Alpha comes from the colour source alone; lights do not affect it.
  out->diffuse[3] = Clamp01(md[3]);
  out->specular[3] = setup.specularEnable ? Clamp01(ms[3]) : 0.0f;
}

}  // namespace

void PrepareSetup(const raster::DeviceState& state, const InputLayout& layout, Setup* setup) {
  const DWORD* rs = state.renderState;
  // World comes before view because vertices are row vectors multiplied from the left. The next
  // two results derive from worldView, so it has to be set first.
  setup->worldView = Multiply(state.world, state.view);
  setup->worldViewProjection = Multiply(setup->worldView, state.projection);
  NormalMatrix(setup->worldView, setup->normalMatrix);
  setup->pretransformed = layout.pretransformed;
  setup->lighting = !layout.pretransformed && rs[D3DRS_LIGHTING] != FALSE;
  setup->normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != FALSE;
  setup->localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
  setup->specularEnable = rs[D3DRS_SPECULARENABLE] != FALSE;
  setup->hasNormal = (layout.registerMask >> kNormalRegister) & 1;
  setup->hasDiffuse = (layout.registerMask >> kDiffuseRegister) & 1;
  setup->hasSpecular = (layout.registerMask >> kSpecularRegister) & 1;
  setup->hasPointSize = (layout.registerMask >> kPointSizeRegister) & 1;
  bool colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
  // ResolveSource reads the has flags, so they must be filled in before these four calls.
  setup->diffuseSource = ResolveSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], colorVertex, setup->hasDiffuse, setup->hasSpecular);
  setup->ambientSource = ResolveSource(rs[D3DRS_AMBIENTMATERIALSOURCE], colorVertex, setup->hasDiffuse, setup->hasSpecular);
  setup->specularSource =
      ResolveSource(rs[D3DRS_SPECULARMATERIALSOURCE], colorVertex, setup->hasDiffuse, setup->hasSpecular);
  setup->emissiveSource =
      ResolveSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], colorVertex, setup->hasDiffuse, setup->hasSpecular);
  setup->material = state.material;
  // The colour is packed as ARGB: 0xFF804000 gives red 128/255, green 64/255 and blue 0.
  DWORD ambient = rs[D3DRS_AMBIENT];
  setup->globalAmbient[0] = ((ambient >> 16) & 0xFF) / 255.0f;
  setup->globalAmbient[1] = ((ambient >> 8) & 0xFF) / 255.0f;
  setup->globalAmbient[2] = (ambient & 0xFF) / 255.0f;
  setup->globalAmbient[3] = ((ambient >> 24) & 0xFF) / 255.0f;
  setup->pointSize = AsFloat(rs[D3DRS_POINTSIZE]);
  const DWORD vertexFog = rs[D3DRS_FOGVERTEXMODE];
  // Vertex fog is computed only when fog is on, no table mode is set and the vertex still has a
  // camera-space depth. Otherwise the mode becomes D3DFOG_NONE and ProcessVertices takes the
  // factor from the specular alpha.
  const bool computesFog = rs[D3DRS_FOGENABLE] && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE && !layout.pretransformed &&
                           (vertexFog == D3DFOG_LINEAR || vertexFog == D3DFOG_EXP || vertexFog == D3DFOG_EXP2);
  setup->vertexFog = raster::FogParameters{static_cast<uint8_t>(computesFog ? vertexFog : D3DFOG_NONE),
                                           AsFloat(rs[D3DRS_FOGSTART]), AsFloat(rs[D3DRS_FOGEND]),
                                           AsFloat(rs[D3DRS_FOGDENSITY])};
  // Keeps the count within the lights array, which has kMaxLights entries.
  setup->lightCount = std::clamp(state.enabledLightCount, 0, raster::kMaxLights);
  for (int i = 0; i < setup->lightCount; ++i) setup->lights[i] = ToCamera(state.enabledLights[i].light, state.view);
  PrepareTexCoordStages(state, layout, setup);
}

void ProcessVertices(const Setup& setup, const InputRegisters* inputs, raster::ShadedVertex* outputs, size_t count) {
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < count; ++i) {
    const InputRegisters& in = inputs[i];
    raster::ShadedVertex& out = outputs[i];
    if (setup.pretransformed) {
      std::copy(in[kPositionRegister], in[kPositionRegister] + 4, out.position);
    } else {
      TransformPoint(setup.worldViewProjection, in[kPositionRegister], out.position);
    }
    float position[4];
    float normal[3];
    const bool computesFog = setup.vertexFog.mode != D3DFOG_NONE;
    // position and normal stay uninitialised when this is false, so any new use of them has to be
    // added to this condition.
    bool cameraSpace = setup.lighting || setup.texCoordStageCount != 0 || computesFog;
    if (cameraSpace) ToCameraSpace(setup, in, position, normal);
    if (setup.lighting) {
      Light(setup, in, position, normal, &out);
    } else {
      const float* diffuse = setup.hasDiffuse ? in[kDiffuseRegister] : kWhite;
      const float* specular = setup.hasSpecular ? in[kSpecularRegister] : kBlack;
      for (int c = 0; c < 4; ++c) {
        out.diffuse[c] = Clamp01(diffuse[c]);
        out.specular[c] = Clamp01(specular[c]);
      }
    }
    // All sets are copied first; MakeTexCoords then overwrites those its stages target. It reads
    // the registers rather than out, so one stage's result never feeds another.
    for (int set = 0; set < raster::kMaxTexCoordSets; ++set) {
      std::copy(in[kTexCoordRegister + set], in[kTexCoordRegister + set] + 4, out.texcoord[set]);
    }
    if (cameraSpace && setup.texCoordStageCount != 0) MakeTexCoords(setup, in, position, normal, &out);
    if (computesFog) {
      out.fog = raster::FogFactor(setup.vertexFog, position[2]);
    } else {
      // Uses the vertex's own specular alpha, not the lit one in out.specular.
      out.fog = setup.hasSpecular ? Clamp01(in[kSpecularRegister][3]) : 1.0f;
    }
    out.pointSize = setup.hasPointSize ? in[kPointSizeRegister][0] : setup.pointSize;
  }
}

}  // namespace d3d8::ff
