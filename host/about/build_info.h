// What this build of the program is: its version, the commit it was built from, how it computes
// its numbers, and what this processor gives its fast drawing path. --version prints it; the
// benchmark's figures carry it.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string_view ProgramVersion();  // "1.0.0"
// The commit's abbreviated hash, or empty when the sources were not a git checkout.
std::string_view BuildCommit();
// Whether tracked files differed from that commit when the program was built.
bool BuiltFromModifiedTree();
// "x87" (the processor's own 80-bit extended format) or "software" (the same format in software).
std::string_view NumberFormatName();
// The vector units the fast path uses on this processor: "avx2+fma", or "portable" where it
// has none of them (its scalar steps).
std::string_view VectorUnitName();

// The lines of --version, each ending in "\n".
std::string VersionText();

}  // namespace host
