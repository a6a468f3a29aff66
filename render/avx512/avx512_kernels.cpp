// The AVX-512 unit's init: its kernels over the AVX2 unit's, which KernelsFor puts in first (a
// processor with this unit has AVX2 and FMA too); the kernel tests hold each against the
// portable one. Run only where the processor has the instructions and the system saves the
// 512-bit registers.
#include "render/avx512/private/avx512_parts.h"
#include "render/private/kernels.h"

namespace render::avx512 {

void InitKernels(Kernels& kernels) {
  InitComposeKernels(kernels);
}

}  // namespace render::avx512
