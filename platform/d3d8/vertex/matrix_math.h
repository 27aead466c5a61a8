// The little matrix arithmetic vertex processing needs (row vectors, p' = p * M), kept here so
// the device does not depend on D3DX.
#pragma once

#include <cmath>

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

inline D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX out;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      out.m[row][column] = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column] +
                           a.m[row][2] * b.m[2][column] + a.m[row][3] * b.m[3][column];
    }
  }
  return out;
}

// (x, y, z, 1) * M.
inline void TransformPoint(const D3DMATRIX& m, const float* p, float out[4]) {
  for (int column = 0; column < 4; ++column) {
    out[column] = p[0] * m.m[0][column] + p[1] * m.m[1][column] + p[2] * m.m[2][column] + m.m[3][column];
  }
}

// (x, y, z, 0) * M, three components.
inline void TransformDirection(const D3DMATRIX& m, const float* d, float out[3]) {
  for (int column = 0; column < 3; ++column) {
    out[column] = d[0] * m.m[0][column] + d[1] * m.m[1][column] + d[2] * m.m[2][column];
  }
}

inline float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scales to unit length; a zero vector stays zero.
inline void Normalize3(float* v) {
  float length = std::sqrt(Dot3(v, v));
  if (length > 0.0f) {
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
  }
}

// The matrix that carries normals: the inverse transpose of the upper 3x3 of m, which is its
// cofactor matrix over the determinant. A singular m carries normals unchanged in shape.
inline void NormalMatrix(const D3DMATRIX& m, float out[3][3]) {
  const auto& a = m.m;
  float cofactor[3][3] = {
      {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2], a[1][0] * a[2][1] - a[1][1] * a[2][0]},
      {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1]},
      {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2], a[0][0] * a[1][1] - a[0][1] * a[1][0]},
  };
  float determinant = a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      out[row][column] = std::fabs(determinant) > 1e-30f ? cofactor[row][column] / determinant : a[row][column];
    }
  }
}

}  // namespace d3d8
