/*
 * Decides which loading notes the user sees after a paper has been chosen, going by the paper's
 * flag word. The caller reads GetPaperNoteFlags before it changes the paper and hands that value
 * to ShowNotes afterwards, which reads the new paper's flags itself. On models with the tray flag
 * a further note about the output paper can follow, whatever the role.
 */
#include <cstdint>

#include "driver/settings/data.h"
#include "driver/ui/groups/main_groups.h"
#include "driver/ui/groups/paper_groups.h"
#include "platform/ui/dialogs/message_box.h"

namespace ui = zel::ui;

namespace {

constexpr int kMessageCapacity = 520;
constexpr std::uint32_t kTrayNames = 0x10000;      // model flag at +32
constexpr std::uint32_t kTrayNotesOff = 0x100000;  // UI flag at 944
constexpr std::uint32_t kUpperTray = 0x100000, kLowerTray = 0x200000;

// The output and check roles note the output paper, the others the
// paper set.
std::int32_t NotedPaper(CData& d, bool output) {
  return output ? static_cast<std::int32_t>(d.GetDmOutputPaper()) : d.GetDmPaperSize();
}

}  // namespace

CPaperNoteGroup::CPaperNoteGroup(ui::HWND window, CSheetSession* s, int id) : CComGroup(window, s) {
  mainRole = id == 2124 ? id : 0;
  documentRole = id == 2515 ? id : 0;
  outputRole = id == 2517 ? id : 0;
  checkRole = id == 5503 ? id : 0;
  assignRole = id == 6507 ? id : 0;
}

std::uint32_t CPaperNoteGroup::GetPaperNoteFlags() {
  if (!settings) return 0;
  CData& d = *settings;
  return PaperFlags20(d, FindPaperRecord(d, NotedPaper(d, outputRole || checkRole))) & 0xFFFF;
}

void CPaperNoteGroup::ShowNotes(std::uint32_t before) {
  if (!settings || !resources || assignRole) return;
  CData& d = *settings;
  if ((mainRole || documentRole) && IsScalingOn(d)) return;
  // This byte holds flags 8 to 15, so 0x01 here is paper flag 0x100 and 0x80 is 0x8000, the flag
  // tested in before.
  const std::uint32_t b = (GetPaperNoteFlags() >> 8) & 0xFF;
  const bool trays = d.TestModelFlags('D', kTrayNames) != 0;
  char16_t caption[260] = {}, text[kMessageCapacity] = {};
  if (b & 0x01) {
    ModelCaption(this, caption);
    LoadText(this, 2257, text);
    MessageBox(text, caption, ui::MB_OK);
  }
  // Without the tray flag the note appears only when the previous paper lacked 0x8000; with it,
  // the note is repeated even between two such papers.
  if ((b & 0x80) && (!(before & 0x8000) || trays)) {
    LoadText(this, 2275, caption);
    LoadText(this, 2276, text);
    ShowMessageDialog(text, kMessageCapacity, caption, 260, 5);
  }
  if (!trays || (b & 0x80)) return;
  const auto c = static_cast<std::int32_t>(d.GetDmOutputPaper());
  std::uint16_t index = 0;
  int caption_id = 0, text_id = 0, kind = 0;
  const bool model = d.FindModelPaper(2, c, &index) != 0;
  if (model && c != 256) {
    std::uint32_t paper_kind = 0, flags = 0;
    d.GetPaper56Word6(index, &paper_kind);
    d.GetPaper56Dword20(index, &flags);
    if (paper_kind == 2) {
      caption_id = 2298, text_id = 2299, kind = 11;
    } else if (!d.TestBitsDmMessageFlags(kTrayNotesOff)) {
      caption_id = 2295;
      // The upper tray wins when both flags are set. With neither, text_id stays 0 and nothing is
      // shown, although the caption was chosen.
      if (flags & kUpperTray) {
        text_id = 2296, kind = 8;
      } else if (flags & kLowerTray) {
        text_id = 2297, kind = paper_kind == 5 ? 12 : paper_kind == 4 ? 13 : 9;
      }
    }
  } else if (model || d.FindUserPaper(2, c, &index)) {
    // Reached by user papers and by model paper 256, which the first branch leaves out.
    caption_id = 2293, text_id = 2294, kind = d.Get808() < d.Get812() ? 10 : 14;
  }
  if (!text_id) return;
  LoadText(this, caption_id, caption);
  LoadText(this, text_id, text);
  ShowMessageDialog(text, kMessageCapacity, caption, 260, kind);
}
