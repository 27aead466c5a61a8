// D3DX matrix and vector math: the published formulas, row vectors (p' = p * M), so a translation
// lives in the fourth row and A * B applies A first. Every function tolerates out aliasing an input.
#include <cmath>

#include "platform/d3dx8/d3dx8.h"

namespace {

// The empty braces zero the matrix, so only the diagonal is left to set.
D3DXMATRIX Identity() {
  D3DXMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

}  // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = Identity();
  return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
  // Built apart from out, since out may be m1 or m2 and each element needs a whole row and column
  // of the inputs. Order matters: Translation(1,0,0) times Scaling(2,2,2) gives _41 = 1*2 = 2, the
  // move being scaled too, while the reverse order gives _41 = 1.
  D3DXMATRIX product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      product.m[row][column] = m1->m[row][0] * m2->m[0][column] + m1->m[row][1] * m2->m[1][column] +
                               m1->m[row][2] * m2->m[2][column] + m1->m[row][3] * m2->m[3][column];
    }
  }
  *out = product;
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  // In place, element [0][1] would be overwritten before [1][0] had read it.
  D3DXMATRIX transposed;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) transposed.m[row][column] = m->m[column][row];
  }
  *out = transposed;
  return out;
}

// Cofactor expansion through the 2x2 minors of the top and bottom row pairs, in double precision
// so that nearly singular rotations still invert to float accuracy.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  double a[4][4];
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) a[row][column] = m->m[row][column];
  }
  // Minors of rows 0 and 1 (s) and rows 2 and 3 (c), over column pairs.
  const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
  const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
  const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
  const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
  const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
  const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
  // The c minors are numbered so that s and c with indices adding up to 5 cover complementary
  // columns: s0 uses columns 0 and 1, c5 uses 2 and 3. The determinant pairs them that way, with
  // the signs of the expansion.
  const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
  const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
  const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
  const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
  const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
  const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Written even when the inverse fails. The float can be 0 although the inverse exists: scaling
  // all three axes by 1e-16 has determinant 1e-48, too small for a float but not for the double
  // tested below.
  if (determinant) *determinant = static_cast<float>(det);
  // Also catches NaN and infinity from bad input. out is still untouched here, so a caller that
  // ignores the null keeps its old matrix.
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  const double k = 1.0 / det;

  double b[4][4];
  // Each b[i][j] is the cofactor of a[j][i] over the determinant, so the transposition is already
  // built in. Columns 0 and 1 use the c minors, columns 2 and 3 the s minors. For Scaling(2,4,5),
  // s0 = 8 and c5 = 5 give det = 40, and b[0][0] = 4*5/40 = 0.5.
  b[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k;
  b[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k;
  b[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k;
  b[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k;
  b[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k;
  b[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k;
  b[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k;
  b[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k;
  b[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k;
  b[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k;
  b[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k;
  b[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k;
  b[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k;
  b[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k;
  b[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k;
  b[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) out->m[row][column] = static_cast<float>(b[row][column]);
  }
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  *out = Identity();
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

// Starts from zero rather than identity, so _44 has to be set for w to stay 1.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  *out = D3DXMATRIX{};
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  out->_44 = 1.0f;
  return out;
}

// Angles are in radians. The second row is where +Y goes, so a quarter turn takes +Y to +Z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = Identity();
  out->_22 = c;
  out->_23 = s;
  out->_32 = -s;
  out->_33 = c;
  return out;
}

// The minus sign sits in the first row here, opposite to the X and Z rotations: a quarter turn
// takes +Z to +X, and +X to -Z.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = Identity();
  out->_11 = c;
  out->_13 = -s;
  out->_31 = s;
  out->_33 = c;
  return out;
}

// A quarter turn takes +X to +Y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *out = Identity();
  out->_11 = c;
  out->_12 = s;
  out->_21 = -s;
  out->_22 = c;
  return out;
}

// Maps view depth -zn to 0 and -zf to 1 after the divide by w, which is -z. With zn = 1 and zf =
// 5, _33 and _43 are both -1.25: z = -1 gives 1.25 - 1.25 = 0, and z = -5 gives 6.25 - 1.25 = 5
// over w = 5. zn and zf must differ and aspect must not be zero.
D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  *out = D3DXMATRIX{};
  out->_11 = yScale / aspect;
  out->_22 = yScale;
  out->_33 = zf / (zn - zf);
  out->_34 = -1.0f;
  out->_43 = zn * zf / (zn - zf);
  return out;
}

// As the right-handed form, but the camera looks down +z and w is z itself: with zn = 1 and zf =
// 5, z = 5 gives 1.25*5 - 1.25 = 5, over w = 5, which is depth 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f);
  *out = D3DXMATRIX{};
  out->_11 = yScale / aspect;
  out->_22 = yScale;
  out->_33 = zf / (zf - zn);
  out->_34 = 1.0f;
  out->_43 = -zn * zf / (zf - zn);
  return out;
}

namespace {

// The view matrix from an orthonormal camera basis: the axes in the columns, the eye moved to the
// origin in the fourth row.
D3DXMATRIX* LookAt(D3DXMATRIX* out, const D3DXVECTOR3& eye, const D3DXVECTOR3& zAxisUnnormalised,
                   const D3DXVECTOR3& up) {
  D3DXVECTOR3 zAxis, xAxis, yAxis, cross;
  D3DXVec3Normalize(&zAxis, &zAxisUnnormalised);
  // If up is parallel to the view direction the cross product is zero, and Normalize keeps it
  // zero; the x and y axes then vanish and the matrix cannot be inverted. The same happens when
  // eye equals at.
  D3DXVec3Normalize(&xAxis, D3DXVec3Cross(&cross, &up, &zAxis));
  // Needs no normalising, as the cross product of two perpendicular unit vectors.
  D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
  *out = Identity();
  out->_11 = xAxis.x;
  out->_21 = xAxis.y;
  out->_31 = xAxis.z;
  out->_12 = yAxis.x;
  out->_22 = yAxis.y;
  out->_32 = yAxis.z;
  out->_13 = zAxis.x;
  out->_23 = zAxis.y;
  out->_33 = zAxis.z;
  // Minus the eye expressed in camera axes, so that the eye itself transforms to the origin.
  out->_41 = -D3DXVec3Dot(&xAxis, &eye);
  out->_42 = -D3DXVec3Dot(&yAxis, &eye);
  out->_43 = -D3DXVec3Dot(&zAxis, &eye);
  return out;
}

}  // namespace

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  D3DXVECTOR3 back;  // right-handed: the camera looks down its -z, so z points from at to the eye
  back.x = eye->x - at->x;
  back.y = eye->y - at->y;
  back.z = eye->z - at->z;
  // LookAt takes references and reads the eye after it has begun writing out, so an eye stored
  // inside the output matrix would be lost without the copy.
  const D3DXVECTOR3 eyeCopy = *eye, upCopy = *up;
  return LookAt(out, eyeCopy, back, upCopy);
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  D3DXVECTOR3 forward;
  forward.x = at->x - eye->x;
  forward.y = at->y - eye->y;
  forward.z = at->z - eye->z;
  const D3DXVECTOR3 eyeCopy = *eye, upCopy = *up;
  return LookAt(out, eyeCopy, forward, upCopy);
}

// Treats v as a point with w = 1, which is why the fourth row is added in full.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const float x = v->x, y = v->y, z = v->z;
  D3DXVECTOR4 r;
  r.x = x * m->_11 + y * m->_21 + z * m->_31 + m->_41;
  r.y = x * m->_12 + y * m->_22 + z * m->_32 + m->_42;
  r.z = x * m->_13 + y * m->_23 + z * m->_33 + m->_43;
  r.w = x * m->_14 + y * m->_24 + z * m->_34 + m->_44;
  *out = r;
  return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, v, m);
  // The published behaviour divides by w whatever it is; a zero w gives infinities, not a trap.
  const float inverseW = 1.0f / r.w;
  out->x = r.x * inverseW;
  out->y = r.y * inverseW;
  out->z = r.z * inverseW;
  return out;
}

// Treats v as a direction with w = 0: translation has no effect and the result is not
// renormalised. Surface normals under uneven scaling need the inverse transpose passed as m.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  // Copied first because out may be v, and y and z still need the old x.
  const float x = v->x, y = v->y, z = v->z;
  out->x = x * m->_11 + y * m->_21 + z * m->_31;
  out->y = x * m->_12 + y * m->_22 + z * m->_32;
  out->z = x * m->_13 + y * m->_23 + z * m->_33;
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float length = D3DXVec3Length(v);
  if (length == 0.0f) {  // the zero vector has no direction: D3DX hands back zero
    out->x = out->y = out->z = 0.0f;
    return out;
  }
  const float x = v->x, y = v->y, z = v->z;
  out->x = x / length;
  out->y = y / length;
  out->z = z / length;
  return out;
}

// Swapping a and b flips the sign: X cross Y gives +Z, as r.z = 1*1 - 0*0 = 1. LookAt's argument
// order depends on this.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  D3DXVECTOR3 r;
  r.x = a->y * b->z - a->z * b->y;
  r.y = a->z * b->x - a->x * b->z;
  r.z = a->x * b->y - a->y * b->x;
  *out = r;
  return out;
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }
