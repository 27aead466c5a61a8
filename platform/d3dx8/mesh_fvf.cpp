// Vertex sizes of flexible vertex formats: the position variant, the optional normal, point size,
// colours, then the texture coordinate sets with their per-set sizes.
#include "platform/d3dx8/d3dx8.h"

UINT D3DXGetFVFVertexSize(DWORD fvf) {
  // Bytes of each position variant, indexed by (fvf & D3DFVF_POSITION_MASK) >> 1: none, XYZ,
  // XYZRHW, then XYZ with one to five blend weights.
  static constexpr UINT kPositionBytes[8] = {0, 12, 16, 16, 20, 24, 28, 32};
  // Floats of one texture set, indexed by its two format bits: TEXTUREFORMAT2 (0) is the default.
  static constexpr UINT kTexCoordFloats[4] = {2, 3, 4, 1};

  UINT size = kPositionBytes[(fvf & D3DFVF_POSITION_MASK) >> 1];
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (sets > D3DDP_MAXTEXCOORD) sets = D3DDP_MAXTEXCOORD;
  for (UINT set = 0; set < sets; ++set) size += 4 * kTexCoordFloats[(fvf >> (16 + 2 * set)) & 3];
  return size;
}
