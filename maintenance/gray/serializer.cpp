/*
 * Moves gray settings between a CColorAdjust model and the file at m_Path by way of CDllGray. Load
 * and Save share one layout of 18 gradation values: six each for red, green and blue, three input
 * levels before three output levels.
 */
#include "maintenance/gray/serializer.h"

#include <cstdint>
#include <vector>

#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/dll_gray.h"

namespace ZELGray {

// Uses the same numbers as m_nPaperKind: 0 is stored as 'G', 1 as 'L' and -1 as '-'.
int PaperKindOfMedia(int media_id) { return media_id == 0 ? 0 : media_id == 16 ? 1 : -1; }

bool CSerializer::Load(CColorAdjust& model) {
  CDllGray dll;
  std::int32_t balance[3] = {}, density = 0, gradation[kGradationValues] = {};
  // Stays the result when the library is not usable; the model is then filled with zeros and Load
  // gives false.
  std::int32_t rc = ZELPTN_ERROR_READ;
  // -1900 with the defaults filled: the file opened but holds no gray data.
  if (dll.Usable()) rc = dll.GetParameter(balance, &density, gradation, m_Path.c_str());
  const bool defaults = rc == ZELPTN_ERROR_PARAMETER_NOTFOUND && gradation[0] == kDefaultLevels[0];
  model.SetBalance(static_cast<std::int8_t>(balance[0]), static_cast<std::int8_t>(balance[1]),
                   static_cast<std::int8_t>(balance[2]));
  model.SetDensity(density);
  // Column c gathers one point of all three colours: c = 4 takes values 4, 10 and 16, the middle
  // output levels.
  for (int c = 0; c < 6; ++c) model.SetGradationColumn(c, gradation[c], gradation[6 + c], gradation[12 + c]);
  if (!dll.Usable()) return false;
  std::int32_t kind = 'G';
  // A failed read or an unknown letter keeps the former m_nPaperKind and does not change the
  // result.
  if (dll.GetPaperKind(&kind, m_Path.c_str()) == ZELPTN_SUCCESS) {
    if (kind == 'G') m_nPaperKind = 0;
    else if (kind == 'L') m_nPaperKind = 1;
    else if (kind == '-') m_nPaperKind = -1;
  }
  return rc == ZELPTN_SUCCESS || defaults;
}

bool CSerializer::Save(const CColorAdjust& model, int paper_kind) {
  const char kind = paper_kind == -1 ? '-' : paper_kind == 1 ? 'L' : 'G';
  std::int32_t balance[3] = {model.GetRed(), model.GetGreen(), model.GetBlue()};
  std::int32_t density = model.GetDensity();
  std::int32_t gradation[kGradationValues] = {};
  const std::vector<std::int32_t> rows[6] = {model.GetInputLevelsRed(),   model.GetOutputLevelsRed(),
                                             model.GetInputLevelsGreen(), model.GetOutputLevelsGreen(),
                                             model.GetInputLevelsBlue(),  model.GetOutputLevelsBlue()};
  for (int r = 0; r < 3; ++r)
    for (int p = 0; p < 3; ++p) {
      // Green's last point (r = 1, p = 2) lands at 8 for input and 11 for output. A row without
      // exactly three levels stays zero.
      if (rows[2 * r].size() == 3) gradation[r * 6 + p] = rows[2 * r][p];
      if (rows[2 * r + 1].size() == 3) gradation[r * 6 + 3 + p] = rows[2 * r + 1][p];
    }
  CDllGray dll;
  if (!dll.Usable()) return false;
  ZELPTN_HANDLE handle = nullptr;
  if (dll.Init(balance, &density, gradation, &handle) != ZELPTN_SUCCESS || handle == nullptr) return false;
  const std::int32_t rc = dll.ColorBaseUpdate(handle, kind, m_Path.c_str());
  // The handle is released whether or not the update succeeded.
  dll.Exit(handle);
  return rc == ZELPTN_SUCCESS;
}

}  // namespace ZELGray
