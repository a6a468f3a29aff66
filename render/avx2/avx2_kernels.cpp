// The AVX2 unit's init: its kernels over the portable ones in every entry (the kernel tests
// hold each against the portable one). Run only where the processor has AVX2 and FMA.
#include "render/avx2/private/avx2_parts.h"
#include "render/private/kernels.h"

namespace render::avx2 {

void InitKernels(Kernels& kernels) {
  InitCastKernels(kernels);
  InitComposeKernels(kernels);
}

}  // namespace render::avx2
