// The vector units as the parameter of the fast path's kernel tests: every such test runs once
// per unit, and on a processor (or a build) without the unit it is skipped with a word on why,
// so that a run shows which kernels it did not check instead of passing them silently.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "render/vector_unit.h"

namespace vector_units {

inline const auto kEveryUnit = ::testing::ValuesIn(render::kVectorUnits);

inline std::string NameOf(render::VectorUnit unit) {
  switch (unit) {
    case render::VectorUnit::Portable:
      return "Portable";
    case render::VectorUnit::Avx2Fma:
      return "Avx2Fma";
    case render::VectorUnit::Avx512:
      return "Avx512";
  }
  return "Unknown";
}

// Call from a fixture's SetUp: the test's body then does not run.
inline void SkipWithout(render::VectorUnit unit) {
  if (!render::HasVectorUnit(unit)) {
    GTEST_SKIP() << "the " << NameOf(unit)
                 << " kernels are not checked: this processor or build lacks that vector unit";
  }
}

}  // namespace vector_units
