// Not part of D3DX: a save for callers that must never write through a name that something else
// may hold or swap (a screenshot taken in a directory others can write to).
#pragma once

#include "platform/d3dx8/d3dx8.h"

namespace d3dx {

// The result when the name exists already: the platform's HRESULT_FROM_WIN32(ERROR_FILE_EXISTS).
constexpr HRESULT kNameTaken = static_cast<HRESULT>(0x80070050);

// D3DXSaveSurfaceToFileA's file under a name where nothing exists: it appears there only whole,
// and never through a symbolic link or in place of anything (kNameTaken then). A process that
// ends while saving leaves the name free.
HRESULT SaveSurfaceToNewFile(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, IDirect3DSurface8* srcSurface,
                             const PALETTEENTRY* srcPalette, const RECT* srcRect);

}  // namespace d3dx
