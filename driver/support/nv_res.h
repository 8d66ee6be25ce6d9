#pragma once
// The driver's resource-only modules: the language-dependent one (dialogs
// and strings), the common one (bitmaps) and the print-ticket one (the
// print-ticket provider's strings), found for a printer through its driver
// files and loaded as data. A module that cannot be found or loaded leaves
// its object empty; every lookup on it then answers nothing.
#include <cstdint>

#include "platform/spooler.h"
#include "platform/ui/dialogs/property_sheet.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

class CFlnx;
class CSheetSession;

class CRes {
 public:
  static constexpr std::uint32_t kPathCapacity = 260;

  CRes() = default;
  virtual ~CRes();
  CRes(const CRes&) = delete;
  CRes& operator=(const CRes&) = delete;

  // Copies the path and loads the module as data: 1, or 0 with the object
  // empty.
  int Load(const char16_t* path);
  void Release();
  // The bit count of that bitmap resource, 0 when missing.
  int GetBitmapBitCount(std::uint16_t bitmap_id) const;
  // LoadStringW on the module: 0 characters and an empty text without it.
  int LoadString(std::uint32_t id, char16_t* buffer, int size) const;

  zel::ui::HINSTANCE Module() const { return module_; }
  const char16_t* Path() const { return path_; }

 protected:
  // The printer is opened by name when no handle is given (and closed
  // again); the finder fills the path. 0 when no path was found.
  template <typename Finder>
  int LoadFor(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer,
              Finder&& find);

 private:
  zel::ui::HINSTANCE module_ = nullptr;
  char16_t* path_ = nullptr;
};

class CNVDependLangRes : public CRes {
 public:
  CNVDependLangRes(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer);
  // Sets the language module's language first.
  CNVDependLangRes(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer,
                   std::uint16_t language);
  // The language module's "UIRESModuleI64", else the driver data file's
  // resource entries.
  static int FindPath(CFlnx& flnx, char16_t* path260);
};

class CNVCommonRes : public CRes {
 public:
  CNVCommonRes(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer);
  // Driver data entry 55 beside the data file, else the language-dependent
  // module's path.
  static int FindPath(CFlnx& flnx, char16_t* path260);
};

class CNVPrintTicketRes : public CRes {
 public:
  CNVPrintTicketRes(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer);
};

// The setting whose value texts LoadItemText gives.
enum class ItemText {
  kOrientation,
  kColor,
  kCollate,
  kIcmMethod,
  kIcmIntent,
  kBorderless,
  kDuplex,
  kQuality,
  kPrinterProfile,
  kPrintOption,  // the texts 18199 to 18201
};

class CNVRes {
 public:
  static constexpr std::uint32_t kDefaultTransparent = 0x808000;
  static constexpr std::uint32_t kTransparentOver8Bits = 0xC6C3C6;

  CNVRes(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer);
  CNVRes(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer,
         std::uint16_t language);
  ~CNVRes();
  CNVRes(const CNVRes&) = delete;
  CNVRes& operator=(const CNVRes&) = delete;

  CNVDependLangRes* LanguageResource() const { return language_; }
  CNVCommonRes* CommonResource() const { return common_; }
  CNVPrintTicketRes* PrintTicketResource() const { return print_ticket_; }
  // Both the language-dependent and the common module are loaded.
  bool HasLanguageAndCommon() const;

  std::uint32_t GetTransparentColor(std::uint16_t bitmap_id) const;
  // The text of a setting value into a 260-character buffer: its length, 0
  // (buffer untouched) when the module is missing or the value not listed.
  int LoadItemText(ItemText family, std::int32_t value, char16_t* text260) const;
  // A string of the language-dependent module (0 and an empty text without
  // it).
  int LoadLanguageString(std::uint32_t id, char16_t* buffer, int size) const;
  // A bitmap of the common module; null unless both the language-dependent
  // and the common module are loaded.
  zel::ui::HBITMAP LoadBitmap(std::uint16_t bitmap_id) const;

  // The sheet's pages (defined with the pages, in the user-interface
  // module). BuildPageRecord fills the 104-byte page record of document
  // page index 0, 1 or 2 (templates 900, 901, 902) for the session.
  void BuildPageRecord(zel::ui::PROPSHEETPAGEW* record, CSheetSession* session, int index, int has_help) const;
  // Keeps the library's handle and callback and adds the three document
  // pages; 0 when any page fails.
  int AddDocumentPages(void* handle, zel::ui::PFNCOMPROPSHEET callback, CSheetSession* session, int has_help);
  // Adds the printer sheet's page (template 31108); 0 on failure.
  int AddPrinterPage(void* handle, zel::ui::PFNCOMPROPSHEET callback, CSheetSession* session);
  // The start page: index 1, 2 or 3 is that document page; others do
  // nothing.
  void SetStartPage(int index) const;

  const char16_t* PrinterName() const { return printer_name_; }
  const char16_t* DriverName() const { return driver_name_; }
  int HelpFlag() const { return help_flag_; }
  void SetHelpFlag(int on) { help_flag_ = on; }
  // The property-sheet library's context and callback and the three
  // document pages of an open sheet.
  void* sheet_context = nullptr;
  void* sheet_callback = nullptr;
#if ZEL_DRIVER_QUEUE
  void* pages[4] = {};  // the queue's one page in the fourth slot
#else
  void* pages[3] = {};
#endif

 private:
  void Build(const char16_t* printer_name, const char16_t* driver_name, zel::spooler::PrinterHandle printer,
             const std::uint16_t* language);

  CNVDependLangRes* language_ = nullptr;
  CNVCommonRes* common_ = nullptr;
  CNVPrintTicketRes* print_ticket_ = nullptr;
  char16_t printer_name_[260] = {};
  char16_t driver_name_[260] = {};
  int help_flag_ = 1;
};
