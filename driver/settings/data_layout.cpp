// The settings object's layout restriction of a source and of the paper
// categories, and the restriction bit 2 of the word at 884.
#include "driver/settings/data.h"

// Decides whether the current source or paper forces layout 1, and keeps bit 2 of the word at 884
// in step with model, source and paper. Paper categories come from the model's table first, then
// from the user entries, and fall back to 0, which restricts nothing. The query only reports the
// restriction, while its applying counterpart runs a similar test and then writes the layout. The
// refresh of bit 2 stands apart: its rules run in order and the output paper is asked last.
std::uint32_t CData::PaperCategory(std::int32_t paper) {
  std::uint16_t index = 0;
  std::uint32_t category = 0;
  if (FindItemIndexByValue(3, paper, &index, 0)) return GetPaper56Word6(index, &category) ? category : 0;
  if (FindUcfEntry(3, paper, &index, 0)) return CUcf::GetPaperOrientation(index, &category) ? category : 0;
  return 0;
}

int CData::IsLayoutRestricted() {
  const std::int32_t source = GetDmSourceIndex();
  bool s = source >= 0 && (SourceWord(static_cast<std::uint32_t>(source), true) & 0x1000);
  // This exemption cancels the source's flag alone; a document or output paper of category 2 or 3
  // still restricts.
  if (IsBorderlessSource() || HasSourceFlag800Only()) s = false;
  const std::uint32_t document = PaperCategory(GetDmPaperSize());
  const std::uint32_t output = PaperCategory(static_cast<std::int32_t>(GetDmOutputPaper()));
  return s || document == 2 || document == 3 || output == 2 || output == 3 ? 1 : 0;
}

int CData::ApplyLayoutRestriction() {
  const std::int32_t source = GetDmSourceIndex();
  bool s = source >= 0 && (SourceWord(static_cast<std::uint32_t>(source), true) & 0x1000);
  // Here the exemption also needs the poster layout, so the result can differ from
  // IsLayoutRestricted.
  if (IsPosterLayout() && (IsBorderlessSource() || HasSourceFlag800Only())) s = false;
  // Must follow the exemption, which would otherwise clear what square paper sets.
  if (IsCurrentPaperSquare() && GetDmLayout() >= 2) s = true;
  const std::uint32_t document = PaperCategory(GetDmPaperSize());
  const std::uint32_t output = PaperCategory(static_cast<std::int32_t>(GetDmOutputPaper()));
  if (!(s || document == 2 || document == 3 || output == 2 || output == 3)) return 0;
  SetDmLayout(1);
  SetBits456(0x40, 0);
  return 1;
}

void CData::RefreshRestriction2() {
  std::uint32_t source = 0;
  const bool known = FirstSourceWithId(GetDmDefaultSource(), &source);
  const std::uint32_t first = known ? SourceWord(source, true) : 0;
  const std::uint32_t second = known ? SourceWord(source, false) : 0;
  const bool kind23 = GetDuplexKindCode() == 2 || GetDuplexKindCode() == 3;
  // The first rule that matches returns, so this clearing wins over the model flag tested next.
  if ((TestModelFlags('D', 0x4000) && kind23) || (second & 0x100)) return SetBits884(2, 0);
  if (TestModelFlags('A', 0x800000)) return SetBits884(2, 1);
  if (first & 0x20000) return SetBits884(2, 0);
  if (TestModelFlags('C', 0x200)) {
    if (IsClassABSourceId(GetDmDefaultSource())) return SetBits884(2, 1);
    if (TestPaperKindDword8(GetCurrentPaperKindIndex(), 0x200000)) return SetBits884(2, 0);
  }
  // The output paper decides: one allowed with the current source, else
  // the user-size paper, else the last paper record.
  std::uint16_t paper = 0;
  if (!FindModelPaper(2, static_cast<std::int32_t>(GetDmOutputPaper()), &paper) &&
      !FindItemIndexByValue(3, 256, &paper, 0)) {
    const std::uint32_t n = ModelPaperCount();
    if (n == 0) return;
    paper = static_cast<std::uint16_t>(n - 1);
  }
  std::uint32_t flags = 0, choice = 0;
  // Without flag 0x400 or a readable choice the bit keeps its old value, as it does for a choice
  // other than 1 or 2.
  if (!GetPaper56Dword20(paper, &flags) || !(flags & 0x400) || !GetPaper56Byte46(paper, &choice)) return;
  if (choice == 1) SetBits884(2, 1);
  if (choice == 2) SetBits884(2, 0);
}
