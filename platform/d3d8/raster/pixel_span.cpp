// The pixel pipeline over a run of pixels: each step loops over the whole run, so that state is
// looked at once per run and the loops stay simple enough for the compiler to vectorise. Every
// value is computed with the same operations, in the same order, as ProcessPixel.
#include <algorithm>
#include <cstring>

#include "platform/d3d8/raster/output_merger.h"
#include "platform/d3d8/raster/pixel_pipeline.h"
#include "platform/d3d8/raster/texture_sampler.h"
#include "platform/d3d8/raster/texture_stages.h"

namespace d3d8::raster {

namespace {

// One register of the texture stages for every pixel of the run: r, g, b, a planes.
struct SpanColor {
  // 32-bit channels leave room for sums above 255, such as the specular add, before they are
  // clamped.
  int32_t c[4][kMaxSpan];
};

// Parallel arrays in which only the first n entries mean anything; nothing else is initialised.
// ProcessSpan fills them in steps: position and coverage, then z, then w, then the registers, with
// Keep closing the gaps after each test.
struct Span {
  int n = 0;
  int x[kMaxSpan], y[kMaxSpan];
  float fx[kMaxSpan], fy[kMaxSpan];
  uint32_t coverage[kMaxSpan];
  uint32_t z[kMaxSpan][kMaxSamples];
  float w[kMaxSpan];
  SpanColor reg[6];  // D3DTA_DIFFUSE .. D3DTA_TEMP

