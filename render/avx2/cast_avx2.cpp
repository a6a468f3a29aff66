// The fast cast's kernels for processors with AVX2: the set-up and the last steps of four
// columns at once, each step the vector form of the scalar one in fast_cast_steps.h, with the
// same argument and guard.
#include <immintrin.h>

#include "render/avx2/private/avx2_parts.h"
#include "render/private/cast_kernels.h"
#include "render/private/fast_cast_steps.h"
#include "render/private/kernels.h"

namespace render::avx2 {

using cast_detail::Finishing;
using cast_detail::kDroppedBits;
using cast_detail::kLargestConverted;
using cast_detail::kLargestStoredMagnitude;
using cast_detail::kMidpointBits;
using cast_detail::kSmallestNormalFloat32;
using cast_detail::kTextureGuardScale;
using cast_detail::Rays;
using cast_detail::Starting;

namespace {

constexpr int kLanes = kCastLanes;
constexpr double kSmallestInt16 = -32768;
constexpr double kLargestInt16 = 32767;
constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

MAZEWALK_AVX2_STEP __m256d Magnitude(__m256d value) {
  return _mm256_andnot_pd(_mm256_set1_pd(-0.0), value);
}

MAZEWALK_AVX2_STEP __m256d Below(__m256d value, double bound) {
  return _mm256_cmp_pd(value, _mm256_set1_pd(bound), _CMP_LT_OQ);
}

// ExactSum on four lanes: the two-sum error is zero.
MAZEWALK_AVX2_STEP __m256d ExactSums(__m256d a, __m256d b, __m256d& sum) {
  sum = _mm256_add_pd(a, b);
  const __m256d bPart = _mm256_sub_pd(sum, a);
  const __m256d aPart = _mm256_sub_pd(sum, bPart);
  const __m256d error = _mm256_add_pd(_mm256_sub_pd(a, aPart), _mm256_sub_pd(b, bPart));
  return _mm256_cmp_pd(error, _mm256_setzero_pd(), _CMP_EQ_OQ);
}

// WallEdge on four lanes: sign x floor(eye x invDepth) + offset, the product exact, the floor
// exact, the result within int16.
MAZEWALK_AVX2_STEP __m256d WallEdges(double eye, __m256d invDepth, double sign, double offset,
                                     __m256d& fits) {
  const __m256d product = _mm256_mul_pd(_mm256_set1_pd(eye), invDepth);
  const __m256d edge = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(sign), _mm256_floor_pd(product)),
                                     _mm256_set1_pd(offset));
  fits =
      _mm256_and_pd(Below(Magnitude(product), kLargestConverted),
                    _mm256_and_pd(_mm256_cmp_pd(edge, _mm256_set1_pd(kSmallestInt16), _CMP_GE_OQ),
                                  _mm256_cmp_pd(edge, _mm256_set1_pd(kLargestInt16), _CMP_LE_OQ)));
  return edge;
}

// TextureColumn on four lanes (the position's exactness is the caller's).
MAZEWALK_AVX2_STEP __m256d TextureColumnLanes(double position, __m128 rx, __m128 ry,
                                              __m256d invDepth, __m256d& fits) {
  __m256d ray;
  const __m256d rayExact = ExactSums(_mm256_cvtps_pd(rx), _mm256_cvtps_pd(ry), ray);
  const __m256d alongRay = _mm256_div_pd(ray, invDepth);
  const __m256d scaled = _mm256_mul_pd(_mm256_add_pd(_mm256_set1_pd(position), alongRay),
                                       _mm256_set1_pd(kTexelsPerCell));
  const __m256d rounded = _mm256_round_pd(scaled, kNearest);  // ties to even, as cvtsd2si
  const __m256d apart = Magnitude(_mm256_sub_pd(scaled, rounded));
  const __m256d margin =
      _mm256_mul_pd(_mm256_add_pd(_mm256_set1_pd(std::fabs(position)), Magnitude(alongRay)),
                    _mm256_set1_pd(kTexelsPerCell * kTextureGuardScale));
  const __m256d clear =
      _mm256_cmp_pd(Magnitude(_mm256_sub_pd(apart, _mm256_set1_pd(0.5))), margin, _CMP_GT_OQ);
  fits = _mm256_and_pd(_mm256_and_pd(rayExact, clear), Below(Magnitude(scaled), kLargestConverted));
  return rounded;
}

