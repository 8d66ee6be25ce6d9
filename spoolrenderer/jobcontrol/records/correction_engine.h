#pragma once
// The correction engine as the page correction calls it: settings, passes,
// handles, sampling and region correction. This engine checks parameters
// and states, records every call, and writes a corrected region as an exact
// copy of the pixels it was fed.
#include <cstdint>
#include <string>
#include <vector>

#include "spoolrenderer/jobcontrol/records/picture_correction.h"

namespace zel::jc::engine {

struct YpfResourceParams {
  std::int32_t one = 1;
  std::uint32_t value48 = 0;
  std::int32_t value2144 = 0;
  const char* module_path = nullptr;
  std::int32_t colour_class = 1;
  std::int16_t tenth = 22;
  std::int16_t zero = 0;
};

struct ImageDesc {
  std::int32_t width = 0, height = 0;
  std::uint32_t stride = 0;
  std::uint32_t bits = 24;  // bit 0x80000: bottom-up rows
};

struct Settings;
struct Handle;

int ECApi_CreateSettings(int pass, int control_ok, const CorrectionParams* params, const YpfResourceParams* ypf,
                         Settings** out);
void ECApi_FreeSettings(Settings* settings);
int ECApi_SetPasses(std::uint32_t* pass, std::int32_t* request, int* a, int* b, int* c, int preview, int sampling,
                    const CorrectionParams* params, int order);
int ECApi_Create(Settings* settings, const CorrectionParams* params, Handle** out);
int ECApi_Process(Handle* h, int type, std::int32_t analysis_w, std::int32_t analysis_h, std::int32_t unit_w,
                  std::int32_t unit_h, std::uint32_t bits, int order, std::uint32_t resolution, const std::int32_t rect[4]);
int ECApi_SampleImage(Handle* h, std::int32_t x, std::int32_t y, const ImageDesc* desc, const std::uint8_t* pixels,
                      int last);
int ECApi_SetRegion(Handle* h, int, int, std::int32_t width, std::int32_t height);
int ECApi_FeedRegion(Handle* h, std::int32_t x, std::int32_t y, const ImageDesc* desc, const std::uint8_t* pixels);
int ECApi_CorrectRegion(Handle* h, const ImageDesc* target, std::uint8_t* pixels, std::int32_t x, std::int32_t y);
int ECApi_Close(Handle* h);

// The calls recorded since the last clear; a function named here answers
// the code once (tests).
std::vector<std::string>& CallLog();
void FailNext(const std::string& function, int code);

}  // namespace zel::jc::engine
