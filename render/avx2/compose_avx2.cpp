// The composition's kernel for processors with AVX2 and FMA: eight pixels of a row per step.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>

#include "render/avx2/private/avx2_parts.h"
#include "render/private/compose_kernels.h"
#include "render/private/fast_composer.h"
#include "render/private/frame_target.h"
#include "render/render_constants.h"
#include "runtime/run_time.h"

namespace render::avx2 {

using compose_detail::ExactFloorByte;
using compose_detail::kLanes;

namespace {

constexpr int kAllLanes = 0xFF;

// 1.5 x 2^23: a float32 sum with it lies in [2^23, 2^24), where the spacing is exactly 1.
constexpr float kRoundingConstant = 12582912.0f;

struct Lanes {
  __m256 rayX;
  __m256 rayY;
  __m256i wallTop;
  __m256i wallBottom;
  __m256i wallBase;
  __m256i span;
  __m256i stepQuotient;
  __m256i stepRemainder;
  __m256i texV;
  __m256i remainder;
};

MAZEWALK_AVX2_STEP __m256i LoadInts(const std::int32_t* at) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
}

MAZEWALK_AVX2_STEP Lanes LoadLanes(const ComposeColumns& columns, int group) {
  const auto at = static_cast<std::size_t>(group);
  Lanes lanes{};
  lanes.rayX = _mm256_load_ps(&columns.rayX[at]);
  lanes.rayY = _mm256_load_ps(&columns.rayY[at]);
  lanes.wallTop = LoadInts(&columns.wallTop[at]);
  lanes.wallBottom = LoadInts(&columns.wallBottom[at]);
  lanes.wallBase = LoadInts(&columns.wallBase[at]);
  lanes.span = LoadInts(&columns.span[at]);
  lanes.stepQuotient = LoadInts(&columns.stepQuotient[at]);
  lanes.stepRemainder = LoadInts(&columns.stepRemainder[at]);
  return lanes;
}

// The texture row at row r, floor((r - wallTop) x 32 / span), and its remainder: one float32
// division rounds the exact quotient n / span once, and its floor is the exact floor while
// |n| + span < 2^24 (a quotient within 1 / span of an integer k would need |k| x span >= 2^24
// to round onto k). Here |n| <= (200 + 32768) x 32 and span <= 32767, far below that.
MAZEWALK_AVX2_STEP void StartWalls(Lanes& lanes, int r) {
  const __m256i numerator =
      _mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(r), lanes.wallTop), kTexelRowShift);
  const __m256 quotient =
      _mm256_div_ps(_mm256_cvtepi32_ps(numerator), _mm256_cvtepi32_ps(lanes.span));
  lanes.texV = _mm256_cvtps_epi32(_mm256_floor_ps(quotient));
  lanes.remainder = _mm256_sub_epi32(numerator, _mm256_mullo_epi32(lanes.texV, lanes.span));
}

// Sky: one FMA rounds the exact product rx x d (at most 48 bits) once onto the integer grid
// of [2^23, 2^24), ties to even; the constant is a multiple of 32, so the low five mantissa
// bits are the rounded product AND 31, as the extended path gives. Valid while |rx x d| < 2^22
// (FastCompositionApplies).
MAZEWALK_AVX2_STEP __m256i SkyIndices(const Lanes& lanes, __m256 d) {
  const __m256 constant = _mm256_set1_ps(kRoundingConstant);
  const __m256i mask = _mm256_set1_epi32(kTexelMask);
  const __m256i i =
      _mm256_and_si256(_mm256_castps_si256(_mm256_fmadd_ps(lanes.rayX, d, constant)), mask);
  const __m256i j =
      _mm256_and_si256(_mm256_castps_si256(_mm256_fmadd_ps(lanes.rayY, d, constant)), mask);
  return _mm256_add_epi32(i, _mm256_slli_epi32(j, kTexelRowShift));
}

// One floor coordinate: the FMA rounds the exact sum rx x d + offset once to float32 and the
// conversion rounds that to an integer (ties to even). The extended path rounds the same sum
// to 64 bits first; half-integers are float32 values and rounding is monotone, so the two agree
// wherever the float32 sum is not exactly a half-integer. `apart` is the float32 sum less its
// rounded value, exact and at most 0.5 in size: 0.5 marks a lane for the extended fallback.
MAZEWALK_AVX2_STEP __m256i FloorCoordinate(__m256 ray, __m256 d, __m256 offset, __m256& apart) {
  const __m256 sum = _mm256_fmadd_ps(ray, d, offset);
  const __m256i rounded = _mm256_cvtps_epi32(sum);
  apart = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(sum, _mm256_cvtepi32_ps(rounded)));
  return _mm256_and_si256(rounded, _mm256_set1_epi32(kTexelMask));
}

