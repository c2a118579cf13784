// Dense single-precision matrices, row-major: closed-form 3 x 3 and 2 x 2 inverses, Gauss-Jordan
// with full pivoting for any other size up to 256, and the product.
//
// A singular matrix leaves the destination unwritten (3 x 3 with a determinant of exactly 0, 2 x 2
// below 1e-6) or partly reduced (a pivot below 1e-12); callers that care test the determinant.
#include <cmath>
#include <cstring>
#include <utility>

#include "makeup/internal.h"

namespace quarnel {
namespace {

// Inverts and multiplies float matrices that the caller owns, with nothing allocated and nothing
// kept between calls. The inverse entry point checks its pointers and picks a routine by order;
// each routine may be given the same array as source and destination. Failure is silent, as no
// function here returns a status. The order limit fixes the size of the two pivot arrays that the
// general routine keeps on the stack.
constexpr int kMaxOrder = 256;

void invert_3(const float* a, float* out) {
  const float det = a[0] * (a[4] * a[8] - a[7] * a[5]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                    a[2] * (a[3] * a[7] - a[4] * a[6]);
  if (det == 0.0f) return;
  // All nine cofactors are computed before the first write, so out may be the same array as a.
  const float adjugate[9] = {
      a[4] * a[8] - a[7] * a[5], a[7] * a[2] - a[8] * a[1], a[5] * a[1] - a[4] * a[2],
      a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[6] * a[2], a[3] * a[2] - a[0] * a[5],
      a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3],
  };
  for (int i = 0; i < 9; ++i) out[i] = adjugate[i] / det;
}

void invert_2(const float* a, float* out) {
  const float det = a[0] * a[3] - a[1] * a[2];
  if (std::fabs(static_cast<double>(det)) < 1e-6) return;
  // For {4, 7, 2, 6} the determinant is 10 and the result {0.6, -0.7, -0.2, 0.4}. The local array
  // lets out alias a.
  const float inverse[4] = {a[3] / det, -a[1] / det, -a[2] / det, a[0] / det};
  std::memcpy(out, inverse, sizeof(inverse));
}

void swap_rows(float* a, int n, int r, int s) {
  for (int j = 0; j < n; ++j) std::swap(a[r * n + j], a[s * n + j]);
}
void swap_columns(float* a, int n, int c, int d) {
  for (int i = 0; i < n; ++i) std::swap(a[i * n + c], a[i * n + d]);
}

// Works in place in a, so no identity matrix is carried along: column k, once eliminated, holds
// column k of the growing inverse.
void invert_gauss_jordan(const float* source, float* a, int n) {
  if (n <= 0 || n > kMaxOrder) return;
  if (source != a) std::memcpy(a, source, sizeof(float) * n * n);
  int pivot_row[kMaxOrder], pivot_column[kMaxOrder];
  for (int k = 0; k < n; ++k) {
    float best = 0;
    pivot_row[k] = pivot_column[k] = k;
    for (int i = k; i < n; ++i) {
      for (int j = k; j < n; ++j) {
        if (std::fabs(a[i * n + j]) > best) {
          best = std::fabs(a[i * n + j]);
          pivot_row[k] = i;
          pivot_column[k] = j;
        }
      }
    }
    if (static_cast<double>(best) < 1e-12) return;
    if (pivot_row[k] != k) swap_rows(a, n, k, pivot_row[k]);
    if (pivot_column[k] != k) swap_columns(a, n, k, pivot_column[k]);
    float& diagonal = a[k * n + k];
    // From here the diagonal holds the pivot's reciprocal, which the row scaling and the column
    // step below both use.
    diagonal = 1.0f / diagonal;
    for (int j = 0; j < n; ++j) {
      if (j != k) a[k * n + j] *= diagonal;
    }
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      for (int j = 0; j < n; ++j) {
        // Column k is skipped because its old value is the factor for the whole row; it is
        // replaced only in the next loop.
        if (j != k) a[i * n + j] -= a[i * n + k] * a[k * n + j];
      }
    }
    for (int i = 0; i < n; ++i) {
      if (i != k) a[i * n + k] = -a[i * n + k] * diagonal;
    }
  }
  // Undoes the pivoting in reverse order with the roles exchanged: a column swap in the source is
  // a row swap in the inverse, and the other way round.
  for (int k = n - 1; k >= 0; --k) {
    if (pivot_column[k] != k) swap_rows(a, n, k, pivot_column[k]);
    if (pivot_row[k] != k) swap_columns(a, n, k, pivot_row[k]);
  }
}

}  // namespace

extern "C" {

void qfmMatrixInverse(const float* source, float* destination, int32_t n) {
  if (!source || !destination) return;
  if (n == 3) return invert_3(source, destination);
  if (n == 2) return invert_2(source, destination);
  invert_gauss_jordan(source, destination, n);
}

// The unnamed parameter is ignored: b is taken to have columns_a rows. Sums go straight into c, so
// c must not overlap a or b.
void qfmMatrixMulti(const float* a, int32_t rows_a, int32_t columns_a, const float* b, int32_t,
                    int32_t columns_b, float* c) {
  if (!a || !b || !c) return;
  for (int32_t i = 0; i < rows_a; ++i) {
    for (int32_t j = 0; j < columns_b; ++j) {
      float sum = 0;
      for (int32_t k = 0; k < columns_a; ++k) sum += a[i * columns_a + k] * b[k * columns_b + j];
      c[i * columns_b + j] = sum;
    }
  }
}

}  // extern "C"
}  // namespace quarnel
