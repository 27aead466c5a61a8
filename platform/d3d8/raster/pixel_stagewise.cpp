// The stagewise pixel routine, for every draw without stencil: each step loops over the whole
// run, so that state is looked at once per run and the loops stay simple enough for the compiler
// to vectorise. Every value is computed with the same operations, in the same order, as the
// general routine's ProcessPixel.
#include <algorithm>

#include "platform/d3d8/raster/output_merger.h"
#include "platform/d3d8/raster/pixel_routine.h"
#include "platform/d3d8/raster/setup.h"
#include "platform/d3d8/raster/texture_sampler.h"
#include "platform/d3d8/raster/texture_stages.h"

namespace d3d8::raster {

namespace {

// One register of the texture stages for every pixel of the batch: r, g, b, a planes.
struct BatchColor {
  // Channels are 32-bit integers, so a sum such as 200 + 100 fits before it is clamped to 255.
  // Index 3 is alpha.
  int32_t c[4][kMaxRunPixels];
};

// The pixels of a run still in play, one array per value.
struct Batch {
  // Only n has a starting value. In the other arrays, slots 0 to n - 1 mean something once the
  // step that fills them has run: z needs a depth test, and w is filled after any early depth
  // test.
  int n = 0;
  int x[kMaxRunPixels], y[kMaxRunPixels];
  float fx[kMaxRunPixels], fy[kMaxRunPixels];
  uint32_t coverage[kMaxRunPixels];
  uint32_t z[kMaxRunPixels][kMaxSamples];
  float w[kMaxRunPixels];
  BatchColor reg[6];  // D3DTA_DIFFUSE .. D3DTA_TEMP