// The floor's texel offsets within its texture, and in `halfway` the lanes whose first or
// second coordinate came out exactly half-way between two integers.
MAZEWALK_AVX2_STEP __m256i FloorIndices(const Lanes& lanes, const ComposeColumns& columns, __m256 d,
                                        int& halfway) {
  __m256 apartI;
  __m256 apartJ;
  const __m256i i = FloorCoordinate(lanes.rayX, d, _mm256_set1_ps(columns.floorOffsetX), apartI);
  const __m256i j = FloorCoordinate(lanes.rayY, d, _mm256_set1_ps(columns.floorOffsetY), apartJ);
  halfway = _mm256_movemask_ps(
      _mm256_cmp_ps(_mm256_max_ps(apartI, apartJ), _mm256_set1_ps(0.5f), _CMP_EQ_OQ));
  return _mm256_add_epi32(i, _mm256_slli_epi32(j, kTexelRowShift));
}

// The row's eight texel indices by class: sky above wallTop, wall above wallBottom, floor
// below. A run of one class (most of the frame) computes only that class.
MAZEWALK_AVX2_STEP __m256i RowIndices(const Lanes& lanes, const ComposeColumns& columns, int r,
                                      __m256 d, int& guardedLanes) {
  const __m256i row = _mm256_set1_epi32(r);
  const __m256i sky = _mm256_cmpgt_epi32(lanes.wallTop, row);
  const __m256i aboveBottom = _mm256_cmpgt_epi32(lanes.wallBottom, row);
  const int skyLanes = _mm256_movemask_ps(_mm256_castsi256_ps(sky));
  const int aboveBottomLanes = _mm256_movemask_ps(_mm256_castsi256_ps(aboveBottom));
  guardedLanes = 0;
  const __m256i skySection = _mm256_set1_epi32(TexelBytes::kSkySection);
  if (skyLanes == kAllLanes) return _mm256_add_epi32(SkyIndices(lanes, d), skySection);
  const __m256i wall = _mm256_add_epi32(lanes.wallBase, lanes.texV);
  if (skyLanes == 0 && aboveBottomLanes == kAllLanes) return wall;
  int halfway = 0;
  const __m256i floor = _mm256_add_epi32(FloorIndices(lanes, columns, d, halfway),
                                         _mm256_set1_epi32(TexelBytes::kFloorSection));
  const int floorLanes = ~(skyLanes | aboveBottomLanes) & kAllLanes;
  guardedLanes = halfway & floorLanes;
  if (floorLanes == kAllLanes) return floor;
  const __m256i wallOrFloor = _mm256_blendv_epi8(floor, wall, aboveBottom);
  return _mm256_blendv_epi8(wallOrFloor, _mm256_add_epi32(SkyIndices(lanes, d), skySection), sky);
}

// Guarded floor lanes: their byte again in extended precision. Rare, so kept out of line: inlined
// (as -O3 does), it spills the kernel's vectors and costs the whole composition about half again.
[[gnu::noinline, gnu::cold]] std::uint64_t PatchGuardedLanes(std::uint64_t word, int guardedLanes,
                                                             const ComposeColumns& columns,
                                                             int group, float d) {
  for (int lane = 0; lane < kLanes; ++lane) {
    if ((guardedLanes & (1 << lane)) == 0) continue;
    const std::uint64_t byte = ExactFloorByte(columns, group + lane, d);
    word = (word & ~(std::uint64_t{0xFF} << (8 * lane))) | (byte << (8 * lane));
  }
  return word;
}

// The texture row advances by 32 / span per screen row, carried as quotient and remainder:
// the same integers as dividing (r - wallTop) x 32 by span on every row.
MAZEWALK_AVX2_STEP void StepWalls(Lanes& lanes) {
  lanes.texV = _mm256_add_epi32(lanes.texV, lanes.stepQuotient);
  lanes.remainder = _mm256_add_epi32(lanes.remainder, lanes.stepRemainder);
  const __m256i noCarry = _mm256_cmpgt_epi32(lanes.span, lanes.remainder);
  lanes.remainder = _mm256_sub_epi32(lanes.remainder, _mm256_andnot_si256(noCarry, lanes.span));
  lanes.texV = _mm256_sub_epi32(lanes.texV, _mm256_andnot_si256(noCarry, _mm256_set1_epi32(-1)));
}

