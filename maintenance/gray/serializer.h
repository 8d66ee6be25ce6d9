#pragma once
// Moves the setting between the model and the gray data block of a colour
// information file, through PhotoTune.
#include <string>

namespace ZELGray {

class CColorAdjust;

class CSerializer {
 public:
  explicit CSerializer(std::u16string path) : m_Path(std::move(path)) {}
  virtual ~CSerializer() = default;
  // Sets the model from the file. The model is set in any case (all 0 when
  // the file cannot be read); the answer tells whether the file was read:
  // false when PhotoTune is unusable or the file is missing or unreadable.
  // A readable file without gray data loads the defaults and answers true.
  virtual bool Load(CColorAdjust& model);
  // Writes the model and the paper kind (-1, 0 or 1) into the file; false
  // when PhotoTune is unusable or the file cannot be written.
  virtual bool Save(const CColorAdjust& model, int paper_kind);
  // The kind read by the last Load (-1 before).
  virtual int GetPaperKind() const { return m_nPaperKind; }
  const std::u16string& Path() const { return m_Path; }

 private:
  std::u16string m_Path;
  int m_nPaperKind = -1;
};

// Paper kind of a media ID: 0 for 0, 1 for 16, -1 otherwise.
int PaperKindOfMedia(int media_id);

}  // namespace ZELGray