constexpr int kAllLanes = 0xF;

// StoresAsExtended on four lanes: the float32 store of each double, and the lanes where it is
// the store of the extended value (zero, or in float32's normal range and exact or off every
// float32 midpoint).
MAZEWALK_AVX2_STEP int StoresAsExtended(__m256d value, int exactLanes, __m128& stored) {
  stored = _mm256_cvtpd_ps(value);
  const __m256d magnitude = Magnitude(value);
  const int zero = _mm256_movemask_pd(_mm256_cmp_pd(value, _mm256_setzero_pd(), _CMP_EQ_OQ));
  const int inRange = _mm256_movemask_pd(
      _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_set1_pd(kSmallestNormalFloat32), _CMP_GE_OQ),
                    _mm256_cmp_pd(magnitude, _mm256_set1_pd(kLargestStoredMagnitude), _CMP_LE_OQ)));
  const __m256i dropped = _mm256_and_si256(
      _mm256_castpd_si256(value), _mm256_set1_epi64x(static_cast<long long>(kDroppedBits)));
  const int midpoint = _mm256_movemask_pd(_mm256_castsi256_pd(
      _mm256_cmpeq_epi64(dropped, _mm256_set1_epi64x(static_cast<long long>(kMidpointBits)))));
  return zero | (inRange & (exactLanes | (~midpoint & kAllLanes)));
}

// RayComponent on four lanes: base -+ c x spread, the product exact.
MAZEWALK_AVX2_STEP int RayComponents(float base, __m256d c, float spread, bool subtract,
                                     __m128& component) {
  __m256d product = _mm256_mul_pd(c, _mm256_set1_pd(spread));
  if (subtract) product = _mm256_sub_pd(_mm256_setzero_pd(), product);
  __m256d sum;
  const int exact = _mm256_movemask_pd(ExactSums(_mm256_set1_pd(base), product, sum));
  return StoresAsExtended(sum, exact, component);
}

// FirstBoundaryDistance on four lanes: every branch formed, the comparisons pick one.
MAZEWALK_AVX2_STEP int BoundaryDistances(__m128 component, float fraction, double numerator,
                                         bool numeratorExact, __m128& distance, __m128& step) {
  const __m128 negative = _mm_cmplt_ps(component, _mm_set1_ps(kNearZeroNegative));
  const __m128 positive = _mm_cmpgt_ps(component, _mm_set1_ps(kNearZeroPositive));
  const __m128 negativeDistance = _mm_div_ps(_mm_set1_ps(-fraction), component);
  const __m128 negativeStep = _mm_div_ps(_mm_set1_ps(-kUnitsPerCell), component);
  const __m128 positiveStep = _mm_div_ps(_mm_set1_ps(kUnitsPerCell), component);
  __m128 positiveDistance;
  const int positiveStored = StoresAsExtended(
      _mm256_div_pd(_mm256_set1_pd(numerator), _mm256_cvtps_pd(component)), 0, positiveDistance);
  distance =
      _mm_blendv_ps(_mm_blendv_ps(_mm_set1_ps(kNoCrossingDistance), negativeDistance, negative),
                    positiveDistance, positive);
  step = _mm_blendv_ps(_mm_blendv_ps(_mm_setzero_ps(), negativeStep, negative), positiveStep,
                       positive);
  const int positiveLanes = _mm_movemask_ps(positive);
  const int positiveFits = numeratorExact ? positiveStored : 0;
  return (~positiveLanes | positiveFits) & kAllLanes;
}

// Whole numbers within int16 (or in texU's case within 2^30) to int16, four lanes.
MAZEWALK_AVX2_STEP void StoreInt16(__m256d values, std::int32_t mask, std::int16_t* to) {
  alignas(16) std::int32_t lanes[kLanes];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes),
                  _mm_and_si128(_mm256_cvttpd_epi32(values), _mm_set1_epi32(mask)));
  for (int lane = 0; lane < kLanes; ++lane) to[lane] = static_cast<std::int16_t>(lanes[lane]);
}

