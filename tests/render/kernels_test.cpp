// The table of kernels: complete for every unit, and a vector unit's table holding that unit's
// own kernels in every entry, so that the kernel tests of a unit check its kernels and not the
// portable ones again.
#include "render/private/kernels.h"

#include <gtest/gtest.h>

#include "tests/render/vector_units.h"
#include "tests/support/test_names.h"

namespace {

TEST(KernelsTest, TheDetectedUnitIsOneThisProcessorHas) {
  EXPECT_TRUE(render::HasVectorUnit(render::VectorUnit::Portable));
  EXPECT_TRUE(render::HasVectorUnit(render::DetectVectorUnit()));
}

class KernelTableTest : public ::testing::TestWithParam<render::VectorUnit> {
 protected:
  void SetUp() override { vector_units::SkipWithout(GetParam()); }
};

TEST_P(KernelTableTest, HoldsTheUnitsOwnKernelInEveryEntry) {
  const render::Kernels kernels = render::KernelsFor(GetParam());
  const render::Kernels portable = render::KernelsFor(render::VectorUnit::Portable);
  const bool own = GetParam() != render::VectorUnit::Portable;
  EXPECT_EQ(kernels.unit, GetParam());
  ASSERT_NE(kernels.setUpRays, nullptr);
  ASSERT_NE(kernels.finishColumns, nullptr);
  ASSERT_NE(kernels.textureColumns, nullptr);
  ASSERT_NE(kernels.composeBlock, nullptr);
  EXPECT_EQ(kernels.setUpRays != portable.setUpRays, own) << "setUpRays";
  EXPECT_EQ(kernels.finishColumns != portable.finishColumns, own) << "finishColumns";
  EXPECT_EQ(kernels.textureColumns != portable.textureColumns, own) << "textureColumns";
  EXPECT_EQ(kernels.composeBlock != portable.composeBlock, own) << "composeBlock";
}

INSTANTIATE_TEST_SUITE_P(Units, KernelTableTest, vector_units::kEveryUnit,
                         testing_support::NameEachCaseBy(vector_units::NameOf));

}  // namespace
