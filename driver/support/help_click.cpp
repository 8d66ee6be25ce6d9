/*
 * Raises a usage counter through registry functions that CAUDFWrapper loads, given the driver's
 * data file path. The USB id read under the printer's key, together with the model name, forms the
 * log key, where the count is then read, raised and written back. A failure at any step before the
 * write, an exception included, returns 0 and leaves the stored count as it was.
 */
#include "driver/support/help_click.h"

#include <cstring>
#include <string>

#include "driver/settings/data.h"
#include "driver/support/registry_module.h"

int CountHelpClick(CData* settings) {
  if (!settings) return 0;
  try {
    char16_t data_file[260] = {};
    if (!settings->GetDataFilePath(data_file, 260)) return 0;
    CAUDFWrapper module;
    if (module.Load(data_file) != 0 || !module.open_key || !module.query_value || !module.close_key ||
        !module.create_key || !module.set_value)
      return 0;
    const std::u16string printer_key =
        std::u16string(u"Software\\NORVO\\Printer\\") + settings->GetDmModelName() + u"\\" + settings->GetPrinterName();
    zel::reg::HKey key = 0;
    if (module.open_key(zel::reg::kLocalMachine, printer_key.c_str(), 0, 0x20019, &key) != 0) return 0;
    char16_t usb_id[260] = {};
    // Two bytes less than the buffer (518 of 520), so the zeroed last character still ends a value
    // stored without a terminator.
    std::uint32_t type = 0, size = sizeof usb_id - 2;
    const bool have_id = module.query_value(key, u"USBID", nullptr, &type, reinterpret_cast<std::uint8_t*>(usb_id),
                                            &size) == 0 &&
                         usb_id[0] != 0;
    module.close_key(key);
    if (!have_id) return 0;
    char16_t model[260] = {};
    if (!settings->GetIniModelName(model, 260)) model[0] = 0;
    const std::u16string log_key = std::u16string(u"Software\\NORVO\\Printer\\Log\\") + model + u"\\" + usb_id;
    std::uint32_t disposition = 0;
    if (module.create_key(zel::reg::kLocalMachine, log_key.c_str(), 0, nullptr, 0, 0x2001F, nullptr, &key,
                          &disposition) != 0)
      return 0;
    std::uint32_t count = 0;
    // The first query may have changed size, so it is set again. A missing value, or one not four
    // bytes long, counts as 0, and the click then writes 1.
    size = sizeof count;
    if (module.query_value(key, u"HelpClick", nullptr, &type, reinterpret_cast<std::uint8_t*>(&count), &size) != 0 ||
        size != sizeof count)
      count = 0;
    ++count;
    const bool written =
        module.set_value(key, u"HelpClick", 0, 4, reinterpret_cast<const std::uint8_t*>(&count), sizeof count) == 0;
    module.close_key(key);
    return written ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
