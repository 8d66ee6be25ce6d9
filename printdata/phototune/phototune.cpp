// The exported functions of PhotoTune.
#include "printdata/phototune/phototune.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "printdata/phototune/color_corrector.h"
#include "printdata/phototune/gray_data.h"

using phototune::CColorCorrector;
using phototune::FileStatus;
using phototune::GrayDataBlock;
using phototune::GrayParameters;

namespace {

// Upper bound for the search for the terminating zero, counted in UTF-16 units.
constexpr std::size_t kPathMax = 32767;

std::filesystem::path FilePath(const char16_t* path) {
  return zel::PathFromU16(std::u16string_view(path, zel::U16Len(path, kPathMax)));
}

CColorCorrector* Corrector(ZELPTN_HANDLE handle) { return static_cast<CColorCorrector*>(handle); }

// Runs one step; any failure inside becomes code.
template <typename F>
std::int32_t Step(std::int32_t code, F&& f) {
  const int rc = zel::ZelGuard([&] { return f() ? ZELPTN_SUCCESS : code; }, code);
  // Folds any other result of the guard into code, so callers see just success or the error of
  // their own step.
  return rc == ZELPTN_SUCCESS ? ZELPTN_SUCCESS : code;
}

// Null outputs are skipped. The others need room for 3 balance values, 1 density and 18 gradation
// values.
void Store(const GrayParameters& p, std::int32_t* balance, std::int32_t* density,
           std::int32_t* gradation) {
  if (balance) std::copy(p.balance.begin(), p.balance.end(), balance);
  if (density) *density = p.density;
  if (gradation) std::copy(p.gradation.begin(), p.gradation.end(), gradation);
}

}  // namespace

