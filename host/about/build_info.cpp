/*
 * Turns build-time macros and the detected vector unit into short names and the --version text;
 * the number format is fixed at compilation, the vector unit looked up at each call.
 */
#include "host/about/build_info.h"

#include "render/vector_unit.h"

namespace host {

std::string_view ProgramVersion() {
  return MAZEWALK_VERSION;
}

std::string_view NumberFormatName() {
  return MAZEWALK_SOFTWARE_EXTENDED ? "software" : "x87";
}

std::string_view VectorUnitName() {
  switch (render::DetectVectorUnit()) {
    case render::VectorUnit::Portable:
      return "portable";
    case render::VectorUnit::Avx2Fma:
      return "avx2+fma";
    case render::VectorUnit::Avx512:
      return "avx512";
  }
  // Reached only by a value that matches no case; without it the function would end with no
  // result, which is undefined.
  return "portable";
}

std::string VersionText() {
  std::string text = "mazewalk " + std::string(ProgramVersion()) + "\n";
  // With no hash there is no commit to differ from, so only the other branch reads the modified
  // flag.
  if (BuildCommit().empty()) {
    text += "commit:       unknown (not built from a git checkout)\n";
  } else {
    // The conditional needs its parentheses, since + binds tighter than ?:.
    text += "commit:       " + std::string(BuildCommit()) +
            (BuiltFromModifiedTree() ? ", modified (files differed from it at the build)\n" : "\n");
  }
  text += MAZEWALK_SOFTWARE_EXTENDED ? "numbers:      80-bit extended, computed in software\n"
                                     : "numbers:      80-bit extended, computed by the x87\n";
  switch (render::DetectVectorUnit()) {
    case render::VectorUnit::Avx512:
      text += "vector units: AVX-512, AVX2 and FMA, for the fast drawing path\n";
      break;
    case render::VectorUnit::Avx2Fma:
      text += "vector units: AVX2 and FMA, for the fast drawing path\n";
      break;
    case render::VectorUnit::Portable:
      text += "vector units: none for the fast drawing path (its portable steps)\n";
      break;
  }
  return text;
}

}  // namespace host
