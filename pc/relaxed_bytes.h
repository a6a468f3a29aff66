// Relaxed atomic byte accesses: well defined while a host reads display memory that the
// program is rewriting, and plain loads and stores on x86-64. std::atomic_ref where the
// standard library has it; elsewhere (the WebAssembly build's library) the compilers' own
// builtins, which are the same operation.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

inline std::uint8_t LoadByte(const std::uint8_t* at) {
#if defined(__cpp_lib_atomic_ref)
  return std::atomic_ref<std::uint8_t>(*const_cast<std::uint8_t*>(at))
      .load(std::memory_order_relaxed);
#else
  return __atomic_load_n(at, __ATOMIC_RELAXED);
#endif
}

inline void StoreByte(std::uint8_t* at, std::uint8_t value) {
#if defined(__cpp_lib_atomic_ref)
  std::atomic_ref<std::uint8_t>(*at).store(value, std::memory_order_relaxed);
#else
  __atomic_store_n(at, value, __ATOMIC_RELAXED);
#endif
}

}  // namespace pc
