// D3DXSaveSurfaceToFileA and SaveSurfaceToNewFile for Windows bitmaps: the surface (or a
// rectangle of it) is read through LockRect, converted to 8-bit RGB and written by stb as a 24-bit
// bottom-up BMP with a BITMAPFILEHEADER and a BITMAPINFOHEADER. The whole file is built in memory
// before anything is opened, so a bad surface never leaves a file behind. Running out of memory is
// E_OUTOFMEMORY.
#include "platform/d3dx8/save_surface.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/d3dx8/new_file.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Widens an n-bit channel to 8 bits, replicating the top bits into the low ones so that full scale
// stays full scale.
constexpr uint8_t Expand(unsigned value, unsigned bits) {
  return static_cast<uint8_t>((value << (8 - bits)) | (value >> (2 * bits - 8)));
}

// The size of one pixel of a format this writer reads; false for any other format.
bool BytesPerPixel(D3DFORMAT format, int* bytes) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      *bytes = 4;
      return true;
    case D3DFMT_R8G8B8:
      *bytes = 3;
      return true;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      *bytes = 2;
      return true;
    default:
      return false;
  }
}

// One source pixel as 8-bit RGB.
Rgb ReadPixel(D3DFORMAT format, const uint8_t* p) {
  switch (format) {
    case D3DFMT_R5G6B5: {
      const unsigned v = p[0] | (p[1] << 8);
      return {Expand((v >> 11) & 31, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5)};
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      const unsigned v = p[0] | (p[1] << 8);
      return {Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5)};
    }
    default:  // 32- and 24-bit formats keep blue, green, red in their first three bytes
      return {p[2], p[1], p[0]};
  }
}

void AppendToVector(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
}

// Reads the rectangle of the surface as top-down RGB rows.
HRESULT ReadSurface(IDirect3DSurface8* surface, const RECT* srcRect, std::vector<Rgb>* pixels, int* width,
                    int* height) {
  D3DSURFACE_DESC desc;
  HRESULT hr = surface->GetDesc(&desc);
  if (FAILED(hr)) return hr;
  int bytesPerPixel = 0;
  if (!BytesPerPixel(desc.Format, &bytesPerPixel)) return D3DERR_INVALIDCALL;
  RECT rect = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (srcRect) {
    if (srcRect->left < 0 || srcRect->top < 0 || srcRect->left >= srcRect->right ||
        srcRect->top >= srcRect->bottom || srcRect->right > rect.right || srcRect->bottom > rect.bottom) {
      return D3DERR_INVALIDCALL;
    }
    rect = *srcRect;
  }
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  if (*width <= 0 || *height <= 0) return D3DERR_INVALIDCALL;

  pixels->resize(static_cast<size_t>(*width) * *height);  // before the lock: it may throw
  D3DLOCKED_RECT locked;
  hr = surface->LockRect(&locked, srcRect ? &rect : nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  if (!locked.pBits) {
    surface->UnlockRect();
    return E_FAIL;
  }
  Rgb* out = pixels->data();
  for (int y = 0; y < *height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
    for (int x = 0; x < *width; ++x) *out++ = ReadPixel(desc.Format, row + x * bytesPerPixel);
  }
  surface->UnlockRect();
  return D3D_OK;
}

// The whole image file for the surface (or the rectangle of it).
HRESULT EncodeSurface(D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface, const RECT* srcRect,
                      std::vector<uint8_t>* file) {
  if (!surface || format != D3DXIFF_BMP) return D3DERR_INVALIDCALL;
  std::vector<Rgb> pixels;
  int width = 0, height = 0;
  HRESULT hr = ReadSurface(surface, srcRect, &pixels, &width, &height);
  if (FAILED(hr)) return hr;
  static_assert(sizeof(Rgb) == 3, "stb reads packed RGB");
  if (!stbi_write_bmp_to_func(AppendToVector, file, width, height, 3, pixels.data())) return E_FAIL;
  return D3D_OK;
}

// Writes the bytes to the named file; a file that could not be written completely is removed.
HRESULT WriteFile(LPCSTR name, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(name, "wb");
  if (!file) return D3DERR_INVALIDCALL;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(name);
    return E_FAIL;
  }
  return D3D_OK;
}

}  // namespace

// The platform's file save: the name is created, or an existing file of that name replaced.
HRESULT D3DXSaveSurfaceToFileA(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, IDirect3DSurface8* srcSurface,
                               const PALETTEENTRY* /*srcPalette: only palettised formats use it*/,
                               const RECT* srcRect) try {
  if (!destFile) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  if (HRESULT hr = EncodeSurface(destFormat, srcSurface, srcRect, &bytes); FAILED(hr)) return hr;
  return WriteFile(destFile, bytes);
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

namespace d3dx {

HRESULT SaveSurfaceToNewFile(LPCSTR destFile, D3DXIMAGE_FILEFORMAT destFormat, IDirect3DSurface8* srcSurface,
                             const PALETTEENTRY* /*srcPalette*/, const RECT* srcRect) try {
  if (!destFile) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> bytes;
  if (HRESULT hr = EncodeSurface(destFormat, srcSurface, srcRect, &bytes); FAILED(hr)) return hr;
  switch (WriteNewFile(destFile, bytes.data(), bytes.size())) {
    case NewFile::Written:
      return D3D_OK;
    case NewFile::NameTaken:
      return kNameTaken;
    default:
      return E_FAIL;
  }
} catch (const std::bad_alloc&) {
  return E_OUTOFMEMORY;
}

}  // namespace d3dx
