#pragma once
// The wrapper's operations catch what they raise: out of memory becomes 4,
// a raised integer code that code, anything else 100.
#include <cstdint>
#include <new>

namespace zel::pic {

template <typename F>
std::int32_t Guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return 4;
  } catch (std::int32_t code) {
    return code;
  } catch (...) {
    return 100;
  }
}

// Raises a code other than 0.
inline void Check(std::int32_t code) {
  if (code != 0) throw code;
}

}  // namespace zel::pic
