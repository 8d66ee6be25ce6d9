#pragma once
// The link to the client interface library (module ID 4, StationApi64):
// the printer's ID from its port name ("<address> <name>"), and the media
// the printer has loaded (status tag 1100).
#include <cstdint>
#include <vector>

#include "platform/module_loader.h"

namespace ZELDriverUtil {

inline constexpr int kAddressCapacity = 64;
inline constexpr int kNameCapacity = 64;

// TRUE (1) when the client module knows the printer: its ID, and the
// address part of the port name.
int SearchPrinterId(const char16_t* printer_name, const char16_t* library_path, std::uint32_t* printer_id,
                    char16_t* address /* kAddressCapacity */);

}  // namespace ZELDriverUtil

struct CZELVariant;

class ClientLink {
 public:
  static constexpr int kPathCapacity = 1024;
  static constexpr int kMediaCapacity = 12;

  ClientLink() = default;
  ~ClientLink() { Close(); }
  ClientLink(const ClientLink&) = delete;
  ClientLink& operator=(const ClientLink&) = delete;

  // Binds the status set and finds the printer ID; the linked flag.
  int Open(const char16_t* printer_name);
  // The number of distinct media ids found (at most 8), ascending; the
  // other entries of the twelve hold -1.
  std::uint32_t GetSupportedMedia(std::int32_t* ids);
  void Close();

  bool Bound() const { return init_ != nullptr; }
  bool Loaded() const { return library_ != nullptr; }
  // Finds the printer ID again (0 when the client module does not know it).
  int Search(const char16_t* printer_name);

  // One status session of the printer: the printer state and the reply of
  // each status tag (its bytes, as far as the reply holds them, and its
  // entry count). False when the client module does not answer.
  struct StatusReply {
    std::int32_t state = 0;
    std::vector<std::uint8_t> paper;  // tag 1011
    int paperCount = 0;
    bool paperRead = false;
    std::vector<std::uint8_t> inks;  // tag 1013
    bool inksRead = false;
  };
  bool ReadStatus(StatusReply* reply);
  std::uint32_t PrinterId() const { return printer_id_; }

 private:
  void Unbind();

  int linked_ = 0;
  zel::ModuleHandle library_ = nullptr;
  std::uint32_t printer_id_ = 0;
  char16_t path_[kPathCapacity] = {};
  int (*init_)(std::int32_t) = nullptr;
  int (*get_status_)(std::uint32_t, CZELVariant*) = nullptr;
  int (*get_printer_state_)(std::uint32_t) = nullptr;
  int (*release_)() = nullptr;
  CZELVariant* (*variant_create_)() = nullptr;
  int (*variant_set_tag_)(CZELVariant*, std::int32_t) = nullptr;
  int (*variant_get_data_count_)(const CZELVariant*) = nullptr;
  void* (*variant_get_data_)(const CZELVariant*) = nullptr;
  int (*variant_clear_)(CZELVariant*) = nullptr;
  int (*variant_delete_)(CZELVariant*) = nullptr;
};
