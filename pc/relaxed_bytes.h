// Relaxed atomic accesses to memory that a host may read while the program rewrites it (display
// memory): well defined, and plain loads and stores on x86-64. std::atomic_ref where the
// standard library has it; elsewhere (the WebAssembly build's library) the compilers' own
// builtins, which are the same operation.
#pragma once

#include <atomic>
#include <cstdint>

namespace pc {

template <typename Value>
inline Value LoadRelaxed(const Value* at) {
#if defined(__cpp_lib_atomic_ref)
  return std::atomic_ref<Value>(*const_cast<Value*>(at)).load(std::memory_order_relaxed);
#else
  return __atomic_load_n(at, __ATOMIC_RELAXED);
#endif
}

template <typename Value>
inline void StoreRelaxed(Value* at, Value value) {
#if defined(__cpp_lib_atomic_ref)
  std::atomic_ref<Value>(*at).store(value, std::memory_order_relaxed);
#else
  __atomic_store_n(at, value, __ATOMIC_RELAXED);
#endif
}

inline std::uint8_t LoadByte(const std::uint8_t* at) {
  return LoadRelaxed(at);
}

inline void StoreByte(std::uint8_t* at, std::uint8_t value) {
  StoreRelaxed(at, value);
}

}  // namespace pc
