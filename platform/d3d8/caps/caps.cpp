/*
 * Turns the software device's limits and the rasteriser's constants into a D3DCAPS8 and into
 * HRESULT answers to the adapter's format, multisample and depth-match questions. Format decisions
 * go through the role predicates of formats.h, two of which also ask the rasteriser, so an answer
 * needs both a table entry and drawing support where drawing is involved. The list of texture
 * operations feeds both the reported cap bits and the per-operation check, which keeps the two in
 * step. The functions hold no state and can be called in any order.
 */
#include "platform/d3d8/caps/caps.h"

#include <cstring>

#include "platform/d3d8/caps/formats.h"
#include "platform/d3d8/raster/device_state.h"
#include "platform/d3d8/raster/targets.h"
#include "platform/d3d8/raster/vertex.h"
#include "platform/d3d8/vs_isa/opcodes.h"

namespace d3d8::caps {
namespace {

constexpr DWORD kFvfCapsTexCoordCountMask = 0x0000FFFF;
// Only the point mip bit is named here, and no linear mip bit is reported, so callers see no
// blending between mip levels.
constexpr DWORD kTextureFilterMipPoint = 0x00010000;
constexpr DWORD kTextureCapsMipMap = 0x00004000;
constexpr DWORD kVertexProcessingTexGen = 0x00000001;          // D3DTSS_TCI_* generation
constexpr DWORD kVertexProcessingMaterialSource = 0x00000002;  // all four material sources
// The eight stencil operations; cap bit = 1 << (D3DSTENCILOP value - 1).
constexpr DWORD kStencilCapsAll = 0x000000FF;
// Blend factors follow the same rule as texture operations: cap bit = 1 << (value - 1).
constexpr DWORD kBlendCapsBothSrcAlpha = 1u << (D3DBLEND_BOTHSRCALPHA - 1);
// D3DBLEND_BOTHINVSRCALPHA is 13, so this is 1 << 12, or 0x1000, just above the BOTHSRCALPHA bit
// 0x800.
constexpr DWORD kBlendCapsBothInvSrcAlpha = 1u << (D3DBLEND_BOTHINVSRCALPHA - 1);

// Everything except PREMODULATE and the bump-mapping operations, which the stages have no unit for.
constexpr D3DTEXTUREOP kImplementedTextureOps[] = {
    D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_MODULATE2X, D3DTOP_MODULATE4X,
    D3DTOP_ADD, D3DTOP_ADDSIGNED, D3DTOP_ADDSIGNED2X, D3DTOP_SUBTRACT, D3DTOP_ADDSMOOTH, D3DTOP_BLENDDIFFUSEALPHA,
    D3DTOP_BLENDTEXTUREALPHA, D3DTOP_BLENDFACTORALPHA, D3DTOP_BLENDTEXTUREALPHAPM, D3DTOP_BLENDCURRENTALPHA,
    D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTOP_MODULATECOLOR_ADDALPHA, D3DTOP_MODULATEINVALPHA_ADDCOLOR,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA, D3DTOP_DOTPRODUCT3, D3DTOP_MULTIPLYADD, D3DTOP_LERP,
};

}  // namespace

void DeviceCaps(D3DCAPS8* caps) {
  // A field left unassigned below reports "none": PixelShaderVersion, MaxUserClipPlanes and the
  // cube and volume filter caps stay 0 this way. TextureOpCaps also needs the zero, since its bits
  // are ORed in one by one, ending at 0x039EFFFF.
  std::memset(caps, 0, sizeof(*caps));
  caps->DeviceType = D3DDEVTYPE_HAL;
  caps->AdapterOrdinal = D3DADAPTER_DEFAULT;
  caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  // The samplers read a texture wherever it lives, system memory too, whatever vertex
  // processing the device was made for.
  caps->DevCaps = D3DDEVCAPS_TEXTURESYSTEMMEMORY;
  caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                            D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
  // Fog: the vertices' factors interpolated, or a per-pixel table of the depth buffer's z (not
  // the eye distance, and never the range).
  caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_ZFOG;
  caps->ZCmpCaps = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                   D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL | D3DPCMPCAPS_ALWAYS;
  // Copies the eight comparison bits, 0xFF, so it must stay after the ZCmpCaps assignment.
  caps->AlphaCmpCaps = caps->ZCmpCaps;
  const DWORD blendFactors = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                             D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
                             D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                             D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_SRCALPHASAT;
  // The two BOTH factors are source factors only, so they are added here and kept out of
  // DestBlendCaps: 0x1FFF for the source against 0x7FF for the destination.
  caps->SrcBlendCaps = blendFactors | kBlendCapsBothSrcAlpha | kBlendCapsBothInvSrcAlpha;
  caps->DestBlendCaps = blendFactors;
  caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB;
  // D3DPTEXTURECAPS_POW2 is left out, which tells callers that texture sides need not be powers of
  // two.
  caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | kTextureCapsMipMap;
  caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                            D3DPTFILTERCAPS_MAGFLINEAR | kTextureFilterMipPoint;
  // Lines go through the same texture stages, tests, fog and blending as triangles.
  caps->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
  caps->TextureAddressCaps =
      D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
  caps->MaxTextureWidth = kMaxTextureSize;
  caps->MaxTextureHeight = kMaxTextureSize;
  caps->MaxTextureRepeat = 8192;
  // A ratio equal to the largest side sets no further limit: 4096 by 1 is still within it.
  caps->MaxTextureAspectRatio = kMaxTextureSize;
  caps->MaxAnisotropy = 1;
  caps->MaxVertexW = 1e10f;
  caps->StencilCaps = kStencilCapsAll;
  // The low word of FVFCaps is the number of texture coordinate sets; the mask keeps that count
  // from spilling into the flag bits above.
  caps->FVFCaps = raster::kMaxTexCoordSets & kFvfCapsTexCoordCountMask;
  // The stage combiner operations the pixel stages implement; each cap bit is 1 << (op - 1).
  for (D3DTEXTUREOP op : kImplementedTextureOps) caps->TextureOpCaps |= 1u << (op - 1);
  caps->MaxTextureBlendStages = raster::kMaxTextureStages;
  caps->MaxSimultaneousTextures = raster::kMaxTextureStages;
  caps->VertexProcessingCaps = kVertexProcessingTexGen | kVertexProcessingMaterialSource | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                              D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  caps->MaxActiveLights = raster::kMaxLights;
  caps->MaxPointSize = 1.0f;
  caps->MaxPrimitiveCount = kMaxPrimitiveCount;
  caps->MaxVertexIndex = kMaxVertexIndex;
  caps->MaxStreams = kMaxStreams;
  caps->MaxStreamStride = kMaxStreamStride;
  caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
  caps->MaxVertexShaderConst = shader::kConstantRegisters;
}

// Compares against the list instead of testing a cap bit, so a raw DWORD such as 0 or 100 simply
// yields false and never becomes a shift count.
bool IsImplementedTextureOp(DWORD op) {
  for (D3DTEXTUREOP implemented : kImplementedTextureOps) {
    if (implemented == op) return true;
  }
  return false;
}

// Only a bad adapter format gives D3DERR_INVALIDCALL; later refusals are D3DERR_NOTAVAILABLE. The
// usage bits then pick the rule: depth-stencil first, render target next, plain resources last.
HRESULT DeviceFormatAnswer(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
  constexpr DWORD kPlainUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING;
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    // Usage must be exactly this one flag. Depth-stencil combined with render target is 3, which
    // enters this branch and is refused.
    bool ok = usage == D3DUSAGE_DEPTHSTENCIL && type == D3DRTYPE_SURFACE && IsDepthStencilFormat(format);
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  if (usage & D3DUSAGE_RENDERTARGET) {
    // Render-target surfaces and textures (SetRenderTarget takes their levels).
    bool ok = usage == D3DUSAGE_RENDERTARGET && (type == D3DRTYPE_SURFACE || type == D3DRTYPE_TEXTURE) &&
              IsRenderTargetFormat(format);
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // Dynamic and software-processing usage (0x210 together) do not affect the answer; another
  // leftover bit, such as D3DUSAGE_POINTS, refuses the format.
  if ((usage & ~kPlainUsage) != 0) return D3DERR_NOTAVAILABLE;
  switch (type) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
      return IsColorFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER:
      return format == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
      return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

HRESULT MultiSampleAnswer(D3DFORMAT surfaceFormat, D3DMULTISAMPLE_TYPE type) {
  if (type == D3DMULTISAMPLE_NONE) return D3D_OK;
  // Catches 1, which has no enumerator, and values above 16, before the rasteriser is asked.
  if (type < D3DMULTISAMPLE_2_SAMPLES || type > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
  // A format that is neither colour nor depth takes the second arm and comes out false.
  bool drawable = IsColorFormat(surfaceFormat) ? raster::SupportsRenderTarget(surfaceFormat)
                                               : IsDepthStencilFormat(surfaceFormat);
  if (drawable && raster::SupportsMultisample(surfaceFormat, type)) return D3D_OK;
  return D3DERR_NOTAVAILABLE;
}

HRESULT DepthStencilMatchAnswer(D3DFORMAT adapterFormat, D3DFORMAT renderTarget, D3DFORMAT depthStencil) {
  if (!IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
  if (!IsRenderTargetFormat(renderTarget)) return D3DERR_NOTAVAILABLE;
  // The rasteriser pairs any depth format with any colour format.
  return IsDepthStencilFormat(depthStencil) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

}  // namespace d3d8::caps
