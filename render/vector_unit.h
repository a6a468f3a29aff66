// The instructions a fast step may use, found once from the processor's features.
#pragma once

namespace render {

enum class VectorUnit {
  Portable,  // x86-64's baseline: SSE2 scalar doubles
  Avx2Fma,   // eight float32 lanes and fused multiply-add
};

VectorUnit DetectVectorUnit();

}  // namespace render
