// The composition's kernel for processors with AVX-512: a tile of eight rows of a group of eight
// columns per step, its 64 texel indices worked out sixteen lanes (two rows) at a time and its 64
// bytes looked up at once by byte permutes over the texel tables held in vectors.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/avx512/private/avx512_parts.h"
#include "render/private/compose_kernels.h"
#include "render/private/fast_composer.h"
#include "render/private/frame_target.h"
#include "render/render_constants.h"

// g++ 12's AVX-512 intrinsics start many results from a self-initialised "undefined" vector,
// which its -Wmaybe-uninitialized reports wherever they are inlined; the values are all set.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace render::avx512 {

using compose_detail::ExactFloorByte;
using compose_detail::kLanes;

namespace {

constexpr int kTileRows = 8;  // a tile: 8 rows x 8 columns, one vector of bytes
constexpr int kStepRows = 2;  // rows per sixteen lanes: lane k is column k % 8 of row k / 8
constexpr int kSteps = kTileRows / kStepRows;
constexpr int kStepLanes = 16;

// 1.5 x 2^23: a float32 sum with it lies in [2^23, 2^24), where the spacing is exactly 1.
constexpr float kRoundingConstant = 12582912.0f;

// The bytes of the tile's indices, in the tile's order, out of the two vectors that packing
// the four steps' int32 indices to 16 bits gives (packus works within 128-bit lanes: its lane k
// holds a's elements 4k ... 4k + 3, then b's). Byte p of the tile (row p / 8, column p % 8) is
// step p / 16's element p % 16; kLowBytes picks the low byte of its 16-bit index, the next byte
// is the high one.
constexpr std::array<std::uint8_t, 64> TileOrder(int byteOfIndex) {
  std::array<std::uint8_t, 64> order{};
  for (int p = 0; p < 64; ++p) {
    const int step = p / kStepLanes;
    const int element = p % kStepLanes;
    const int word = 8 * (element / 4) + element % 4 + 4 * (step % 2);
    order[static_cast<std::size_t>(p)] =
        static_cast<std::uint8_t>(2 * word + byteOfIndex + (step >= 2 ? 64 : 0));
  }
  return order;
}
alignas(64) constexpr std::array<std::uint8_t, 64> kLowBytes = TileOrder(0);
alignas(64) constexpr std::array<std::uint8_t, 64> kHighBytes = TileOrder(1);

// Each column's offset in a group's wall strips (32 bytes a column), for both rows of a step.
alignas(64) constexpr std::array<std::int32_t, kStepLanes> kStripOffsets{
    0, 32, 64, 96, 128, 160, 192, 224, 0, 32, 64, 96, 128, 160, 192, 224};
// The row of each lane within its step.
alignas(64) constexpr std::array<std::int32_t, kStepLanes> kRowOfLane{0, 0, 0, 0, 0, 0, 0, 0,
                                                                      1, 1, 1, 1, 1, 1, 1, 1};

// The four steps' indices of a tile (each below 2^16), as the tile's low and high bytes.
struct TileIndices {
  __m512i low;
  __m512i high;
};

MAZEWALK_AVX512_STEP TileIndices Pack(const __m512i (&indices)[kSteps], bool withHigh) {
  const __m512i first = _mm512_packus_epi32(indices[0], indices[1]);
  const __m512i second = _mm512_packus_epi32(indices[2], indices[3]);
  TileIndices tile{};
  tile.low = _mm512_permutex2var_epi8(first, _mm512_load_si512(kLowBytes.data()), second);
  if (withHigh) {
    tile.high = _mm512_permutex2var_epi8(first, _mm512_load_si512(kHighBytes.data()), second);
  }
  return tile;
}

// 64 bytes of a 1024-byte section at once: each permute takes 128 bytes by the index's low seven
// bits, and bits 7, 8 and 9 choose among the eight.
MAZEWALK_AVX512_STEP __m512i LookUpSection(const std::uint8_t* section, const TileIndices& tile) {
  const __mmask64 bit7 = _mm512_movepi8_mask(tile.low);
  const __mmask64 bit8 = _mm512_test_epi8_mask(tile.high, _mm512_set1_epi8(1));
  const __mmask64 bit9 = _mm512_test_epi8_mask(tile.high, _mm512_set1_epi8(2));
  __m512i quarters[4];
  for (int q = 0; q < 4; ++q) {
    const std::uint8_t* at = section + 256 * q;
    const __m512i lower =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(at), tile.low, _mm512_loadu_si512(at + 64));
    const __m512i upper = _mm512_permutex2var_epi8(_mm512_loadu_si512(at + 128), tile.low,
                                                   _mm512_loadu_si512(at + 192));
    quarters[q] = _mm512_mask_blend_epi8(bit7, lower, upper);
  }
  const __m512i firstHalf = _mm512_mask_blend_epi8(bit8, quarters[0], quarters[1]);
  const __m512i secondHalf = _mm512_mask_blend_epi8(bit8, quarters[2], quarters[3]);
  return _mm512_mask_blend_epi8(bit9, firstHalf, secondHalf);
}

