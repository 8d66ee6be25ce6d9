#include "driver/support/client_link.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/module_path.h"
#include "common/variant.h"
#include "driver/support/safe_text.h"
#include "platform/private_profile.h"
#include "platform/spooler.h"
#include "platform/text.h"

namespace {

constexpr std::uint32_t kClientModuleId = 4;
constexpr std::int32_t kInitMode = 2;
constexpr std::int32_t kSupportedMediaTag = 1100;

template <typename F>
bool Bind(zel::ModuleHandle module, const char* name, F* out) {
  *out = zel::GetModuleFunction<F>(module, name);
  return *out != nullptr;
}

}  // namespace

namespace ZELDriverUtil {

int SearchPrinterId(const char16_t* printer_name, const char16_t* library_path, std::uint32_t* printer_id,
                    char16_t* address) {
  if (printer_id) *printer_id = 0;
  if (address) address[0] = 0;
  if (!printer_name || !library_path) return 0;
  try {
    zel::spooler::PrinterHandle printer = 0;
    if (!zel::spooler::OpenPrinter(printer_name, &printer)) return 0;
    int found = 0;
    zel::spooler::PrinterInfo info;
    if (zel::spooler::GetPrinter(printer, 5, &info)) {
      // "<address> <name>"; without a blank the whole is the address.
      const std::u16string& port = info.port_name;
      const auto blank = port.find(u' ');
      const std::u16string addr = port.substr(0, blank);
      std::u16string name = blank == std::u16string::npos ? std::u16string() : port.substr(blank + 1);
      if (name.size() > kNameCapacity) name.resize(kNameCapacity);
      if (address) zel::drv::SafeCopyW(address, kAddressCapacity, addr.c_str());
      zel::ModuleHandle library = zel::LoadModule(zel::PathFromU16(library_path));
      if (library) {
        int (*init)(std::int32_t) = nullptr;
        int (*release)() = nullptr;
        int (*search)(std::uint32_t, const void*, std::uint32_t*) = nullptr;
        if (Bind(library, "ZEL_ClientInit", &init) && Bind(library, "ZEL_ClientRelease", &release) &&
            Bind(library, "ZEL_ClientSearchPrinterID", &search)) {
          // Only a dotted IPv4 address: inet_addr's INADDR_NONE would name
          // printer 255.255.255.255.
          in_addr parsed{};
          const bool dotted = inet_pton(AF_INET, zel::ToUtf8(addr).c_str(), &parsed) == 1;
          const std::uint32_t host = ntohl(parsed.s_addr);
          if (dotted && init(kInitMode) == 0) {
            std::uint32_t id = 0;
            found = search(host, name.c_str(), &id) == 0 ? 1 : 0;
            if (found && printer_id) *printer_id = id;
            release();
          }
        }
        zel::FreeModule(library);
      }
    }
    zel::spooler::ClosePrinter(printer);
    return found;
  } catch (...) {
    return 0;
  }
}

}  // namespace ZELDriverUtil

void ClientLink::Unbind() {
  init_ = nullptr;
  get_status_ = nullptr;
  get_printer_state_ = nullptr;
  release_ = nullptr;
  variant_create_ = nullptr;
  variant_set_tag_ = nullptr;
  variant_get_data_count_ = nullptr;
  variant_get_data_ = nullptr;
  variant_clear_ = nullptr;
  variant_delete_ = nullptr;
}

