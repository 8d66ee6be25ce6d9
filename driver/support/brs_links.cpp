#include "driver/support/brs_links.h"

#include <new>
#include <string>
#include <string_view>

#include "driver/support/safe_text.h"
#include "driver/support/util_data.h"
#include "platform/private_profile.h"

namespace zel::drv {

namespace {

constexpr std::uint32_t kPathChars = 260;
constexpr std::uint32_t kModelNameChars = 32;
constexpr unsigned kSupportBegin = 301, kSupportEnd = 302, kConvertEntry = 500;

using ResponseFn = int (*)(const char16_t*, const char16_t*, int, const char16_t*, const char16_t*,
                           const char16_t*);

zel::ModuleHandle Load(const char16_t* path) {
  if (!path || !path[0]) return nullptr;
  try {
    return zel::LoadModule(zel::PathFromU16(path));
  } catch (...) {
    return nullptr;
  }
}

// A buffer filled by a query, or null (freed) when the query fails.
char16_t* Filled(std::uint32_t chars, int (IUtilData::*get)(char16_t*, std::uint32_t), IUtilData& data) {
  auto* buffer = new (std::nothrow) char16_t[chars]();
  if (!buffer) return nullptr;
  if (!(data.*get)(buffer, chars) || buffer[0] == 0) {
    delete[] buffer;
    return nullptr;
  }
  return buffer;
}

void LoadSupport(BrsResponseLink& link) {
  if (link.support_module) return;
  char16_t folder[kPathChars] = {};
  link.data->GetSystemFolder(folder, kPathChars);
  const std::u16string path = std::u16string(folder) + u"NVISPL20.DLL";
  link.support_module = Load(path.c_str());
  if (!link.support_module) {
    link.spooler_support = 0;
    return;
  }
  link.support_begin = zel::GetModuleFunction<int (*)()>(link.support_module, kSupportBegin);
  link.support_end = zel::GetModuleFunction<int (*)()>(link.support_module, kSupportEnd);
}

}  // namespace

int FillResponseLink(BrsResponseLink& link, IUtilData& data) {
  link.data = &data;
  if (!link.module_path) link.module_path = Filled(kPathChars, &IUtilData::GetUtilityModulePath, data);
  if (!link.model_name) link.model_name = Filled(kModelNameChars, &IUtilData::GetIniModelName, data);
  return link.module_path && link.model_name ? 1 : 0;
}

int CallResponse(BrsResponseLink& link, const char16_t* settings_file) {
  if (!link.data || !link.module_path || !link.model_name) return 1;
  if (!link.module) link.module = Load(link.module_path);
  if (!link.module) return 1;
  auto response = zel::GetModuleFunction<ResponseFn>(link.module, "UtGetBRSResponseW");
  if (!response) return 1;
  // The model name comes from a settings record an application handed in:
  // it names one key below the printer key, nothing more.
  const char16_t* model = link.data->GetModelName();
  if (!model || !model[0] || std::u16string_view(model).find(u'\\') != std::u16string_view::npos) return 1;
  char16_t key[kPathChars] = {};
  if (SafePrintfW(key, kPathChars, u"%s\\%s", u"SOFTWARE\\NORVO\\PRINTER", model) != kSOk) return 1;
  if (link.spooler_support) {
    LoadSupport(link);
    if (link.spooler_support && link.support_begin) link.support_begin();
  }
  const int answer = response(link.data->GetPrinterName(), model, 0, link.model_name, key, settings_file);
  if (link.spooler_support && link.support_end) link.support_end();
  return answer != 0 ? 1 : 0;
}

void ReleaseResponseLink(BrsResponseLink& link) {
  if (link.support_module) zel::FreeModule(link.support_module);
  link.support_module = nullptr;
  link.support_begin = link.support_end = nullptr;
  delete[] link.module_path;
  delete[] link.model_name;
  link.module_path = link.model_name = nullptr;
  if (link.module) zel::FreeModule(link.module);
  link.module = nullptr;
}

short CallConvert(BrsConvertLink& link, const void* input, void* output, std::int32_t* size) {
  if (!link.data || !size) return 1;
  if (!link.module) {
    if (!link.module_path) {
      link.module_path = new (std::nothrow) char16_t[kPathChars]();
      if (!link.module_path) return 1;
    }
    if (!link.data->GetConversionModulePath(link.module_path, kPathChars)) return 1;
    link.module = Load(link.module_path);
    if (!link.module) return 1;
    link.convert = zel::GetModuleFunction<int (*)(BrsConvertRequest*, int)>(link.module, kConvertEntry);
  }
  if (!link.convert) return 1;
  if (link.cached_size == 0) {
    BrsConvertRequest ask{input, nullptr, 0, 0};
    if (link.convert(&ask, 0) != 0 || ask.size == 0) return 1;
    link.cached_size = ask.size;
  }
  if (*size < 0) return 1;
  if (static_cast<std::uint32_t>(*size) < link.cached_size) {
    *size = static_cast<std::int32_t>(link.cached_size);
    return 2;
  }
  if (!output) return 1;
  BrsConvertRequest request{input, output, static_cast<std::uint32_t>(*size), 0};
  if (link.convert(&request, 0) != 0 || request.size > static_cast<std::uint32_t>(*size)) return 1;
  link.cached_size = request.size;
  *size = static_cast<std::int32_t>(request.size);
  return 0;
}

void ReleaseConvertLink(BrsConvertLink& link) {
  delete[] link.module_path;
  link.module_path = nullptr;
  if (link.module) zel::FreeModule(link.module);
  link.module = nullptr;
  link.convert = nullptr;
}

}  // namespace zel::drv