  // Keeps only the pixels whose new coverage is not zero.
  template <bool kWithShading>
  void Keep(const uint32_t* newCoverage, int samples) {
    // Packs the survivors to the front in their old order. The write index m never passes the read
    // index i, so no pixel is overwritten before it is read. With new coverage {1, 0, 4}, pixel 2
    // moves to slot 1 and n becomes 2.
    int m = 0;
    for (int i = 0; i < n; ++i) {
      if (!newCoverage[i]) continue;
      if (m != i) {
        x[m] = x[i];
        y[m] = y[i];
        fx[m] = fx[i];
        fy[m] = fy[i];
        for (int k = 0; k < samples; ++k) z[m][k] = z[i][k];
        // Before shading, w and the registers are not filled yet, so there is nothing of theirs to
        // move. After shading, CURRENT is the only register moved, so the others no longer line up
        // with the pixels.
        if constexpr (kWithShading) {
          w[m] = w[i];
          // Only the shaded colour is read after the tests.
          for (int ch = 0; ch < 4; ++ch) reg[D3DTA_CURRENT].c[ch][m] = reg[D3DTA_CURRENT].c[ch][i];
        }
      }
      // Stored even when the pixel stays in its slot, because a test may have cleared some of its
      // sample bits.
      coverage[m] = newCoverage[i];
      ++m;
    }
    n = m;
  }
};

void FillColor(BatchColor* s, const Color& c, int n) {
  for (int i = 0; i < n; ++i) {
    s->c[0][i] = c.r;
    s->c[1][i] = c.g;
    s->c[2][i] = c.b;
    s->c[3][i] = c.a;
  }
}

void UnpackInto(BatchColor* s, int i, uint32_t argb) {
  // For 0xFF804020 this stores r = 128, g = 64, b = 32 and a = 255. The alpha shift needs no mask
  // because argb is unsigned.
  s->c[0][i] = static_cast<int32_t>((argb >> 16) & 0xFF);
  s->c[1][i] = static_cast<int32_t>((argb >> 8) & 0xFF);
  s->c[2][i] = static_cast<int32_t>(argb & 0xFF);
  s->c[3][i] = static_cast<int32_t>(argb >> 24);
}

void CopyColor(BatchColor* to, const BatchColor& from, int n) {
  for (int ch = 0; ch < 4; ++ch) std::copy_n(from.c[ch], n, to->c[ch]);
}

void InterpolateColors(const Plane* planes, const Batch& batch, BatchColor* out) {
  for (int ch = 0; ch < 4; ++ch) {
    const Plane p = planes[ch];
    for (int i = 0; i < batch.n; ++i) {
      // The planes hold each channel multiplied by q. Multiplying by w, which is 1 / q at this
      // pixel, undoes that and gives the perspective-correct value.
      out->c[ch][i] = static_cast<int32_t>(ChannelToByte(EvalPlane(p, batch.fx[i], batch.fy[i]) * batch.w[i]));
    }
  }
}

// The argument a stage reads: the register itself, or a modified copy in `scratch`.
const BatchColor& BatchArgument(const Batch& batch, uint8_t arg, BatchColor* scratch) {
  // A register number of 6 or more falls back to CURRENT, which keeps the index inside reg.
  const int select = arg & D3DTA_SELECTMASK;
  const BatchColor& r = batch.reg[select < 6 ? select : D3DTA_CURRENT];
  // The unmodified case copies nothing: the caller gets a reference to the live register, so a
  // later write to that register shows through it.
  if (!(arg & (D3DTA_ALPHAREPLICATE | D3DTA_COMPLEMENT))) return r;
  for (int i = 0; i < batch.n; ++i) {
    const Color c = ApplyModifiers(Color{r.c[0][i], r.c[1][i], r.c[2][i], r.c[3][i]}, arg);
    scratch->c[0][i] = c.r;
    scratch->c[1][i] = c.g;
    scratch->c[2][i] = c.b;
    scratch->c[3][i] = c.a;
  }
  return *scratch;
}

// The formula is a template argument, so EvaluateChannel receives it as a constant in each
// instance of the loop.
template <Formula F>
void EvaluateLoop(int shift, const int32_t* x, const int32_t* y, const int32_t* z, const int32_t* a1Alpha,
                  const int32_t* f, const int32_t* dot, bool isAlpha, int32_t* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = EvaluateChannel(F, shift, x[i], y[i], z[i], a1Alpha[i], f[i], dot[i], isAlpha);
}

void EvaluateBatch(const Operation& op, const int32_t* x, const int32_t* y, const int32_t* z, const int32_t* a1Alpha,
                   const int32_t* f, const int32_t* dot, bool isAlpha, int32_t* out, int n) {
  // The formula is chosen once per channel of a run. There is no default case, so a Formula value
  // missing from this list would leave `out` unwritten; a new one needs its line here.
  switch (op.formula) {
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

// The texture colour of a stage for every pixel of the run.
void SampleBatch(const Triangle& t, const StageState& st, const StagePlan& plan, Batch* batch) {
  BatchColor& out = batch->reg[D3DTA_TEXTURE];
  // A stage without a texture reads opaque black: modulating with it gives black and leaves alpha
  // as it was.
  if (!st.texture) {
    FillColor(&out, Color{0, 0, 0, 255}, batch->n);
    return;
  }
  const Plane* uv = t.tex[st.texCoordSet];
  const Plane pu = uv[0], pv = uv[1];
  float u[kMaxRunPixels], v[kMaxRunPixels];
  for (int i = 0; i < batch->n; ++i) {
    // The planes hold u and v times q. With q = 0.5, w is 2, so a plane value of 0.25 gives u =
    // 0.5.
    u[i] = EvalPlane(pu, batch->fx[i], batch->fy[i]) * batch->w[i];
    v[i] = EvalPlane(pv, batch->fx[i], batch->fy[i]) * batch->w[i];
  }
  // The sampler is picked once for the whole run, from the narrowest case to the general one.
  // Whether `words` can be used was settled in StagewisePrepare.
  if (plan.words.usable) {
    for (int i = 0; i < batch->n; ++i) UnpackInto(&out, i, SampleWords(plan.words, u[i], &v[i]));
    return;
  }
  // With no level of detail to work out and point magnification, level 0 is the only one read.
  if (!st.needsLod && st.magFilter == D3DTEXF_POINT) {
    for (int i = 0; i < batch->n; ++i) UnpackInto(&out, i, SamplePoint(st, st.texture->levels[0], u[i], v[i]));
    return;
  }
  for (int i = 0; i < batch->n; ++i) {
    const float lod = st.needsLod ? LevelOfDetail(t, st, u[i], v[i], batch->w[i]) : 0.0f;
    UnpackInto(&out, i, SampleTexture(st, u[i], v[i], lod));
  }
}

void RunStage(const StageState& st, Batch* batch) {
  const int n = batch->n;
  // Every formula is handed a dot product array; those that are not Dot3 get these zeros, so the
  // loop needs no test for it.
  static const int32_t kZeros[kMaxRunPixels] = {};
  // One scratch register per argument, since all three can carry modifiers in the same operation.
  BatchColor scratch[3];
  // Each result depends only on the same pixel's inputs, and the colour operation reads no
  // colour channel of another, so results can go straight into CURRENT; only a DOTPRODUCT3
  // alpha operation reads colour channels the colour operation has already replaced.
  const bool inPlace = st.resultArg == D3DTA_CURRENT &&
                       !(st.alphaOp != D3DTOP_DISABLE && OperationFor(st.alphaOp).formula == Formula::Dot3);
  BatchColor separate;
  BatchColor& result = inPlace ? batch->reg[D3DTA_CURRENT] : separate;
  // Starting from CURRENT matters when the alpha operation is disabled: the alpha plane is then
  // not computed, and CURRENT's alpha is what reaches the result register.
  if (!inPlace) CopyColor(&result, batch->reg[D3DTA_CURRENT], n);
  auto run = [&](uint8_t opCode, uint8_t arg0, uint8_t arg1, uint8_t arg2, bool alpha) {
    const Operation& op = OperationFor(opCode);
    const BatchColor& a0 = BatchArgument(*batch, arg0, &scratch[0]);
    const BatchColor& a1 = BatchArgument(*batch, arg1, &scratch[1]);
    const BatchColor& a2 = BatchArgument(*batch, arg2, &scratch[2]);
    // The blend factor is the alpha plane of the register the operation names. The colour pass
    // never writes alpha planes, so the factor is still the old one when the alpha pass reads it.
    const int32_t* f = batch->reg[op.blendFrom].c[3];
    int32_t dot[kMaxRunPixels];
    const int32_t* dots = kZeros;
    // All dot products are finished before any channel is written, so a colour Dot3 can write over
    // its own arguments in CURRENT.
    if (op.formula == Formula::Dot3) {
      for (int i = 0; i < n; ++i) dot[i] = Dot3(a1.c[0][i], a1.c[1][i], a1.c[2][i], a2.c[0][i], a2.c[1][i], a2.c[2][i]);
      dots = dot;
    }
    // The colour pass writes planes 0 to 2 and the alpha pass only plane 3.
    const int first = alpha ? 3 : 0, last = alpha ? 4 : 3;
    for (int ch = first; ch < last; ++ch) {
      EvaluateBatch(op, a1.c[ch], a2.c[ch], a0.c[ch], a1.c[3], f, dots, alpha, result.c[ch], n);
    }
  };
  run(st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2, false);
  if (st.alphaOp != D3DTOP_DISABLE) run(st.alphaOp, st.alphaArg0, st.alphaArg1, st.alphaArg2, true);
  if (!inPlace) CopyColor(&batch->reg[st.resultArg], result, n);
}

template <uint8_t kFunc>
void DepthPassesOfBatch(int samples, const RasterTarget& target, const Batch& batch, uint32_t* pass) {
  for (int i = 0; i < batch.n; ++i) {
    // The samples of a pixel lie next to each other in the row: with 4 samples, pixel x = 5 starts
    // at entry 20.
    const uint32_t* stored = target.depth->DepthRow(batch.y[i]) + static_cast<size_t>(batch.x[i]) * samples;
    pass[i] = DepthPasses(kFunc, batch.z[i], stored, batch.coverage[i], samples);
  }
}

// The texture stages one pass over the run at a time, for any operations.
void ShadeInPasses(const DrawState& s, const Triangle& t, Batch* batch) {
  BatchColor& diffuse = batch->reg[D3DTA_DIFFUSE];
  if (t.constantDiffuse) {
    FillColor(&diffuse, Unpack(t.flatDiffuse), batch->n);
  } else {
    InterpolateColors(t.diffuse, *batch, &diffuse);
  }
  // CURRENT starts as the diffuse colour, which is what the first stage reads and what a draw with
  // no stages outputs.
  CopyColor(&batch->reg[D3DTA_CURRENT], diffuse, batch->n);
  // Registers no stage reads stay unset.
  if (s.registersRead & (1u << D3DTA_TFACTOR)) FillColor(&batch->reg[D3DTA_TFACTOR], Unpack(s.textureFactor), batch->n);
  // TEMP starts at zero in all four channels, so a stage that reads it before any stage has
  // written it gets a defined value.
  if (s.registersRead & (1u << D3DTA_TEMP)) FillColor(&batch->reg[D3DTA_TEMP], Color{0, 0, 0, 0}, batch->n);
  for (int k = 0; k < s.stageCount; ++k) {
    // There is one TEXTURE register for all stages, so each stage has to be sampled just before it
    // runs; sampling them all first would leave only the last texture.
    SampleBatch(t, s.stages[k], s.routine.stages[k], batch);
    RunStage(s.stages[k], batch);
  }
}

template <TargetLayout kLayout, bool kReplace>
void WriteColors(const DrawState& s, const RasterTarget& target, const Batch& batch) {
  const BatchColor& c = batch.reg[D3DTA_CURRENT];
  for (int i = 0; i < batch.n; ++i) {
    const uint32_t src = Pack(Color{c.c[0][i], c.c[1][i], c.c[2][i], c.c[3][i]});
    WriteColor<kLayout, kReplace>(s, *target.color, batch.x[i], batch.y[i], s.samples, batch.coverage[i], src);
  }
}

// kDepthFunc: the draw's depth compare, 0 without a depth test.
template <uint8_t kDepthFunc, TargetLayout kLayout>
void Run(const TriangleContext& ctx, const RasterTarget& target, const PixelRun& run) {
  // Zero is free to mean "no depth test" because the D3DCMP values start at 1.
  constexpr bool kDepthTest = kDepthFunc != 0;
  const DrawState& s = *ctx.state;
  const Triangle& t = *ctx.tri;
  const int ns = s.samples;
  Batch batch;
  // A run may hold at most kMaxRunPixels pixels, the size of the batch arrays. Pixels left with no
  // sample after the mask are dropped here, so later loops skip them.
  for (int i = 0; i < run.count; ++i) {
    const uint32_t c = run.coverage[i] & s.sampleMask;
    if (!c) continue;
    batch.x[batch.n] = run.x[i];
    batch.y[batch.n] = run.y[i];
    batch.coverage[batch.n] = c;
    ++batch.n;
  }
  if (!batch.n) return;
  for (int i = 0; i < batch.n; ++i) {
    batch.fx[i] = static_cast<float>(batch.x[i]) - t.refX;
    batch.fy[i] = static_cast<float>(batch.y[i]) - t.refY;
  }

  uint32_t pass[kMaxRunPixels];
  bool depthTested = false;
  if constexpr (kDepthTest) {
    for (int i = 0; i < batch.n; ++i) {
      SampleDepths(ctx, EvalPlane(t.z, batch.fx[i], batch.fy[i]), s.depth.bits, ns, batch.z[i]);
    }
    // Without an alpha test the depth result is known before shading, so hidden pixels skip the
    // division and the texture stages. With one, the depth test waits until the alpha test is
    // done.
    if (!s.alphaTest) {
      // The whole batch is tested before any depth is written, so a pixel listed twice in a run
      // would be compared twice with the same stored depth.
      DepthPassesOfBatch<kDepthFunc>(ns, target, batch, pass);
      batch.Keep<false>(pass, ns);
      depthTested = true;
      if (!batch.n) return;
    }
  }

  // Interpolation at the pixel centres, then the texture stages.
  for (int i = 0; i < batch.n; ++i) batch.w[i] = 1.0f / EvalPlane(t.q, batch.fx[i], batch.fy[i]);
  BatchColor& specular = batch.reg[D3DTA_SPECULAR];
  if (!s.usesSpecular) {
    // Never read.
  } else if (t.constantSpecular) {
    FillColor(&specular, Unpack(t.flatSpecular), batch.n);
  } else {
    InterpolateColors(t.specular, batch, &specular);
  }
  ShadeInPasses(s, t, &batch);
  BatchColor& c = batch.reg[D3DTA_CURRENT];
  // This has to come before the alpha test's Keep, which does not move the specular register.
  // Alpha is left alone, so the sum does not affect that test.
  if (s.specularAdd) {
    for (int ch = 0; ch < 3; ++ch) {
      for (int i = 0; i < batch.n; ++i) c.c[ch][i] = std::min(c.c[ch][i] + specular.c[ch][i], 255);
    }
  }
  if (s.alphaTest) {
    for (int i = 0; i < batch.n; ++i) {
      // The alpha test decides for the whole pixel: it keeps all of its covered samples or none.
      pass[i] = Compare(s.alphaFunc, static_cast<uint32_t>(c.c[3][i]), s.alphaRef) ? batch.coverage[i] : 0;
    }
    batch.Keep<true>(pass, ns);
  }
  if (kDepthTest && !depthTested) {
    DepthPassesOfBatch<kDepthFunc>(ns, target, batch, pass);
    batch.Keep<true>(pass, ns);
  }
  if (!batch.n) return;
  // Depth is written only after both tests, so a pixel the alpha test rejects leaves the stored
  // depth unchanged.
  if (kDepthTest && s.depth.write) {
    for (int i = 0; i < batch.n; ++i) {
      uint32_t* stored = target.depth->DepthRow(batch.y[i]) + static_cast<size_t>(batch.x[i]) * ns;
      WriteDepth(stored, batch.z[i], batch.coverage[i], ns);
    }
  }
  // With no blending and every channel written, the new colour does not depend on the stored one,
  // so WriteColor gets this as a compile-time choice.
  if (!s.blend.enable && s.writeMask == 0xFFFFFFFFu) {
    WriteColors<kLayout, true>(s, target, batch);
  } else {
    WriteColors<kLayout, false>(s, target, batch);
  }
}

template <uint8_t kDepthFunc>
PixelRunFn ForLayout(TargetLayout layout) {
  switch (layout) {
    case TargetLayout::Rows32: return Run<kDepthFunc, TargetLayout::Rows32>;
    case TargetLayout::Rows565: return Run<kDepthFunc, TargetLayout::Rows565>;
    case TargetLayout::Samples: break;
  }
  return Run<kDepthFunc, TargetLayout::Samples>;
}

}  // namespace

// Run has no step for stencil or fog, so a draw that uses either is refused.
bool StagewiseTakes(const PixelKey& key) { return !key.stencil && !key.fog; }

void StagewisePrepare(const DrawState& s, const PixelKey& key, PixelRoutine* routine) {
  // SampleBatch reads these samplers through s.routine, so they must be prepared from the same
  // stages before the routine runs.
  for (int k = 0; k < s.stageCount; ++k) routine->stages[k].words = WordSamplerFor(s.stages[k]);
  // The lambda is a template so that the depth compare found in the key reaches Run as a template
  // argument.
  routine->run = ForDepthFunc(key, [&]<uint8_t kDepthFunc>() { return ForLayout<kDepthFunc>(key.layout); });
}

}  // namespace d3d8::raster
