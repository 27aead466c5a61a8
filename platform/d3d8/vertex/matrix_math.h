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

// The determinant of the 3x3 matrix m leaves without row skipRow and column skipColumn.
inline double Minor(const D3DMATRIX& m, int skipRow, int skipColumn) {
  int rows[3], columns[3];
  for (int i = 0, r = 0, c = 0; i < 4; ++i) {
    if (i != skipRow) rows[r++] = i;
    if (i != skipColumn) columns[c++] = i;
  }
  auto at = [&](int r, int c) { return static_cast<double>(m.m[rows[r]][columns[c]]); };
  return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
         at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
         at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

// The matrix that carries normals: the inverse transpose of the whole 4x4 m, of which a normal
// (x, y, z, 0) keeps the first three components, so its upper 3x3 is m's cofactors over m's
// determinant. For an affine m that is the inverse transpose of m's upper 3x3; once m's last
// column is not (0, 0, 0, 1) the rest of m counts too, and may carry a normal to zero. A
// singular m carries normals unchanged in shape.
inline void NormalMatrix(const D3DMATRIX& m, float out[3][3]) {
  double determinant = 0.0;
  for (int column = 0; column < 4; ++column) {
    determinant += (column % 2 == 0 ? 1.0 : -1.0) * m.m[0][column] * Minor(m, 0, column);
  }
  const bool invertible = std::fabs(determinant) > 1e-30;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const double cofactor = ((row + column) % 2 == 0 ? 1.0 : -1.0) * Minor(m, row, column);
      out[row][column] = invertible ? static_cast<float>(cofactor / determinant) : m.m[row][column];
    }
  }
}

}  // namespace d3d8