// The row's eight bytes from their texel indices: one load each from the texel bytes, which
// here beats the processor's gather by about two to one.
MAZEWALK_AVX2_STEP std::uint64_t LookUp(const std::uint8_t* texels, __m256i indices) {
  // The indices leave the vector two at a time (each one half of a 64-bit register).
  const __m128i low = _mm256_castsi256_si128(indices);
  const __m128i high = _mm256_extracti128_si256(indices, 1);
  const auto pair0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(low));
  const auto pair1 = static_cast<std::uint64_t>(_mm_extract_epi64(low, 1));
  const auto pair2 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(high));
  const auto pair3 = static_cast<std::uint64_t>(_mm_extract_epi64(high, 1));
  const auto texel = [texels](std::uint64_t pair, int half) {
    return texels[static_cast<std::uint32_t>(pair >> (32 * half))];
  };
  __m128i bytes = _mm_cvtsi32_si128(texel(pair0, 0));
  bytes = _mm_insert_epi8(bytes, texel(pair0, 1), 1);
  bytes = _mm_insert_epi8(bytes, texel(pair1, 0), 2);
  bytes = _mm_insert_epi8(bytes, texel(pair1, 1), 3);
  bytes = _mm_insert_epi8(bytes, texel(pair2, 0), 4);
  bytes = _mm_insert_epi8(bytes, texel(pair2, 1), 5);
  bytes = _mm_insert_epi8(bytes, texel(pair3, 0), 6);
  bytes = _mm_insert_epi8(bytes, texel(pair3, 1), 7);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes));
}

// Where a group's rows change class: above `skyEnd` every lane is sky, from `floorStart` on
// every lane is floor; the rows between take the general step.
struct GroupRuns {
  int skyEnd;
  int floorStart;
};

inline GroupRuns RunsOf(const ComposeColumns& columns, int group, int firstRow, int endRow) {
  int lowestTop = endRow;
  int lowestFloor = firstRow;
  for (int lane = 0; lane < kLanes; ++lane) {
    const auto at = static_cast<std::size_t>(group + lane);
    lowestTop = std::min(lowestTop, columns.wallTop[at]);
    lowestFloor = std::max({lowestFloor, columns.wallTop[at], columns.wallBottom[at]});
  }
  const int skyEnd = std::clamp(lowestTop, firstRow, endRow);
  return {.skyEnd = skyEnd, .floorStart = std::clamp(lowestFloor, skyEnd, endRow)};
}

class GroupPainter {
 public:
  MAZEWALK_AVX2_STEP GroupPainter(FrameTarget target, const ComposeColumns& columns, int group)
      : target_(target), columns_(columns), group_(group) {}

  MAZEWALK_AVX2_STEP void Sky(const Lanes& lanes, int firstRow, int endRow) {
    for (int r = firstRow; r < endRow; ++r) {
      Store(r, LookUp(columns_.texels + TexelBytes::kSkySection, SkyIndices(lanes, Distance(r))));
    }
  }

  MAZEWALK_AVX2_STEP void Mixed(Lanes& lanes, int firstRow, int endRow) {
    for (int r = firstRow; r < endRow; ++r) {
      int guardedLanes = 0;
      const __m256i indices = RowIndices(lanes, columns_, r, Distance(r), guardedLanes);
      Store(r, Patched(LookUp(columns_.texels, indices), guardedLanes, r));
      StepWalls(lanes);
    }
  }

  MAZEWALK_AVX2_STEP void Floor(const Lanes& lanes, int firstRow, int endRow) {
    for (int r = firstRow; r < endRow; ++r) {
      int guardedLanes = 0;
      const __m256i indices = FloorIndices(lanes, columns_, Distance(r), guardedLanes);
      const std::uint64_t word = LookUp(columns_.texels + TexelBytes::kFloorSection, indices);
      Store(r, Patched(word, guardedLanes, r));
    }
  }

 private:
  MAZEWALK_AVX2_STEP __m256 Distance(int r) const {
    return _mm256_broadcast_ss(&columns_.rowDistance[r]);
  }
  std::uint64_t Patched(std::uint64_t word, int guardedLanes, int r) const {
    if (guardedLanes == 0) return word;
    return PatchGuardedLanes(word, guardedLanes, columns_, group_, columns_.rowDistance[r]);
  }
  void Store(int r, std::uint64_t word) { target_.Store(r * kRowStride + group_, word); }

  FrameTarget target_;
  const ComposeColumns& columns_;
  const int group_;
};

MAZEWALK_AVX2 void ComposeBlock(FrameTarget target, const ComposeColumns& columns,
                                FrameBlock block) {
  const int firstRow = block.firstRow;
  const int endRow = block.endRow;
  for (int group = block.firstColumn; group < block.endColumn; group += kLanes) {
    const GroupRuns runs = RunsOf(columns, group, firstRow, endRow);
    Lanes lanes = LoadLanes(columns, group);
    GroupPainter painter(target, columns, group);
    painter.Sky(lanes, firstRow, runs.skyEnd);
    if (runs.skyEnd < runs.floorStart) {
      StartWalls(lanes, runs.skyEnd);
      painter.Mixed(lanes, runs.skyEnd, runs.floorStart);
    }
    painter.Floor(lanes, runs.floorStart, endRow);
  }
}

}  // namespace

void InitComposeKernels(Kernels& kernels) {
  kernels.composeBlock = ComposeBlock;
}

}  // namespace render::avx2
