// The pixel path of opaque draws whose texture stages only select or modulate: each pixel of a
// run goes through every step at once, with no state looked at per step beyond a predictable
// branch. Every value is computed with the operations, in the order, of ProcessPixel, so the
// image is the same bit for bit.
#include <algorithm>

#include "platform/d3d8/pipeline/output_merger.h"
#include "platform/d3d8/pipeline/pixel_pipeline.h"
#include "platform/d3d8/pipeline/texture_sampler.h"

namespace d3d8::pipeline {

namespace {

// Arguments this path reads: the first four registers, with no modifiers.
bool SimpleArgument(uint8_t arg) { return arg <= D3DTA_TFACTOR; }

bool SimpleOperation(uint8_t op) { return op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE; }

bool ReadsTexture(const StageState& st) {
  const bool colour = st.colorArg1 == D3DTA_TEXTURE || (st.colorOp != D3DTOP_SELECTARG1 && st.colorArg2 == D3DTA_TEXTURE);
  const bool alpha = st.alphaOp != D3DTOP_DISABLE &&
                     (st.alphaArg1 == D3DTA_TEXTURE || (st.alphaOp != D3DTOP_SELECTARG1 && st.alphaArg2 == D3DTA_TEXTURE));
  return colour || alpha;
}

// MODULATE with no scale: a 0..255 product never needs the clamp.
inline int32_t Combine(uint8_t op, int32_t x, int32_t y) {
  return op == D3DTOP_SELECTARG1 ? x : op == D3DTOP_SELECTARG2 ? y : Mul255(x, y);
}

// Registers of one pixel, indexed by D3DTA_DIFFUSE .. D3DTA_TFACTOR.
struct Registers {
  Color reg[4];
};

inline Color InterpolateColor(const Plane* planes, float fx, const float* rowValue, float w) {
  return Color{static_cast<int32_t>(ChannelToByte((rowValue[0] + planes[0].ddx * fx) * w)),
               static_cast<int32_t>(ChannelToByte((rowValue[1] + planes[1].ddx * fx) * w)),
               static_cast<int32_t>(ChannelToByte((rowValue[2] + planes[2].ddx * fx) * w)),
               static_cast<int32_t>(ChannelToByte((rowValue[3] + planes[3].ddx * fx) * w))};
}

// The stages of the draw, with what each needs per pixel resolved once per run.
struct StagePlan {
  const StageState* st;
  const TextureLevel* level;  // null: the stage reads no texture
  Color noTexture;            // the texture register when the stage has no texture bound
  const Plane* uv;
  bool samples;
};

template <uint8_t kDepthFunc, bool kDepthTest>
void Run(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys, const uint32_t* coverage,
         int count) {
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  const int ns = s.samples;
  const uint32_t all = (1u << ns) - 1;
  StagePlan plan[kMaxTextureStages];
  for (int k = 0; k < s.stageCount; ++k) {
    const StageState& st = s.stages[k];
    plan[k].st = &st;
    plan[k].samples = ReadsTexture(st);
    plan[k].level = plan[k].samples && st.texture ? &st.texture->levels[0] : nullptr;
    plan[k].noTexture = Color{0, 0, 0, 255};
    plan[k].uv = t.tex[st.texCoordSet];
  }
  const Color factor = Unpack(s.textureFactor);
  const Color flat = Unpack(t.flatDiffuse);
  ColorBuffer::Impl& cb = *target.color;
  const D3DFORMAT format = cb.format;

  int rowY = -1;
  float fy = 0, zRow = 0, qRow = 0;
  float diffuseRow[4] = {};
  float uvRow[kMaxTextureStages][2] = {};
  // Set before the loop so that a register a stage does not read is still a value.
  Registers r{};
  r.reg[D3DTA_TFACTOR] = factor;
  for (int i = 0; i < count; ++i) {
    uint32_t c = coverage[i] & s.sampleMask;
    if (!c) continue;
    const int x = xs[i], y = ys[i];
    if (y != rowY) {
      // What the planes hold at the start of the row: the same sum EvalPlane makes first.
      rowY = y;
      fy = static_cast<float>(y) - t.refY;
      zRow = EvalPlaneRow(t.z, fy);
      qRow = EvalPlaneRow(t.q, fy);
      if (!t.constantDiffuse) {
        for (int ch = 0; ch < 4; ++ch) diffuseRow[ch] = EvalPlaneRow(t.diffuse[ch], fy);
      }
      for (int k = 0; k < s.stageCount; ++k) {
        if (!plan[k].level) continue;
        uvRow[k][0] = EvalPlaneRow(plan[k].uv[0], fy);
        uvRow[k][1] = EvalPlaneRow(plan[k].uv[1], fy);
      }
    }
    const float fx = static_cast<float>(x) - t.refX;

    uint32_t z[kMaxSamples];
    uint32_t* storedDepth = nullptr;
    if constexpr (kDepthTest) {
      const float zc = zRow + t.z.ddx * fx;
      storedDepth = target.depth->DepthRow(y) + static_cast<size_t>(x) * ns;
      uint32_t pass = 0;
      for (int k = 0; k < ns; ++k) {
        z[k] = QuantiseDepth(zc + ctx.zOffset[k], s.depth.bits);
        if (Compare(kDepthFunc, z[k], storedDepth[k])) pass |= 1u << k;
      }
      c &= pass;
      if (!c) continue;
    }

    const float w = 1.0f / (qRow + t.q.ddx * fx);
    r.reg[D3DTA_DIFFUSE] = t.constantDiffuse ? flat : InterpolateColor(t.diffuse, fx, diffuseRow, w);
    r.reg[D3DTA_CURRENT] = r.reg[D3DTA_DIFFUSE];
    for (int k = 0; k < s.stageCount; ++k) {
      const StagePlan& p = plan[k];
      const StageState& st = *p.st;
      if (p.samples) {
        if (p.level) {
          const float u = (uvRow[k][0] + p.uv[0].ddx * fx) * w;
          const float v = (uvRow[k][1] + p.uv[1].ddx * fx) * w;
          r.reg[D3DTA_TEXTURE] = Unpack(SamplePoint(st, *p.level, u, v));
        } else {
          r.reg[D3DTA_TEXTURE] = p.noTexture;
        }
      }
      const Color& c1 = r.reg[st.colorArg1];
      const Color& c2 = r.reg[st.colorArg2];
      Color out = r.reg[D3DTA_CURRENT];
      out.r = Combine(st.colorOp, c1.r, c2.r);
      out.g = Combine(st.colorOp, c1.g, c2.g);
      out.b = Combine(st.colorOp, c1.b, c2.b);
      if (st.alphaOp != D3DTOP_DISABLE) out.a = Combine(st.alphaOp, r.reg[st.alphaArg1].a, r.reg[st.alphaArg2].a);
      r.reg[D3DTA_CURRENT] = out;
    }

    if constexpr (kDepthTest) {
      if (s.depth.write) {
        if (c == all) {
          std::copy_n(z, ns, storedDepth);
        } else {
          for (int k = 0; k < ns; ++k) {
            if (c >> k & 1) storedDepth[k] = z[k];
          }
        }
      }
    }
    const uint32_t src = Pack(r.reg[D3DTA_CURRENT]);
    if (ns == 1) {
      uint8_t* p = cb.Row(y) + static_cast<size_t>(x) * cb.bytesPerPixel;
      if (cb.bytesPerPixel == 2) {
        *reinterpret_cast<uint16_t*>(p) = ArgbTo565(src);
      } else {
        *reinterpret_cast<uint32_t*>(p) = QuantiseArgb(src, format);
      }
      continue;
    }
    uint32_t* samples = cb.SampleRow(y) + static_cast<size_t>(x) * ns;
    const uint32_t value = QuantiseArgb(src, format);
    if (c == all) {
      std::fill_n(samples, ns, value);
    } else {
      for (int k = 0; k < ns; ++k) {
        if (c >> k & 1) samples[k] = value;
      }
    }
  }
}

}  // namespace

bool TakesSimpleSpan(const DrawState& s) {
  if (s.stencil.enable || s.alphaTest || s.usesSpecular || s.blend.enable || s.writeMask != 0xFFFFFFFFu) return false;
  for (int k = 0; k < s.stageCount; ++k) {
    const StageState& st = s.stages[k];
    if (st.resultArg != D3DTA_CURRENT || !SimpleOperation(st.colorOp)) return false;
    if (!SimpleArgument(st.colorArg1) || !SimpleArgument(st.colorArg2)) return false;
    if (st.alphaOp != D3DTOP_DISABLE &&
        (!SimpleOperation(st.alphaOp) || !SimpleArgument(st.alphaArg1) || !SimpleArgument(st.alphaArg2))) {
      return false;
    }
    if (st.texture && ReadsTexture(st) && (st.needsLod || st.magFilter != D3DTEXF_POINT)) return false;
  }
  return true;
}

void ProcessSpanSimple(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys,
                       const uint32_t* coverage, int count) {
  const DrawState& s = *ctx.state;
  if (!(s.depth.test && target.depth)) {
    Run<D3DCMP_ALWAYS, false>(ctx, target, xs, ys, coverage, count);
    return;
  }
  switch (s.depth.func) {
    case D3DCMP_LESSEQUAL: Run<D3DCMP_LESSEQUAL, true>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_LESS: Run<D3DCMP_LESS, true>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_GREATER: Run<D3DCMP_GREATER, true>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_GREATEREQUAL: Run<D3DCMP_GREATEREQUAL, true>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_EQUAL: Run<D3DCMP_EQUAL, true>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_NOTEQUAL: Run<D3DCMP_NOTEQUAL, true>(ctx, target, xs, ys, coverage, count); break;
    case D3DCMP_NEVER: Run<D3DCMP_NEVER, true>(ctx, target, xs, ys, coverage, count); break;
    default: Run<D3DCMP_ALWAYS, true>(ctx, target, xs, ys, coverage, count); break;
  }
}

}  // namespace d3d8::pipeline
