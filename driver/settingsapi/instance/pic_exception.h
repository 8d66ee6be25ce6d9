#pragma once
// The settings API's thrown result code, and the guard that turns what an
// operation throws into the API's int32 result codes.
#include <cstdint>
#include <new>

#include "driver/settingsapi/util/nv_util.h"

class CPicException {
 public:
  explicit CPicException(std::int32_t code) : code_(code) {}
  std::int32_t Code() const { return code_; }

 private:
  std::int32_t code_;
};

namespace zel::pic {

// Utility codes of the file, profile and buffer helpers as API codes.
std::int32_t MapUtilCode(std::int32_t code);

// Throws the code unless it is 0.
inline void ThrowIf(std::int32_t code) {
  if (code != 0) throw CPicException(code);
}

// Runs body (returning an int32 code); a thrown CPicException gives its
// code, NvUtilException the mapped code, out of memory 4, anything else 100.
template <typename F>
std::int32_t Guard(F&& body) {
  try {
    return body();
  } catch (const CPicException& e) {
    return e.Code();
  } catch (const NvUtilException& e) {
    return MapUtilCode(e.Code());
  } catch (const std::bad_alloc&) {
    return 4;
  } catch (...) {
    return 100;
  }
}

// A failing wrapper query: 4 stays 4, anything else is 10.
inline std::int32_t WrapperCode(std::int32_t r) { return r == 0 ? 0 : r == 4 ? 4 : 10; }

}  // namespace zel::pic
