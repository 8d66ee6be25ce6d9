/*
 * Recognises a dot LUT resource by its signature, picks the engine for its version and drives it
 * through CreateResource, ParseHeader and ParseBody, stopping at the first nonzero code. The
 * engine keeps a plain pointer to the caller's bytes and outlives the call in *engine, whereas
 * *result is filled only once all three steps succeed.
 */
#include "calibration/calibbuilder/lutresource/smb_lut_resource_data.h"

#include <new>

#include "platform/byte_view.h"

namespace {
constexpr std::uint8_t kSignature[4] = {0xFB, 0x69, 0xF7, 0xDC};
}  // namespace

int IsSmbLutResource(const std::uint8_t* bytes, std::uint32_t length, int* flag) {
  if (!bytes || !flag) return kRrBadArgument;
  if (length < 8) return kRrMalformed;
  *flag = bytes[4] == kSignature[0] && bytes[5] == kSignature[1] && bytes[6] == kSignature[2] &&
                  bytes[7] == kSignature[3]
              ? 1
              : 0;
  return kRrOk;
}

int ParseSmbLutResource(const std::uint8_t* bytes, std::uint32_t length,
                        std::unique_ptr<SmbLutResourceParserEngine>* engine,
                        std::unique_ptr<SmbLutResource>* result) {
  if (!result || *result || !engine) return kRrBadArgument;
  try {
    int flag = 0;
    const int rc = IsSmbLutResource(bytes, length, &flag);
    if (rc != kRrOk) return rc;
    if (flag != 1) return kRrMalformed;
    // The version occupies bytes 8 to 11, beyond the 8 bytes that IsSmbLutResource has checked
    // for.
    if (length < 12) return kRrMalformed;
    const std::uint32_t version = zel::LoadLe32(bytes + 8);
    // Dropped before the switch, so an unknown version leaves *engine empty, while the refusals
    // above leave it as it was.
    engine->reset();
    switch (version) {
      case 3:
        *engine = std::make_unique<SmbLutResourceParserEngineV3>(bytes, length);
        break;
      case 4:
        *engine = std::make_unique<SmbLutResourceParserEngineV4>(bytes, length);
        break;
      case 5:
        *engine = std::make_unique<SmbLutResourceParserEngineV5>(bytes, length);
        break;
      default:
        return kRrMalformed;
    }
    SmbLutResourceParserEngine& e = **engine;
    for (int (SmbLutResourceParserEngine::*step)() :
         {&SmbLutResourceParserEngine::CreateResource, &SmbLutResourceParserEngine::ParseHeader,
          &SmbLutResourceParserEngine::ParseBody}) {
      const int code = (e.*step)();
      if (code != kRrOk) return code;
    }
    result->reset(e.GetResource());
    return *result ? kRrOk : kRrUnexpected;
  } catch (const std::bad_alloc&) {
    return kRrNoMemory;
  } catch (...) {
    return kRrUnexpected;
  }
}