int ClientLink::Open(const char16_t* printer_name) {
  try {
    char16_t path[kPathCapacity] = {};
    if (ZELUtilGetModulePath(ZELSide_Operator, kClientModuleId, 1, path) != 0 || !path[0]) return linked_;
    zel::drv::SafeCopyW(path_, kPathCapacity, path);
    Close();
    library_ = zel::LoadModule(zel::PathFromU16(path_));
    if (library_) {
      // All ten or none.
      if (!(Bind(library_, "ZEL_ClientInit", &init_) && Bind(library_, "ZEL_ClientGetStatus", &get_status_) &&
            Bind(library_, "ZEL_ClientGetPrinterState", &get_printer_state_) &&
            Bind(library_, "ZEL_ClientRelease", &release_) &&
            Bind(library_, "ZEL_ClientVariantCreate", &variant_create_) &&
            Bind(library_, "ZEL_ClientVariantSetTag", &variant_set_tag_) &&
            Bind(library_, "ZEL_ClientVariantGetDataCount", &variant_get_data_count_) &&
            Bind(library_, "ZEL_ClientVariantGetData", &variant_get_data_) &&
            Bind(library_, "ZEL_ClientVariantClear", &variant_clear_) &&
            Bind(library_, "ZEL_ClientVariantDelete", &variant_delete_))) {
        Unbind();
        zel::FreeModule(library_);
        library_ = nullptr;
      }
    }
    printer_id_ = 0;
    const int found = ZELDriverUtil::SearchPrinterId(printer_name, path_, &printer_id_, nullptr);
    linked_ = library_ != nullptr || found ? 1 : 0;
    return linked_;
  } catch (...) {
    return 0;
  }
}

std::uint32_t ClientLink::GetSupportedMedia(std::int32_t* ids) {
  if (!ids) return 0;
  std::fill(ids, ids + kMediaCapacity, -1);
  if (!linked_ || !Bound() || !printer_id_ || init_(kInitMode) != 0) return 0;
  std::uint32_t count = 0;
  CZELVariant* v = variant_create_();
  if (v && variant_set_tag_(v, kSupportedMediaTag) == 0 && get_status_(printer_id_, v) == 0) {
    const auto* data = static_cast<const std::uint8_t*>(variant_get_data_(v));
    if (data && variant_get_data_count_(v) >= 8) {
      auto at = [&](int row, int column) {
        std::int32_t id;
        std::memcpy(&id, data + 4 * (row * 4 + column), 4);
        return id;
      };
      for (int k = 0; k < 4; ++k)
        for (const int row : {1, 0}) {
          const std::int32_t id = at(row, k);
          if (id == -1 || id == -2 || std::find(ids, ids + count, id) != ids + count) continue;
          ids[count++] = id;
        }
      std::sort(ids, ids + count);
    }
  }
  if (v) variant_delete_(v);
  release_();
  return count;
}

void ClientLink::Close() {
  if (library_) zel::FreeModule(library_);
  library_ = nullptr;
  Unbind();
}

int ClientLink::Search(const char16_t* printer_name) {
  printer_id_ = 0;
  if (!path_[0]) return 0;
  return ZELDriverUtil::SearchPrinterId(printer_name, path_, &printer_id_, nullptr);
}

bool ClientLink::ReadStatus(StatusReply* reply) {
  if (!reply || !Bound() || !printer_id_) return false;
  try {
    const bool answered = init_(kInitMode) == 0;
    if (answered) {
      reply->state = get_printer_state_(printer_id_);
      if (reply->state != 0) {
        if (CZELVariant* v = variant_create_()) {
          // The bytes the reply holds: its element size times its count.
          auto take = [&](std::int32_t tag, std::vector<std::uint8_t>* out, int* count) {
            if (variant_set_tag_(v, tag) != 0 || get_status_(printer_id_, v) != 0) return false;
            const auto* data = static_cast<const std::uint8_t*>(variant_get_data_(v));
            const int n = variant_get_data_count_(v);
            const long long bytes = static_cast<long long>(v->GetDataSize()) * n;
            if (count) *count = n;
            if (data && bytes > 0 && bytes < (1 << 20)) out->assign(data, data + bytes);
            return true;
          };
          reply->paperRead = take(1011, &reply->paper, &reply->paperCount);
          variant_clear_(v);
          reply->inksRead = take(1013, &reply->inks, nullptr);
          variant_delete_(v);
        }
      }
    }
    release_();
    return answered;
  } catch (...) {
    return false;
  }
}