// A group's wall texels: each column's strip of its texture (texel texV of column k at byte
// 32k + texV), 256 bytes in four vectors. The last strip of the last texture ends where the sky's
// section begins, so every load stays within the texel bytes.
struct WallStrips {
  __m512i pairs[4];
};

MAZEWALK_AVX512_STEP WallStrips LoadStrips(const ComposeColumns& columns, int group) {
  WallStrips strips{};
  for (int pair = 0; pair < 4; ++pair) {
    const auto at = static_cast<std::size_t>(group + 2 * pair);
    const auto* first = reinterpret_cast<const __m256i*>(columns.texels + columns.wallBase[at]);
    const auto* second =
        reinterpret_cast<const __m256i*>(columns.texels + columns.wallBase[at + 1]);
    strips.pairs[pair] = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(first)),
                                            _mm256_loadu_si256(second), 1);
  }
  return strips;
}

MAZEWALK_AVX512_STEP __m512i LookUpWalls(const WallStrips& strips, __m512i low) {
  const __m512i left = _mm512_permutex2var_epi8(strips.pairs[0], low, strips.pairs[1]);
  const __m512i right = _mm512_permutex2var_epi8(strips.pairs[2], low, strips.pairs[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(low), left, right);
}

// The texture rows gained over some screen rows, as the quotient and remainder (below span) of
// their number x 32 / span.
struct RowGain {
  __m512i quotient;
  __m512i remainder;
};

// Two gains added, or a gain added to the texture row and remainder of a row: as both
// remainders are below span, their sum carries at most once.
MAZEWALK_AVX512_STEP RowGain Add(const RowGain& first, const RowGain& second, __m512i span) {
  const __m512i sum = _mm512_add_epi32(first.remainder, second.remainder);
  const __mmask16 carry = _mm512_cmpge_epi32_mask(sum, span);
  const __m512i quotient = _mm512_add_epi32(first.quotient, second.quotient);
  return {.quotient = _mm512_mask_add_epi32(quotient, carry, quotient, _mm512_set1_epi32(1)),
          .remainder = _mm512_mask_sub_epi32(sum, carry, sum, span)};
}

// Sixteen lanes: the group's eight columns twice over, for a step's two rows.
struct Lanes {
  __m512 rayX;
  __m512 rayY;
  __m512i wallTop;
  __m512i wallBottom;
  __m512i span;
  // The texture rows gained from a tile's first step to its steps 1, 2 and 3, and to the next
  // tile's first: each step's texture row comes from the tile's first alone, so that the steps
  // do not wait on each other.
  RowGain gains[kSteps];
  // Texture row and remainder of the tile's first step.
  RowGain walls;
};

MAZEWALK_AVX512_STEP __m512i LoadInts(const std::int32_t* at) {
  return _mm512_broadcast_i32x8(_mm256_load_si256(reinterpret_cast<const __m256i*>(at)));
}

// A step's gain of two rows from one row's (quotient q and remainder s of 32 / span, s < span):
// 64 / span is 2q + 2s / span, and 2s < 2 span carries at most once; the others are its sums.
MAZEWALK_AVX512_STEP Lanes LoadLanes(const ComposeColumns& columns, int group) {
  const auto at = static_cast<std::size_t>(group);
  Lanes lanes{};
  lanes.rayX = _mm512_broadcast_f32x8(_mm256_load_ps(&columns.rayX[at]));
  lanes.rayY = _mm512_broadcast_f32x8(_mm256_load_ps(&columns.rayY[at]));
  lanes.wallTop = LoadInts(&columns.wallTop[at]);
  lanes.wallBottom = LoadInts(&columns.wallBottom[at]);
  lanes.span = LoadInts(&columns.span[at]);
  const RowGain row = {.quotient = LoadInts(&columns.stepQuotient[at]),
                       .remainder = LoadInts(&columns.stepRemainder[at])};
  lanes.gains[0] = Add(row, row, lanes.span);
  lanes.gains[1] = Add(lanes.gains[0], lanes.gains[0], lanes.span);
  lanes.gains[2] = Add(lanes.gains[1], lanes.gains[0], lanes.span);
  lanes.gains[3] = Add(lanes.gains[1], lanes.gains[1], lanes.span);
  return lanes;
}

MAZEWALK_AVX512_STEP __m512i RowsOf(int r) {
  return _mm512_add_epi32(_mm512_set1_epi32(r), _mm512_load_si512(kRowOfLane.data()));
}

// The texture rows at rows r and r + 1, floor((row - wallTop) x 32 / span), and their
// remainders: as in the AVX2 unit, one float32 division rounds the exact quotient n / span once,
// and its floor is the exact floor while |n| + span < 2^24; here |n| <= (200 + 32768) x 32 and
// span <= 32767, far below that.
MAZEWALK_AVX512_STEP void StartWalls(Lanes& lanes, int r) {
  const __m512i numerator =
      _mm512_slli_epi32(_mm512_sub_epi32(RowsOf(r), lanes.wallTop), kTexelRowShift);
  const __m512 quotient =
      _mm512_div_ps(_mm512_cvtepi32_ps(numerator), _mm512_cvtepi32_ps(lanes.span));
  lanes.walls.quotient =
      _mm512_cvt_roundps_epi32(quotient, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  lanes.walls.remainder =
      _mm512_sub_epi32(numerator, _mm512_mullo_epi32(lanes.walls.quotient, lanes.span));
}

// A wall lane's texture row lies in 0 ... 31 (its row is within the span); the others' bytes
// are not used, and the mask keeps their index within the strips.
MAZEWALK_AVX512_STEP __m512i StripIndices(__m512i texV) {
  return _mm512_add_epi32(_mm512_and_si512(texV, _mm512_set1_epi32(kTexelMask)),
                          _mm512_load_si512(kStripOffsets.data()));
}

// The tile's four steps' strip indices, the texture rows then moved on to the next tile's: the
// same integers as dividing afresh on every row.
MAZEWALK_AVX512_STEP void WallTile(Lanes& lanes, __m512i (&indices)[kSteps]) {
  indices[0] = StripIndices(lanes.walls.quotient);
#pragma GCC unroll 3
  for (int step = 1; step < kSteps; ++step) {
    indices[step] = StripIndices(Add(lanes.walls, lanes.gains[step - 1], lanes.span).quotient);
  }
  lanes.walls = Add(lanes.walls, lanes.gains[kSteps - 1], lanes.span);
}

// Sky: as in the AVX2 unit, one FMA rounds the exact product rx x d (at most 48 bits) once onto
// the integer grid of [2^23, 2^24), ties to even; the constant is a multiple of 32, so the low
// five mantissa bits are the rounded product AND 31. Valid while |rx x d| < 2^22
// (FastCompositionApplies).
MAZEWALK_AVX512_STEP __m512i SkyIndices(const Lanes& lanes, __m512 d) {
  const __m512 constant = _mm512_set1_ps(kRoundingConstant);
  const __m512i mask = _mm512_set1_epi32(kTexelMask);
  const __m512i i =
      _mm512_and_si512(_mm512_castps_si512(_mm512_fmadd_ps(lanes.rayX, d, constant)), mask);
  const __m512i j =
      _mm512_and_si512(_mm512_castps_si512(_mm512_fmadd_ps(lanes.rayY, d, constant)), mask);
  return _mm512_add_epi32(i, _mm512_slli_epi32(j, kTexelRowShift));
}

// One floor coordinate, as in the AVX2 unit: the FMA rounds the exact sum rx x d + offset once to
// float32 and the conversion rounds that to an integer, ties to even; the extended path agrees
// wherever the float32 sum is not exactly a half-integer. `apart` is the float32 sum less its
// rounded value, exact and at most 0.5 in size: 0.5 marks a lane for the extended fallback.
MAZEWALK_AVX512_STEP __m512i FloorCoordinate(__m512 ray, __m512 d, __m512 offset, __m512& apart) {
  const __m512 sum = _mm512_fmadd_ps(ray, d, offset);
  const __m512i rounded = _mm512_cvtps_epi32(sum);
  apart = _mm512_abs_ps(_mm512_sub_ps(sum, _mm512_cvtepi32_ps(rounded)));
  return _mm512_and_si512(rounded, _mm512_set1_epi32(kTexelMask));
}

// The floor's texel offsets within its texture, and in `halfway` the lanes whose first or second
// coordinate came out exactly half-way between two integers.
MAZEWALK_AVX512_STEP __m512i FloorIndices(const Lanes& lanes, const ComposeColumns& columns,
                                          __m512 d, __mmask16& halfway) {
  __m512 apartI;
  __m512 apartJ;
  const __m512i i = FloorCoordinate(lanes.rayX, d, _mm512_set1_ps(columns.floorOffsetX), apartI);
  const __m512i j = FloorCoordinate(lanes.rayY, d, _mm512_set1_ps(columns.floorOffsetY), apartJ);
  halfway = _mm512_cmp_ps_mask(_mm512_max_ps(apartI, apartJ), _mm512_set1_ps(0.5f), _CMP_EQ_OQ);
  return _mm512_add_epi32(i, _mm512_slli_epi32(j, kTexelRowShift));
}

// Step s's sixteen lanes as bits 16s ... 16s + 15 of the tile's mask.
inline std::uint64_t TileBits(__mmask16 lanes, int step) {
  return std::uint64_t{lanes} << (kStepLanes * step);
}

// Where a group's rows change class: above `skyEnd` every lane is sky, from `floorStart` on
// every lane is floor; the rows between take the general step, but for those from `wallStart`
// to `wallEnd`, where every lane is wall (none when wallStart >= wallEnd).
struct GroupRuns {
  int skyEnd;
  int floorStart;
  int wallStart;
  int wallEnd;
};

inline GroupRuns RunsOf(const ComposeColumns& columns, int group, int firstRow, int endRow) {
  int lowestTop = endRow;
  int lowestFloor = firstRow;
  int highestTop = firstRow;
  int highestBottom = endRow;
  for (int lane = 0; lane < kLanes; ++lane) {
    const auto at = static_cast<std::size_t>(group + lane);
    lowestTop = std::min(lowestTop, columns.wallTop[at]);
    lowestFloor = std::max({lowestFloor, columns.wallTop[at], columns.wallBottom[at]});
    highestTop = std::max(highestTop, columns.wallTop[at]);
    highestBottom = std::min(highestBottom, columns.wallBottom[at]);
  }
  const int skyEnd = std::clamp(lowestTop, firstRow, endRow);
  return {.skyEnd = skyEnd,
          .floorStart = std::clamp(lowestFloor, skyEnd, endRow),
          .wallStart = highestTop,
          .wallEnd = highestBottom};
}

// Guarded floor pixels of a tile: their byte again in extended precision. Rare, so kept out of
// line, as in the AVX2 unit.
[[gnu::noinline, gnu::cold]] void PatchGuardedPixels(std::uint8_t* tile, std::uint64_t guarded,
                                                     const ComposeColumns& columns, int group,
                                                     int r) {
  for (int p = 0; p < 64; ++p) {
    if ((guarded >> p & 1) == 0) continue;
    tile[p] = ExactFloorByte(columns, group + p % kLanes, columns.rowDistance[r + p / kLanes]);
  }
}

// A tile's eight row distances (StepDistances spreads each step's two over its lanes).
struct TileDistances {
  __m256 rows;
};

class GroupPainter {
 public:
  MAZEWALK_AVX512_STEP GroupPainter(FrameTarget target, const ComposeColumns& columns, int group)
      : target_(target), columns_(columns), group_(group) {}

  MAZEWALK_AVX512_STEP void Sky(const Lanes& lanes, int firstRow, int endRow) {
    for (int r = firstRow; r < endRow; r += kTileRows) {
      const TileDistances distances = DistancesOf(r, endRow);
      __m512i indices[kSteps];
#pragma GCC unroll 4
      for (int step = 0; step < kSteps; ++step) {
        indices[step] = SkyIndices(lanes, StepDistances(distances, step));
      }
      Store(r, endRow, LookUpSection(Section(TexelBytes::kSkySection), Pack(indices, true)), 0);
    }
  }

  // Each class's indices are worked out only where the tile has a pixel of it: in a wall's rows
  // most tiles are wall alone.
  MAZEWALK_AVX512_STEP void Mixed(Lanes& lanes, int firstRow, int endRow, const GroupRuns& runs) {
    const WallStrips strips = LoadStrips(columns_, group_);
    for (int r = firstRow; r < endRow; r += kTileRows) {
      __m512i walls[kSteps];
      if (r >= runs.wallStart && r + kTileRows <= runs.wallEnd) {
        WallTile(lanes, walls);
        Store(r, endRow, LookUpWalls(strips, Pack(walls, false).low), 0);
        continue;
      }
      std::uint64_t skyPixels = 0;
      std::uint64_t floorPixels = 0;
#pragma GCC unroll 4
      for (int step = 0; step < kSteps; ++step) {
        const __m512i rows = RowsOf(r + kStepRows * step);
        const __mmask16 skyLanes = _mm512_cmpgt_epi32_mask(lanes.wallTop, rows);
        const __mmask16 aboveBottom = _mm512_cmpgt_epi32_mask(lanes.wallBottom, rows);
        skyPixels |= TileBits(skyLanes, step);
        floorPixels |= TileBits(static_cast<__mmask16>(~(skyLanes | aboveBottom)), step);
      }
      WallTile(lanes, walls);
      __m512i bytes = LookUpWalls(strips, Pack(walls, false).low);
      std::uint64_t guarded = 0;
      if ((skyPixels | floorPixels) != 0) {
        const TileDistances distances = DistancesOf(r, endRow);
        if (floorPixels != 0) {
          bytes = _mm512_mask_mov_epi8(bytes, floorPixels, FloorBytes(lanes, distances, guarded));
          guarded &= floorPixels;
        }
        if (skyPixels != 0) {
          __m512i sky[kSteps];
#pragma GCC unroll 4
          for (int step = 0; step < kSteps; ++step) {
            sky[step] = SkyIndices(lanes, StepDistances(distances, step));
          }
          const __m512i skyBytes = LookUpSection(Section(TexelBytes::kSkySection), Pack(sky, true));
          bytes = _mm512_mask_mov_epi8(bytes, skyPixels, skyBytes);
        }
      }
      Store(r, endRow, bytes, guarded);
    }
  }

  MAZEWALK_AVX512_STEP void Floor(const Lanes& lanes, int firstRow, int endRow) {
    for (int r = firstRow; r < endRow; r += kTileRows) {
      std::uint64_t guarded = 0;
      const __m512i bytes = FloorBytes(lanes, DistancesOf(r, endRow), guarded);
      Store(r, endRow, bytes, guarded);
    }
  }

 private:
  // The floor's bytes of a tile, and in `guarded` the pixels whose sum came out half-way.
  MAZEWALK_AVX512_STEP __m512i FloorBytes(const Lanes& lanes, const TileDistances& distances,
                                          std::uint64_t& guarded) const {
    __m512i indices[kSteps];
#pragma GCC unroll 4
    for (int step = 0; step < kSteps; ++step) {
      __mmask16 halfway = 0;
      indices[step] = FloorIndices(lanes, columns_, StepDistances(distances, step), halfway);
      guarded |= TileBits(halfway, step);
    }
    return LookUpSection(Section(TexelBytes::kFloorSection), Pack(indices, true));
  }

  // Rows r ... r + 7's distances; a row at or past the end (a tile's tail) is not read and takes
  // distance 0, its pixels are not stored.
  MAZEWALK_AVX512_STEP TileDistances DistancesOf(int r, int endRow) const {
    const int rows = std::min(kTileRows, endRow - r);
    const auto valid = static_cast<__mmask8>((1u << rows) - 1);
    return {.rows = _mm256_maskz_loadu_ps(valid, columns_.rowDistance + r)};
  }
  // Step s's rows, 2s and 2s + 1 of the tile, each over its eight lanes.
  MAZEWALK_AVX512_STEP static __m512 StepDistances(const TileDistances& distances, int step) {
    const __m512i pick =
        _mm512_add_epi32(_mm512_load_si512(kRowOfLane.data()), _mm512_set1_epi32(2 * step));
    return _mm512_permutexvar_ps(pick, _mm512_castps256_ps512(distances.rows));
  }
  const std::uint8_t* Section(int offset) const {
    return columns_.texels + offset;
  }

  // The tile's rows before endRow, the end of its run (never past the block's), patched where
  // guarded: the rows after it are the next run's, or another block's. The words leave the
  // vector by extraction: read back from memory after a 64-byte store, they wait for it.
  MAZEWALK_AVX512_STEP void Store(int r, int endRow, __m512i bytes, std::uint64_t guarded) {
    const int rows = std::min(kTileRows, endRow - r);
    const std::uint64_t stored =
        rows >= kTileRows ? ~std::uint64_t{0} : (std::uint64_t{1} << (kLanes * rows)) - 1;
    if ((guarded & stored) != 0) bytes = Patched(bytes, guarded & stored, r);
    if (rows == kTileRows) {
      StoreRows<0>(r, _mm512_castsi512_si128(bytes));
      StoreRows<2>(r, _mm512_extracti32x4_epi32(bytes, 1));
      StoreRows<4>(r, _mm512_extracti32x4_epi32(bytes, 2));
      StoreRows<6>(r, _mm512_extracti32x4_epi32(bytes, 3));
      return;
    }
    alignas(64) std::uint8_t tile[64];  // a tail: rare enough to go through memory
    _mm512_store_si512(tile, bytes);
    for (int row = 0; row < rows; ++row) {
      std::uint64_t word = 0;
      std::memcpy(&word, tile + kLanes * row, sizeof word);
      target_.Store((r + row) * kRowStride + group_, word);
    }
  }
  template <int kRow>
  MAZEWALK_AVX512_STEP void StoreRows(int r, __m128i rows) {
    target_.Store((r + kRow) * kRowStride + group_,
                  static_cast<std::uint64_t>(_mm_cvtsi128_si64(rows)));
    target_.Store((r + kRow + 1) * kRowStride + group_,
                  static_cast<std::uint64_t>(_mm_extract_epi64(rows, 1)));
  }
  MAZEWALK_AVX512_STEP __m512i Patched(__m512i bytes, std::uint64_t guarded, int r) const {
    alignas(64) std::uint8_t tile[64];
    _mm512_store_si512(tile, bytes);
    PatchGuardedPixels(tile, guarded, columns_, group_, r);
    return _mm512_load_si512(tile);
  }

  FrameTarget target_;
  const ComposeColumns& columns_;
  const int group_;
};

MAZEWALK_AVX512 void ComposeBlock(FrameTarget target, const ComposeColumns& columns,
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
      painter.Mixed(lanes, runs.skyEnd, runs.floorStart, runs);
    }
    painter.Floor(lanes, runs.floorStart, endRow);
  }
}

}  // namespace

void InitComposeKernels(Kernels& kernels) {
  kernels.composeBlock = ComposeBlock;
}

}  // namespace render::avx512
