// What both hosts take from the operating system: the clocks and standard output.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/host.h"

namespace host {

class SystemHost : public runtime::Host {
 public:
  runtime::TimeOfDay LocalTimeOfDay() override;
  std::int64_t MonotonicMicroseconds() override;
  void WriteOutput(std::string_view bytes) override;
};

}  // namespace host
