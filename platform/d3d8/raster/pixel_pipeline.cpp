// The per-pixel path every rasteriser shares.
#include "platform/d3d8/raster/pixel_pipeline.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d8/raster/output_merger.h"
#include "platform/d3d8/raster/texture_sampler.h"
#include "platform/d3d8/raster/texture_stages.h"

namespace d3d8::raster {

namespace {

// The planes hold each channel multiplied by q, which is linear across the screen; multiplying by
// w = 1/q at the pixel gives the perspective-correct value.
Color InterpolateColor(const Plane* planes, float fx, float fy, float w) {
  return Color{static_cast<int32_t>(ChannelToByte(EvalPlane(planes[0], fx, fy) * w)),
               static_cast<int32_t>(ChannelToByte(EvalPlane(planes[1], fx, fy) * w)),
               static_cast<int32_t>(ChannelToByte(EvalPlane(planes[2], fx, fy) * w)),
               static_cast<int32_t>(ChannelToByte(EvalPlane(planes[3], fx, fy) * w))};
}

}  // namespace

// From the analytic derivatives of u = U/Q: du/dx = (dU/dx - u dQ/dx) / Q.
float LevelOfDetail(const Triangle& t, const StageState& st, float u, float v, float w) {
  const Plane* uv = t.tex[st.texCoordSet];
  // Scaling by the size of level 0 turns the derivatives into texels per pixel, so the stage must
  // have a texture bound.
  const float sw = static_cast<float>(st.texture->levels[0].width);
  const float sh = static_cast<float>(st.texture->levels[0].height);
  const float dudx = (uv[0].ddx - u * t.q.ddx) * w * sw, dvdx = (uv[1].ddx - v * t.q.ddx) * w * sh;
  const float dudy = (uv[0].ddy - u * t.q.ddy) * w * sw, dvdy = (uv[1].ddy - v * t.q.ddy) * w * sh;
  const float rho2 = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
  // Written as a negated comparison so that NaN leaves here along with zero, before the logarithm;
  // the result lies far on the magnified side.
  if (!(rho2 > 0.0f)) return -100.0f;
  // Half the logarithm of the square spares a square root: a step of 4 texels per pixel has rho2 =
  // 16 and gives 0.5 * 4 = level 2.
  return 0.5f * std::log2(rho2);
}

// Without per-sample coverage every sample sits at the pixel centre, so the samples of a pixel are
// covered together and share one depth. The centre pattern is built once and lives as long as the
// program, so the reference stays valid.
const SamplePattern& CoveragePattern(const DrawState& s) {
  static const SamplePattern kCentre = [] {
    SamplePattern p{kMaxSamples, {0}, {0}};
    return p;
  }();
  return s.perSampleCoverage ? SamplePatternFor(s.samples) : kCentre;
}

// The context keeps pointers to all three arguments, so they must outlive it.
TriangleContext MakeTriangleContext(const DrawState& state, const Triangle& tri, const SamplePattern& pattern) {
  TriangleContext ctx{&state, &tri, &pattern, {}};
  for (int i = 0; i < state.samples; ++i) {
    // Pattern offsets are in 1/256 pixel: with dx = 64, dy = 0 and a z slope of 0.01 per pixel,
    // the sample's depth differs from the centre's by 0.25 * 0.01 = 0.0025.
    ctx.zOffset[i] = tri.z.ddx * (static_cast<float>(pattern.dx[i]) / kSubPixelOne) +
                     tri.z.ddy * (static_cast<float>(pattern.dy[i]) / kSubPixelOne);
  }
  return ctx;
}

Color ShadePixel(const DrawState& s, const Triangle& t, float fx, float fy) {
  const float w = 1.0f / EvalPlane(t.q, fx, fy);
  StageRegisters r;
  Color& diffuse = r.reg[D3DTA_DIFFUSE];
  Color& specular = r.reg[D3DTA_SPECULAR];
  diffuse = t.constantDiffuse ? Unpack(t.flatDiffuse) : InterpolateColor(t.diffuse, fx, fy, w);
  specular = t.constantSpecular ? Unpack(t.flatSpecular) : InterpolateColor(t.specular, fx, fy, w);
  // CURRENT starts as the diffuse colour, so a first stage that reads it gets diffuse, and a draw
  // with no stages outputs diffuse.
  r.reg[D3DTA_CURRENT] = diffuse;
  r.reg[D3DTA_TFACTOR] = Unpack(s.textureFactor);
  r.reg[D3DTA_TEMP] = Color{0, 0, 0, 0};
  for (int i = 0; i < s.stageCount; ++i) {
    const StageState& st = s.stages[i];
    // A stage with no texture runs with an opaque black texel.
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
  // Specular is added after the last stage and saturates, 200 + 100 giving 255; alpha keeps the
  // stages' value, which the alpha test then reads.
  if (s.specularAdd) {
    c.r = std::min(c.r + specular.r, 255);
    c.g = std::min(c.g + specular.g, 255);
    c.b = std::min(c.b + specular.b, 255);
  }
  return c;
}

void ProcessPixel(const TriangleContext& ctx, const RasterTarget& target, int x, int y, uint32_t coverage) {
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  const int n = s.samples;
  // Samples masked off here take no further part: neither their stencil, depth nor colour changes.
  coverage &= s.sampleMask;
  if (!coverage) return;
  const float fx = static_cast<float>(x) - t.refX, fy = static_cast<float>(y) - t.refY;
  // Samples of a pixel lie side by side: in a target 640 wide with 4 samples, pixel (3, 2) starts
  // at (2 * 640 + 3) * 4 = 5132.
  const size_t index = (static_cast<size_t>(y) * target.color->width + x) * n;
  const size_t depthIndex = target.depth ? (static_cast<size_t>(y) * target.depth->width + x) * n : 0;

  // Depth of each covered sample, quantised as the buffer stores it.
  uint32_t z[kMaxSamples];
  const bool depthTest = s.depth.test && target.depth;
  const bool stencil = s.stencil.enable && target.depth;
  if (depthTest) {
    const float zc = EvalPlane(t.z, fx, fy);
    for (int i = 0; i < n; ++i) z[i] = QuantiseDepth(zc + ctx.zOffset[i], s.depth.bits);
  }
  // Call this only when depthTest holds; otherwise z is not filled in and there may be no depth
  // buffer.
  auto depthPasses = [&](int i) { return Compare(s.depth.func, z[i], target.depth->depth[depthIndex + i]); };

  // Without alpha test and stencil the depth test can go first and spare the shading.
  bool depthTested = false;
  // With stencil on, the depth result picks the stencil operation, so the test has to wait for
  // that loop. Nothing is stored here; the depth write comes after all tests.
  if (depthTest && !s.alphaTest && !stencil) {
    uint32_t pass = 0;
    for (int i = 0; i < n; ++i) {
      if ((coverage >> i & 1) && depthPasses(i)) pass |= 1u << i;
    }
    coverage = pass;
    depthTested = true;
    if (!coverage) return;
  }

  const Color c = ShadePixel(s, t, fx, fy);
  // A pixel that fails the alpha test leaves before the stencil loop, so its stencil values stay
  // as they were too.
  if (s.alphaTest && !Compare(s.alphaFunc, static_cast<uint32_t>(c.a), s.alphaRef)) return;

  // Samples that fail still update their stencil value, so the loop visits every covered sample
  // and gathers in pass only those that go on to the depth and colour writes.
  if (stencil) {
    const StencilState& st = s.stencil;
    uint32_t pass = 0;
    for (int i = 0; i < n; ++i) {
      if (!(coverage >> i & 1)) continue;
      uint8_t& stored = target.depth->stencil[depthIndex + i];
      if (!Compare(st.func, st.ref & st.mask, stored & st.mask)) {
        stored = static_cast<uint8_t>(ApplyStencilOp(st, st.failOp, stored));
      } else if (depthTest && !depthPasses(i)) {
        stored = static_cast<uint8_t>(ApplyStencilOp(st, st.depthFailOp, stored));
      } else {
        // Reached also when there is no depth test, which counts as a depth pass.
        stored = static_cast<uint8_t>(ApplyStencilOp(st, st.passOp, stored));
        pass |= 1u << i;
      }
    }
    coverage = pass;
    depthTested = true;
  } else if (depthTest && !depthTested) {
    // Only draws with alpha test and no stencil get here, their depth test having been held back
    // until the alpha was known.
    uint32_t pass = 0;
    for (int i = 0; i < n; ++i) {
      if ((coverage >> i & 1) && depthPasses(i)) pass |= 1u << i;
    }
    coverage = pass;
  }
  if (!coverage) return;
  // Depth is written only when the depth test is on, and only for samples that passed everything
  // before.
  if (depthTest && s.depth.write) {
    for (int i = 0; i < n; ++i) {
      if (coverage >> i & 1) target.depth->depth[depthIndex + i] = z[i];
    }
  }

  // Colour writes, per sample when blending reads each sample's own colour.
  const uint32_t src = Pack(c);
  const uint32_t keep = ~s.writeMask;
  ColorBuffer::Impl& cb = *target.color;
  // With one sample, non-zero coverage means the pixel itself is covered, so it is written without
  // looking at the bits again.
  if (n == 1) {
    uint8_t* p = cb.Row(y) + static_cast<size_t>(x) * cb.bytesPerPixel;
    if (cb.bytesPerPixel == 2) {
      uint16_t* q = reinterpret_cast<uint16_t*>(p);
      // The stored pixel is widened to 8-bit channels so that blending and the write mask work on
      // the same layout for both pixel sizes.
      const uint32_t dst = R565ToArgb(*q);
      uint32_t out = s.blend.enable ? BlendColor(s.blend, c, dst) : src;
      out = (out & s.writeMask) | (dst & keep);
      *q = ArgbTo565(out);
    } else {
      uint32_t* q = reinterpret_cast<uint32_t*>(p);
      const uint32_t dst = QuantiseArgb(*q, cb.format);
      uint32_t out = s.blend.enable ? BlendColor(s.blend, c, dst) : src;
      out = (out & s.writeMask) | (dst & keep);
      *q = QuantiseArgb(out, cb.format);
    }
    return;
  }
  uint32_t* samples = cb.sampled.data() + index;
  for (int i = 0; i < n; ++i) {
    if (!(coverage >> i & 1)) continue;
    // Each sample blends with its own stored colour, since samples along an edge may hold colours
    // of different triangles; the shaded colour is the same for all of them.
    const uint32_t dst = samples[i];
    uint32_t out = s.blend.enable ? BlendColor(s.blend, c, dst) : src;
    out = (out & s.writeMask) | (dst & keep);
    samples[i] = QuantiseArgb(out, cb.format);
  }
}

}  // namespace d3d8::raster