extern "C" {

// Each of the three inputs may be null and then keeps its default, but at least one is required.
// The handle stays null until every step has succeeded: a density of 50 is refused, the unique_ptr
// deletes the corrector and ZELPTN_ERROR_DENSITY is returned. On success the caller owns the
// handle until ZELPTN_Exit.
std::int32_t ZELPTN_Init(const std::int32_t* balance, const std::int32_t* density,
                         const std::int32_t* gradation, ZELPTN_HANDLE* handle) {
  if (!handle) return ZELPTN_ERROR_NO_PARAMETER;
  *handle = nullptr;
  if (!balance && !density && !gradation) return ZELPTN_ERROR_NO_PARAMETER;
  // The nothrow form turns a failed allocation into a null that can be reported as an error code.
  std::unique_ptr<CColorCorrector> corrector(new (std::nothrow) CColorCorrector);
  if (!corrector) return zel::ZELERROR_MEMORY;
  CColorCorrector& c = *corrector;
  if (balance) {
    // SetBalance returns nothing, so the lambda supplies true and only an exception leads to the
    // error code.
    const std::int32_t rc = Step(ZELPTN_ERROR_BALANCE, [&] { c.SetBalance(balance); return true; });
    if (rc != ZELPTN_SUCCESS) return rc;
  }
  if (density) {
    const std::int32_t rc = Step(ZELPTN_ERROR_DENSITY, [&] { return c.SetDensity(*density); });
    if (rc != ZELPTN_SUCCESS) return rc;
  }
  if (gradation) {
    const std::int32_t rc =
        Step(ZELPTN_ERROR_GRADATION, [&] { c.SetGradation(gradation); return true; });
    if (rc != ZELPTN_SUCCESS) return rc;
  }
  *handle = corrector.release();
  return ZELPTN_SUCCESS;
}

std::int32_t ZELPTN_DoEnhance(ZELPTN_HANDLE handle, std::int32_t count, const std::uint8_t* source,
                              std::uint8_t* destination) {
  // Unusable arguments still count as success and leave the destination untouched. Both buffers
  // must hold 3 * count bytes.
  if (!handle || !source || !destination || count <= 0) return ZELPTN_SUCCESS;
  Corrector(handle)->Enhance(count, source, destination);
  return ZELPTN_SUCCESS;
}

std::int32_t ZELPTN_Exit(ZELPTN_HANDLE handle) {
  // Deleting a null handle does nothing. Any other handle must not be used again after this call.
  delete Corrector(handle);
  return ZELPTN_SUCCESS;
}

std::int32_t ZELPTN_ColorBaseUpdate(ZELPTN_HANDLE handle, char paper_kind, const char16_t* path) {
  if (!handle || !path) return ZELPTN_SUCCESS;
  return zel::ZelGuard(
      [&]() -> std::int32_t {
        // Values never set are written as their defaults, so the block is always complete.
        const GrayDataBlock block = phototune::ToBlock(Corrector(handle)->Values(), paper_kind);
        return phototune::WriteGrayHead(FilePath(path), block) == FileStatus::kOk
                   ? ZELPTN_SUCCESS
                   : ZELPTN_ERROR_UPDATE;
      },
      ZELPTN_ERROR_UPDATE);
}

std::int32_t ZELPTN_GetParameter(std::int32_t* balance, std::int32_t* density,
                                 std::int32_t* gradation, const char16_t* path) {
  if (!path) return ZELPTN_ERROR_PARAMETER_NOTFOUND;
  return zel::ZelGuard(
      [&]() -> std::int32_t {
        unsigned char head[sizeof(GrayDataBlock)];
        std::size_t length = 0;
        // A file that cannot be opened or read leaves the three outputs unchanged.
        switch (phototune::ReadGrayHead(FilePath(path), head, &length)) {
          case FileStatus::kNotOpened:
            return ZELPTN_ERROR_PARAMETER_NOTFOUND;
          case FileStatus::kFailed:
            return ZELPTN_ERROR_READ;
          case FileStatus::kOk:
            break;
        }
        // The mark is tested before the length. A 10-byte file that starts with another byte
        // yields the defaults together with ZELPTN_ERROR_PARAMETER_NOTFOUND, so the outputs are
        // filled despite the error code. A 10-byte file that starts with the mark goes on to the
        // length test and returns ZELPTN_ERROR_READ with nothing stored.
        if (length == 0 || head[0] != static_cast<unsigned char>(phototune::kGrayMark)) {
          Store(GrayParameters::Defaults(), balance, density, gradation);
          return ZELPTN_ERROR_PARAMETER_NOTFOUND;
        }
        if (length < sizeof head) return ZELPTN_ERROR_READ;
        GrayDataBlock block;
        std::memcpy(&block, head, sizeof block);
        Store(phototune::FromBlock(block), balance, density, gradation);
        return ZELPTN_SUCCESS;
      },
      ZELPTN_ERROR_READ);
}

std::int32_t ZELPTN_GetPaperKind(std::int32_t* paper_kind, const char16_t* path) {
  if (!path) return ZELPTN_ERROR_READ;
  return zel::ZelGuard(
      [&]() -> std::int32_t {
        unsigned char head[sizeof(GrayDataBlock)];
        std::size_t length = 0;
        // Two bytes are enough here, and the mark is not examined. A missing file gives
        // ZELPTN_ERROR_READ, unlike in ZELPTN_GetParameter.
        if (phototune::ReadGrayHead(FilePath(path), head, &length) != FileStatus::kOk || length < 2)
          return ZELPTN_ERROR_READ;
        // The cast through int8_t keeps the sign: byte 0xFF is returned as -1.
        if (paper_kind) *paper_kind = static_cast<std::int8_t>(head[1]);
        return ZELPTN_SUCCESS;
      },
      ZELPTN_ERROR_READ);
}

std::int32_t ZELPTN_GetGrayDataSize(std::int32_t* size) {
  // A null size is accepted and still reports success.
  if (size) *size = ZELPTN_GRAY_DATA_SIZE;
  return ZELPTN_SUCCESS;
}

}  // extern "C"