MAZEWALK_AVX2 int SetUpRays(const Starting& starting, std::size_t col, Rays& rays) {
  const int first = static_cast<int>(col) - kCentreColumn;
  const __m256d c = _mm256_cvtepi32_pd(_mm_setr_epi32(first, first + 1, first + 2, first + 3));
  __m128 rx;
  __m128 ry;
  __m128 distX;
  __m128 distY;
  __m128 stepX;
  __m128 stepY;
  const int fits = RayComponents(starting.rayBaseX, c, starting.raySpreadX, true, rx) &
                   RayComponents(starting.rayBaseY, c, starting.raySpreadY, false, ry) &
                   BoundaryDistances(rx, starting.fracX, starting.numeratorX,
                                     starting.numeratorXExact, distX, stepX) &
                   BoundaryDistances(ry, starting.fracY, starting.numeratorY,
                                     starting.numeratorYExact, distY, stepY);
  _mm_storeu_ps(&rays.rx[col], rx);
  _mm_storeu_ps(&rays.ry[col], ry);
  _mm_storeu_ps(&rays.distX[col], distX);
  _mm_storeu_ps(&rays.distY[col], distY);
  _mm_storeu_ps(&rays.stepX[col], stepX);
  _mm_storeu_ps(&rays.stepY[col], stepY);
  _mm_storeu_ps(&rays.hitDistance[col], _mm_set1_ps(1.0f));
  for (std::size_t lane = 0; lane < kLanes; ++lane) rays.hitCode[col + lane] = 0;
  return fits;
}

MAZEWALK_AVX2 int TextureColumns(double position, const float* rx, const float* ry,
                                 const float* invDepth, std::int16_t* texU) {
  __m256d fits;
  const __m256d rounded = TextureColumnLanes(position, _mm_loadu_ps(rx), _mm_loadu_ps(ry),
                                             _mm256_cvtps_pd(_mm_loadu_ps(invDepth)), fits);
  StoreInt16(rounded, kTexelMask, texU);
  return _mm256_movemask_pd(fits);
}

// Every lane's values are stored; a lane whose guard fired is cast again by the reference,
// which overwrites all of its fields.
MAZEWALK_AVX2 int FinishColumns(const Finishing& finishing, const Rays& rays, std::size_t col,
                                ColumnBuffers& buffers) {
  const __m128 distance = _mm_loadu_ps(&rays.hitDistance[col]);
  const __m128 invDepth = _mm_div_ps(_mm_set1_ps(kUnitsPerCell), distance);  // all float32
  const __m256d inverse = _mm256_cvtps_pd(invDepth);
  const __m128 rx = _mm_loadu_ps(&rays.rx[col]);
  const __m128 ry = _mm_loadu_ps(&rays.ry[col]);
  __m256d topFits;
  __m256d bottomFits;
  __m256d texUFits;
  const __m256d top = WallEdges(finishing.aboveEye, inverse, -1, kAboveWallTop, topFits);
  const __m256d bottom = WallEdges(finishing.belowEye, inverse, 1, kBelowWallBottom, bottomFits);
  const __m256d texU = TextureColumnLanes(finishing.position, rx, ry, inverse, texUFits);
  _mm_storeu_ps(&buffers.rayX[col], rx);
  _mm_storeu_ps(&buffers.rayY[col], ry);
  StoreInt16(top, -1, &buffers.wallTop[col]);
  StoreInt16(bottom, -1, &buffers.wallBottom[col]);
  StoreInt16(texU, kTexelMask, &buffers.texU[col]);
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    // code rem 5, the sign following the code, as C++ gives it; 5 never faults.
    buffers.wallTexture[col + lane] =
        static_cast<std::int16_t>(rays.hitCode[col + lane] % world::kTextureCount);
  }
  const int positive = _mm_movemask_ps(_mm_cmpgt_ps(distance, _mm_setzero_ps()));
  return positive & _mm256_movemask_pd(_mm256_and_pd(_mm256_and_pd(topFits, bottomFits), texUFits));
}

}  // namespace

void InitCastKernels(Kernels& kernels) {
  kernels.setUpRays = SetUpRays;
  kernels.finishColumns = FinishColumns;
  kernels.textureColumns = TextureColumns;
}

}  // namespace render::avx2
