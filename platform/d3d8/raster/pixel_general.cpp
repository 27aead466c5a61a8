// The general pixel routine: every state, one pixel at a time through every step. It is the
// reference the specialised routines are tested against, so it stays the plainest account of
// what a pixel goes through.
#include <algorithm>
#include <cmath>

#include "platform/d3d8/raster/fog.h"
#include "platform/d3d8/raster/output_merger.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/setup.h"
#include "platform/d3d8/raster/texture_sampler.h"
#include "platform/d3d8/raster/texture_stages.h"

namespace d3d8::raster {

namespace {

Color InterpolateColor(const Plane* planes, float fx, float fy, float w) {
  return Color{static_cast<int32_t>(ChannelToByte(EvalPlane(planes[0], fx, fy) * w)),
               static_cast<int32_t>(ChannelToByte(EvalPlane(planes[1], fx, fy) * w)),
               static_cast<int32_t>(ChannelToByte(EvalPlane(planes[2], fx, fy) * w)),
               static_cast<int32_t>(ChannelToByte(EvalPlane(planes[3], fx, fy) * w))};
}

// The shaded colour of the pixel whose centre is (fx, fy) from the triangle's anchor.
Color ShadePixel(const DrawState& s, const Triangle& t, float fx, float fy) {
  const float w = 1.0f / EvalPlane(t.q, fx, fy);
  StageRegisters r;
  Color& diffuse = r.reg[D3DTA_DIFFUSE];
  Color& specular = r.reg[D3DTA_SPECULAR];
  diffuse = t.constantDiffuse ? Unpack(t.flatDiffuse) : InterpolateColor(t.diffuse, fx, fy, w);
  specular = t.constantSpecular ? Unpack(t.flatSpecular) : InterpolateColor(t.specular, fx, fy, w);
  r.reg[D3DTA_CURRENT] = diffuse;
  r.reg[D3DTA_TFACTOR] = Unpack(s.textureFactor);
  r.reg[D3DTA_TEMP] = Color{0, 0, 0, 0};
  for (int i = 0; i < s.stageCount; ++i) {
    const StageState& st = s.stages[i];
    Color texel{0, 0, 0, 255};
    if (st.texture) {
      const Plane* uv = t.tex[st.texCoordSet];
      const float u = EvalPlane(uv[0], fx, fy) * w;
      const float v = EvalPlane(uv[1], fx, fy) * w;
      const float lod = st.needsLod ? LevelOfDetail(t, st, u, v, w) : 0.0f;
      texel = Unpack(SampleTexture(st, u, v, lod));
    }
    RunTextureStage(st, texel, &r);
  }
  Color c = r.reg[D3DTA_CURRENT];
  if (s.specularAdd) {
    c.r = std::min(c.r + specular.r, 255);
    c.g = std::min(c.g + specular.g, 255);
    c.b = std::min(c.b + specular.b, 255);
  }
  if (s.fog.enable) {
    // The table's factor from the pixel's depth, or the vertices' factors interpolated.
    const float f = s.fog.table ? FogFactor(s.fog.parameters, std::min(std::max(0.0f, EvalPlane(t.z, fx, fy)), 1.0f))
                                : EvalPlane(t.fog, fx, fy) * w;
    c = BlendFog(c, ChannelToByte(f), s.fog.color);
  }
  return c;
}

}  // namespace

// From the analytic derivatives of u = U/Q: du/dx = (dU/dx - u dQ/dx) / Q.
float LevelOfDetail(const Triangle& t, const StageState& st, float u, float v, float w) {
  const Plane* uv = t.tex[st.texCoordSet];
  const float sw = static_cast<float>(st.texture->levels[0].width);
  const float sh = static_cast<float>(st.texture->levels[0].height);
  const float dudx = (uv[0].ddx - u * t.q.ddx) * w * sw, dvdx = (uv[1].ddx - v * t.q.ddx) * w * sh;
  const float dudy = (uv[0].ddy - u * t.q.ddy) * w * sw, dvdy = (uv[1].ddy - v * t.q.ddy) * w * sh;
  const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
  if (!(rho2 > 0.0f)) return -100.0f;
  return 0.5f * std::log2(rho2);
}

void ProcessPixel(const TriangleContext& ctx, const RasterTarget& target, int x, int y, uint32_t coverage) {
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  const int n = s.samples;
  coverage &= s.sampleMask;
  if (!coverage) return;
  const float fx = static_cast<float>(x) - t.refX, fy = static_cast<float>(y) - t.refY;
  const bool depthTest = s.depth.test && target.depth;
  const bool stencil = s.stencil.enable && target.depth;
  uint32_t* storedDepth = target.depth ? target.depth->DepthRow(y) + static_cast<size_t>(x) * n : nullptr;
  uint8_t* storedStencil = stencil ? target.depth->StencilRow(y) + static_cast<size_t>(x) * n : nullptr;

  // Depth of each sample, quantised as the buffer stores it.
  uint32_t z[kMaxSamples];
  if (depthTest) SampleDepths(ctx, EvalPlane(t.z, fx, fy), s.depth.bits, n, z);

  // Without alpha test and stencil the depth test can go first and spare the shading.
  bool depthTested = false;
  if (depthTest && !s.alphaTest && !stencil) {
    coverage = DepthPasses(s.depth.func, z, storedDepth, coverage, n);
    depthTested = true;
    if (!coverage) return;
  }

  const Color c = ShadePixel(s, t, fx, fy);
  if (s.alphaTest && !Compare(s.alphaFunc, static_cast<uint32_t>(c.a), s.alphaRef)) return;

  if (stencil) {
    // Each sample's stencil update depends on its own path through the stencil and depth tests.
    const StencilState& st = s.stencil;
    uint32_t pass = 0;
    for (int i = 0; i < n; ++i) {
      if (!(coverage >> i & 1)) continue;
      uint8_t& stored = storedStencil[i];
      if (!Compare(st.func, st.ref & st.mask, stored & st.mask)) {
        stored = static_cast<uint8_t>(ApplyStencilOp(st, st.failOp, stored));
      } else if (depthTest && !Compare(s.depth.func, z[i], storedDepth[i])) {
        stored = static_cast<uint8_t>(ApplyStencilOp(st, st.depthFailOp, stored));
      } else {
        stored = static_cast<uint8_t>(ApplyStencilOp(st, st.passOp, stored));
        pass |= 1u << i;
      }
    }
    coverage = pass;
  } else if (depthTest && !depthTested) {
    coverage = DepthPasses(s.depth.func, z, storedDepth, coverage, n);
  }
  if (!coverage) return;
  if (depthTest && s.depth.write) WriteDepth(storedDepth, z, coverage, n);
  WriteColor(s, *target.color, x, y, coverage, Pack(c));
}

void GeneralRun(const TriangleContext& ctx, const RasterTarget& target, const PixelRun& run) {
  for (int i = 0; i < run.count; ++i) ProcessPixel(ctx, target, run.x[i], run.y[i], run.coverage[i]);
}

}  // namespace d3d8::raster