  // Keeps only the pixels whose new coverage is not zero.
  template <bool kWithShading>
  void Keep(const uint32_t* newCoverage, int samples) {
    // Compacts in place: m never passes i, so no entry is overwritten before it has been read.
    // With new coverage {1, 0, 3}, pixel 2 moves to slot 1 and n becomes 2.
    int m = 0;
    for (int i = 0; i < n; ++i) {
      if (!newCoverage[i]) continue;
      if (m != i) {
        x[m] = x[i];
        y[m] = y[i];
        fx[m] = fx[i];
        fy[m] = fy[i];
        for (int k = 0; k < samples; ++k) z[m][k] = z[i][k];
        // Before shading, w and the registers are not set yet, so there is nothing to move.
        // Afterwards the other registers are left behind, so any step that still needs specular or
        // a texture colour must run before Keep<true>.
        if constexpr (kWithShading) {
          w[m] = w[i];
          // Only the shaded colour is read after the tests.
          for (int ch = 0; ch < 4; ++ch) reg[D3DTA_CURRENT].c[ch][m] = reg[D3DTA_CURRENT].c[ch][i];
        }
      }
      // Outside the move above, because a pixel that stays in its slot may still have lost some of
      // its samples.
      coverage[m] = newCoverage[i];
      ++m;
    }
    n = m;
  }
};

void FillColor(SpanColor* s, const Color& c, int n) {
  for (int i = 0; i < n; ++i) {
    s->c[0][i] = c.r;
    s->c[1][i] = c.g;
    s->c[2][i] = c.b;
    s->c[3][i] = c.a;
  }
}

// Splits 0xAARRGGBB: 0x80FF4020 gives r 255, g 64, b 32 and a 128.
void UnpackInto(SpanColor* s, int i, uint32_t argb) {
  s->c[0][i] = static_cast<int32_t>((argb >> 16) & 0xFF);
  s->c[1][i] = static_cast<int32_t>((argb >> 8) & 0xFF);
  s->c[2][i] = static_cast<int32_t>(argb & 0xFF);
  s->c[3][i] = static_cast<int32_t>(argb >> 24);
}

void CopyColor(SpanColor* to, const SpanColor& from, int n) {
  for (int ch = 0; ch < 4; ++ch) std::copy_n(from.c[ch], n, to->c[ch]);
}

void InterpolateColors(const Plane* planes, const Span& span, SpanColor* out) {
  for (int ch = 0; ch < 4; ++ch) {
    const Plane p = planes[ch];
    for (int i = 0; i < span.n; ++i) {
      // The planes hold the channel multiplied by q, which is linear across the screen;
      // multiplying by w, the reciprocal of q, gives the perspective-correct value. span.w must be
      // filled first.
      out->c[ch][i] = static_cast<int32_t>(ChannelToByte(EvalPlane(p, span.fx[i], span.fy[i]) * span.w[i]));
    }
  }
}

// The argument a stage reads: the register itself, or a modified copy in `scratch`.
const SpanColor& SpanArgument(const Span& span, uint8_t arg, SpanColor* scratch) {
  const int select = arg & D3DTA_SELECTMASK;
  // A selector of 6 or more has no register here and reads CURRENT instead.
  const SpanColor& r = span.reg[select < 6 ? select : D3DTA_CURRENT];
  // Without modifiers the caller gets the live register, which may be the very one the stage is
  // writing; RunStageSpan's inPlace test accounts for that.
  if (!(arg & (D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT))) return r;
  for (int i = 0; i < span.n; ++i) {
    const Color c = ApplyModifiers(Color{r.c[0][i], r.c[1][i], r.c[2][i], r.c[3][i]}, arg);
    scratch->c[0][i] = c.r;
    scratch->c[1][i] = c.g;
    scratch->c[2][i] = c.b;
    scratch->c[3][i] = c.a;
  }
  return *scratch;
}

template <Formula F>
void EvaluateLoop(int shift, const int32_t* x, const int32_t* y, const int32_t* z, const int32_t* a1Alpha,
                  const int32_t* f, const int32_t* dot, bool isAlpha, int32_t* out, int n) {
  // F is a constant here, so the formula is settled at compile time and the loop body can be
  // reduced to it. `out` may be the same array as an input, since index i is read before it is
  // written and no other index is touched.
  for (int i = 0; i < n; ++i) out[i] = EvaluateChannel(F, shift, x[i], y[i], z[i], a1Alpha[i], f[i], dot[i], isAlpha);
}

// Chooses the formula once per channel and run rather than once per pixel. x, y and z are
// arguments 1, 2 and 0 of the stage, in that order.
void EvaluateSpan(const Operation& op, const int32_t* x, const int32_t* y, const int32_t* z, const int32_t* a1Alpha,
                  const int32_t* f, const int32_t* dot, bool isAlpha, int32_t* out, int n) {
  switch (op.formula) {
// There is no default case: a Formula without a line in this list would leave `out` unwritten.
#define CELSHADE_FORMULA(name) \
  case Formula::name: EvaluateLoop<Formula::name>(op.shift, x, y, z, a1Alpha, f, dot, isAlpha, out, n); break;
    CELSHADE_FORMULA(Arg1)
    CELSHADE_FORMULA(Arg2)
    CELSHADE_FORMULA(Multiply)
    CELSHADE_FORMULA(Add)
    CELSHADE_FORMULA(AddSigned)
    CELSHADE_FORMULA(Subtract)
    CELSHADE_FORMULA(AddSmooth)
    CELSHADE_FORMULA(Blend)
    CELSHADE_FORMULA(BlendPremul)
    CELSHADE_FORMULA(ModAlphaAdd)
    CELSHADE_FORMULA(ModColorAdd)
    CELSHADE_FORMULA(ModInvAlphaAdd)
    CELSHADE_FORMULA(ModInvColorAdd)
    CELSHADE_FORMULA(Dot3)
    CELSHADE_FORMULA(MultiplyAdd)
    CELSHADE_FORMULA(Lerp)
#undef CELSHADE_FORMULA
  }
}

// Point sampling of 32-bit texels with the two common addressing modes fixed: what SamplePoint
// does for them.
template <uint8_t kAddressU, uint8_t kAddressV>
void SamplePointWords(const TextureLevel& level, uint32_t alpha, const float* u, const float* v, int n, SpanColor* out) {
  const float width = static_cast<float>(level.width), height = static_cast<float>(level.height);
  for (int i = 0; i < n; ++i) {
    // The address mode is a template constant, so no mode is looked up per texel. With a width of
    // 8 and u = 1.25 the index is 10, which WRAP turns into 2 and CLAMP into 7.
    const int x = AddressTexel(FloorToInt(u[i] * width), level.width, kAddressU);
    const int y = AddressTexel(FloorToInt(v[i] * height), level.height, kAddressV);
    // pitch counts bytes, so the row is found on the byte pointer before the cast to 32-bit
    // texels.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(level.bits + static_cast<ptrdiff_t>(y) * level.pitch);
    UnpackInto(out, i, row[x] | alpha);
  }
}

// The texture colour of a stage for every pixel of the run.
void SampleSpan(const Triangle& t, const StageState& st, Span* span) {
  SpanColor& out = span->reg[D3DTA_TEXTURE];
  // An unbound texture reads as opaque black, the (0, 0, 0, 1) of TextureRead::None.
  if (!st.texture) {
    FillColor(&out, Color{0, 0, 0, 255}, span->n);
    return;
  }
  const Plane* uv = t.tex[st.texCoordSet];
  const Plane pu = uv[0], pv = uv[1];
  float u[kMaxSpan], v[kMaxSpan];
  for (int i = 0; i < span->n; ++i) {
    u[i] = EvalPlane(pu, span->fx[i], span->fy[i]) * span->w[i];
    v[i] = EvalPlane(pv, span->fx[i], span->fy[i]) * span->w[i];
  }
  // With no level to choose and a point filter, only level 0 can be read, so the level-of-detail
  // work is skipped.
  if (!st.needsLod && st.magFilter == D3DTEXF_POINT) {
    const TextureLevel& level = st.texture->levels[0];
    const bool wordTexels = st.texture->format != D3DFMT_R5G6B5;
    const bool clampU = st.addressU == D3DTADDRESS_CLAMP, clampV = st.addressV == D3DTADDRESS_CLAMP;
    const bool wrapU = st.addressU == D3DTADDRESS_WRAP, wrapV = st.addressV == D3DTADDRESS_WRAP;
    if (wordTexels && (clampU || wrapU) && (clampV || wrapV)) {
      // X8R8G8B8 has no alpha of its own, so its top byte is forced to 255; other word formats
      // keep theirs.
      const uint32_t alpha = st.texture->format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0;
      // The guard above admits only CLAMP and WRAP, so "not clampU" means WRAP on u from here on,
      // and the last branch is WRAP on u with CLAMP on v.
      if (clampU && wrapV) {
        SamplePointWords<D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP>(level, alpha, u, v, span->n, &out);
      } else if (clampU) {
        SamplePointWords<D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP>(level, alpha, u, v, span->n, &out);
      } else if (wrapV) {
        SamplePointWords<D3DTADDRESS_WRAP, D3DTADDRESS_WRAP>(level, alpha, u, v, span->n, &out);
      } else {
        SamplePointWords<D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP>(level, alpha, u, v, span->n, &out);
      }
      return;
    }
    // R5G6B5 textures and the remaining address modes take the general sampler, one pixel at a
    // time.
    for (int i = 0; i < span->n; ++i) UnpackInto(&out, i, SamplePoint(st, level, u[i], v[i]));
    return;
  }
  for (int i = 0; i < span->n; ++i) {
    const float lod = st.needsLod ? LevelOfDetail(t, st, u[i], v[i], span->w[i]) : 0.0f;
    UnpackInto(&out, i, SampleTexture(st, u[i], v[i], lod));
  }
}

// Runs one stage over the run: the colour operation on r, g and b, then the alpha operation on a,
// with the result going to the register resultArg names. SampleSpan must have filled the TEXTURE
// register for this stage beforehand.
void RunStageSpan(const StageState& st, Span* span) {
  const int n = span->n;
  static const int32_t kZeros[kMaxSpan] = {};
  SpanColor scratch[3];
  // Each result depends only on the same pixel's inputs, and the colour operation reads no
  // colour channel of another, so results can go straight into CURRENT; only a DOTPRODUCT3
  // alpha operation reads colour channels the colour operation has already replaced.
  const bool inPlace = st.resultArg == D3DTA_CURRENT &&
                       !(st.alphaOp != D3DTOP_DISABLE && OperationFor(st.alphaOp).formula == Formula::Dot3);
  SpanColor separate;
  SpanColor& result = inPlace ? span->reg[D3DTA_CURRENT] : separate;
  // Starting from CURRENT gives `separate` a valid alpha when the alpha operation is disabled;
  // otherwise the final copy would carry unset values into the result register.
  if (!inPlace) CopyColor(&result, span->reg[D3DTA_CURRENT], n);
  auto run = [&](uint8_t opCode, uint8_t arg0, uint8_t arg1, uint8_t arg2, bool alpha) {
    const Operation& op = OperationFor(opCode);
    const SpanColor& a0 = SpanArgument(*span, arg0, &scratch[0]);
    const SpanColor& a1 = SpanArgument(*span, arg1, &scratch[1]);
    const SpanColor& a2 = SpanArgument(*span, arg2, &scratch[2]);
    // The blend factor is the alpha of the register the operation names. The colour pass does not
    // write alpha, so it is still the stage's input value there.
    const int32_t* f = span->reg[op.blendFrom].c[3];
    int32_t dot[kMaxSpan];
    const int32_t* dots = kZeros;
    // The dot product is worked out for the whole run before any channel is written. In place,
    // with CURRENT as an argument, writing red first would otherwise change the value that green
    // and blue are computed from.
    if (op.formula == Formula::Dot3) {
      for (int i = 0; i < n; ++i) dot[i] = Dot3(a1.c[0][i], a1.c[1][i], a1.c[2][i], a2.c[0][i], a2.c[1][i], a2.c[2][i]);
      dots = dot;
    }
    const int first = alpha ? 3 : 0, last = alpha ? 4 : 3;
    // Argument 0 goes last because EvaluateSpan takes it as z, the third operand.
    for (int ch = first; ch < last; ++ch) {
      EvaluateSpan(op, a1.c[ch], a2.c[ch], a0.c[ch], a1.c[3], f, dots, alpha, result.c[ch], n);
    }
  };
  run(st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2, false);
  // With the alpha operation disabled, the result keeps the alpha CURRENT had on entry.
  if (st.alphaOp != D3DTOP_DISABLE) run(st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2, true);
  if (!inPlace) CopyColor(&span->reg[st.resultArg], result, n);
}

// Builds a mask per pixel of the samples that pass, without changing the span or the depth buffer;
// the caller hands the mask to Keep.
template <uint8_t kFunc>
void DepthPassesWith(int samples, const RasterTarget& target, const Span& span, uint32_t* pass) {
  for (int i = 0; i < span.n; ++i) {
    // A pixel's samples lie side by side: with 4 samples, pixel x = 10 owns entries 40 to 43 of
    // its row.
    const uint32_t* stored = target.depth->DepthRow(span.y[i]) + static_cast<size_t>(span.x[i]) * samples;
    uint32_t p = 0;
    for (int k = 0; k < samples; ++k) {
      if (Compare(kFunc, span.z[i][k], stored[k])) p |= 1u << k;
    }
    // Samples outside the triangle cannot pass: a result of 1011 with coverage 0110 leaves 0010.
    pass[i] = p & span.coverage[i];
  }
}

// The texture stages one pass over the run at a time, for any operations.
void ShadeInPasses(const DrawState& s, const Triangle& t, Span* span) {
  SpanColor& diffuse = span->reg[D3DTA_DIFFUSE];
  if (t.constantDiffuse) {
    FillColor(&diffuse, Unpack(t.flatDiffuse), span->n);
  } else {
    InterpolateColors(t.diffuse, *span, &diffuse);
  }
  // CURRENT starts as the diffuse colour, so a draw with no stages writes diffuse unchanged.
  CopyColor(&span->reg[D3DTA_CURRENT], diffuse, span->n);
  // Registers no stage reads stay unset.
  if (s.registersRead & (1u << D3DTA_TFACTOR)) FillColor(&span->reg[D3DTA_TFACTOR], Unpack(s.textureFactor), span->n);
  if (s.registersRead & (1u << D3DTA_TEMP)) FillColor(&span->reg[D3DTA_TEMP], Color{0, 0, 0, 0}, span->n);
  // Stages run in order, because each may read the CURRENT or TEMP its predecessors left, and
  // sampling for the next stage overwrites the TEXTURE register.
  for (int k = 0; k < s.stageCount; ++k) {
    SampleSpan(t, s.stages[k], span);
    RunStageSpan(s.stages[k], span);
  }
}

// Looks at the compare once per run. Values outside the enumeration land in the default and pass,
// as in ValidCompare.
void DepthPasses(const DrawState& s, const RasterTarget& target, const Span& span, uint32_t* pass) {
  switch (s.depth.func) {
    case D3DCMP_LESS: DepthPassesWith<D3DCMP_LESS>(s.samples, target, span, pass); break;
    case D3DCMP_LESSEQUAL: DepthPassesWith<D3DCMP_LESSEQUAL>(s.samples, target, span, pass); break;
    case D3DCMP_GREATER: DepthPassesWith<D3DCMP_GREATER>(s.samples, target, span, pass); break;
    case D3DCMP_GREATEREQUAL: DepthPassesWith<D3DCMP_GREATEREQUAL>(s.samples, target, span, pass); break;
    case D3DCMP_EQUAL: DepthPassesWith<D3DCMP_EQUAL>(s.samples, target, span, pass); break;
    case D3DCMP_NOTEQUAL: DepthPassesWith<D3DCMP_NOTEQUAL>(s.samples, target, span, pass); break;
    case D3DCMP_NEVER: DepthPassesWith<D3DCMP_NEVER>(s.samples, target, span, pass); break;
    default: DepthPassesWith<D3DCMP_ALWAYS>(s.samples, target, span, pass); break;
  }
}

void WriteColors(const DrawState& s, const RasterTarget& target, const Span& span) {
  ColorBuffer::Impl& cb = *target.color;
  const SpanColor& c = span.reg[D3DTA_CURRENT];
  const uint32_t keep = ~s.writeMask;
  const int ns = s.samples;
  // A plain write replaces every channel, so the old colour need not be read.
  const bool plain = !s.blend.enable && s.writeMask == 0xFFFFFFFFu;
  const uint32_t all = (1u << ns) - 1;
  for (int i = 0; i < span.n; ++i) {
    const Color color{c.c[0][i], c.c[1][i], c.c[2][i], c.c[3][i]};
    const uint32_t src = Pack(color);
    // With one sample, coverage is not looked at again: the sample mask and Keep have already
    // dropped the pixels whose coverage is zero.
    if (ns == 1) {
      uint8_t* p = cb.Row(span.y[i]) + static_cast<size_t>(span.x[i]) * cb.bytesPerPixel;
      if (cb.bytesPerPixel == 2) {
        uint16_t* q = reinterpret_cast<uint16_t*>(p);
        // The stored pixel is widened to 8-bit channels so that blending and the write mask work
        // on the same ARGB layout as for 32-bit targets.
        const uint32_t dst = R565ToArgb(*q);
        uint32_t out = s.blend.enable ? BlendColor(s.blend, color, dst) : src;
        out = (out & s.writeMask) | (dst & keep);
        *q = ArgbTo565(out);
      } else if (plain) {
        *reinterpret_cast<uint32_t*>(p) = QuantiseArgb(src, cb.format);
      } else {
        uint32_t* q = reinterpret_cast<uint32_t*>(p);
        const uint32_t dst = QuantiseArgb(*q, cb.format);
        uint32_t out = s.blend.enable ? BlendColor(s.blend, color, dst) : src;
        // Channels outside writeMask keep the target's bits: with mask 0x00FFFFFF, out 0x80112233
        // over dst 0xFF445566 gives 0xFF112233.
        out = (out & s.writeMask) | (dst & keep);
        *q = QuantiseArgb(out, cb.format);
      }
      continue;
    }
    uint32_t* samples = cb.SampleRow(span.y[i]) + static_cast<size_t>(span.x[i]) * ns;
    const uint32_t coverage = span.coverage[i];
    if (plain) {
      // The colour is shaded once per pixel, so without blending or a mask one quantised value
      // serves all covered samples.
      const uint32_t value = QuantiseArgb(src, cb.format);
      if (coverage == all) {
        std::fill_n(samples, ns, value);
      } else {
        for (int k = 0; k < ns; ++k) {
          if (coverage >> k & 1) samples[k] = value;
        }
      }
      continue;
    }
    // Blending and masking depend on what each sample holds, so covered samples of one pixel can
    // end up with different colours.
    for (int k = 0; k < ns; ++k) {
      if (!(coverage >> k & 1)) continue;
      const uint32_t dst = samples[k];
      uint32_t out = s.blend.enable ? BlendColor(s.blend, color, dst) : src;
      out = (out & s.writeMask) | (dst & keep);
      samples[k] = QuantiseArgb(out, cb.format);
    }
  }
}

}  // namespace

// count must not exceed kMaxSpan, the size of the arrays in Span. A pixel should appear only once
// in a run: depth is compared for the whole run before any is written, so a second entry would be
// tested against the old value.
void ProcessSpan(const TriangleContext& ctx, const RasterTarget& target, const int* xs, const int* ys,
                 const uint32_t* coverage, int count) {
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  if (s.simpleSpan) {
    ProcessSpanSimple(ctx, target, xs, ys, coverage, count);
    return;
  }
  if (s.stencil.enable && target.depth) {
    // Stencil updates depend on each sample's path through the tests: pixel by pixel.
    for (int i = 0; i < count; ++i) ProcessPixel(ctx, target, xs[i], ys[i], coverage[i]);
    return;
  }
  const int ns = s.samples;
  Span span;
  // Pixels left without a sample by the sample mask are dropped here, so every later step can rely
  // on non-zero coverage.
  for (int i = 0; i < count; ++i) {
    const uint32_t c = coverage[i] & s.sampleMask;
    if (!c) continue;
    span.x[span.n] = xs[i];
    span.y[span.n] = ys[i];
    span.coverage[span.n] = c;
    ++span.n;
  }
  if (!span.n) return;
  for (int i = 0; i < span.n; ++i) {
    // The triangle's planes are relative to its anchor (refX, refY), so positions are converted
    // before any plane is evaluated.
    span.fx[i] = static_cast<float>(span.x[i]) - t.refX;
    span.fy[i] = static_cast<float>(span.y[i]) - t.refY;
  }

  // Without a depth buffer the test is off, and the depth write further down is off with it.
  const bool depthTest = s.depth.test && target.depth;
  uint32_t pass[kMaxSpan];
  bool depthTested = false;
  if (depthTest) {
    for (int i = 0; i < span.n; ++i) {
      const float zc = EvalPlane(t.z, span.fx[i], span.fy[i]);
      // Depth is evaluated once at the centre and shifted to each sample, then quantised to the
      // buffer's depth bits before it is compared or stored.
      for (int k = 0; k < ns; ++k) span.z[i][k] = QuantiseDepth(zc + ctx.zOffset[k], s.depth.bits);
    }
    // Without an alpha test, the depth compare comes first and pixels that fail it are never
    // shaded. With one, the compare waits until the alpha test has removed its pixels.
    if (!s.alphaTest) {
      DepthPasses(s, target, span, pass);
      span.Keep<false>(pass, ns);
      depthTested = true;
      if (!span.n) return;
    }
  }

  // Interpolation at the pixel centres, then the texture stages.
  for (int i = 0; i < span.n; ++i) span.w[i] = 1.0f / EvalPlane(t.q, span.fx[i], span.fy[i]);
  SpanColor& specular = span.reg[D3DTA_SPECULAR];
  if (!s.usesSpecular) {
    // Never read.
  } else if (t.constantSpecular) {
    FillColor(&specular, Unpack(t.flatSpecular), span.n);
  } else {
    InterpolateColors(t.specular, span, &specular);
  }
  ShadeInPasses(s, t, &span);
  SpanColor& c = span.reg[D3DTA_CURRENT];
  // Added after the stages and before the alpha test, to r, g and b only, and clamped: 200 + 100
  // gives 255. Alpha is unchanged.
  if (s.specularAdd) {
    for (int ch = 0; ch < 3; ++ch) {
      for (int i = 0; i < span.n; ++i) c.c[ch][i] = std::min(c.c[ch][i] + specular.c[ch][i], 255);
    }
  }
  if (s.alphaTest) {
    for (int i = 0; i < span.n; ++i) {
      // The alpha test decides for the whole pixel: it keeps the full coverage or clears it.
      pass[i] = Compare(s.alphaFunc, static_cast<uint32_t>(c.c[3][i]), s.alphaRef) ? span.coverage[i] : 0;
    }
    span.Keep<true>(pass, ns);
  }
  if (depthTest && !depthTested) {
    DepthPasses(s, target, span, pass);
    span.Keep<true>(pass, ns);
  }
  // Catches runs emptied by the alpha test or the late depth compare; both steps do nothing on an
  // empty span.
  if (!span.n) return;
  if (depthTest && s.depth.write) {
    const uint32_t all = (1u << ns) - 1;
    for (int i = 0; i < span.n; ++i) {
      uint32_t* stored = target.depth->DepthRow(span.y[i]) + static_cast<size_t>(span.x[i]) * ns;
      // Full coverage copies all depths at once; otherwise samples that are uncovered or failed a
      // test must keep their stored depth.
      if (span.coverage[i] == all) {
        std::copy_n(span.z[i], ns, stored);
        continue;
      }
      for (int k = 0; k < ns; ++k) {
        if (span.coverage[i] >> k & 1) stored[k] = span.z[i][k];
      }
    }
  }
  WriteColors(s, target, span);
}

}  // namespace d3d8::raster
