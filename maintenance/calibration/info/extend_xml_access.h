#pragma once
// The maintenance settings file as the colour calibration changes it: the
// whole document loaded with its whitespace, the ColorCalibration element
// found or made, elements added with tab indentation, the document saved as
// it stands so that every other element keeps its text.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/xml_access.h"

namespace zel::calib {

// Levels below Root of the elements this file's code creates.
enum : int {
  kLevelColorCalibration = 1,
  kLevelPart = 2,          // Target, Output, SelectedTarget, CCMeasurement
  kLevelOwner = 3,         // Spectrometer, PrinterSerial, a selection's File
  kLevelFile = 4,          // File of a Spectrometer or PrinterSerial
  kLevelFileChild = 5,     // Name, Time, Media
};

// The document that replaces a missing file.
inline constexpr const char16_t* kEmptyInformationDocument =
    u"<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<Root>\n</Root>\n";

// Every operation but the destructor may throw an int code.
class CExtendXMLAccess : public CXMLAccess {
 public:
  CExtendXMLAccess() = default;
  ~CExtendXMLAccess() override = default;

  // The path of the maintenance settings file (data ID 7); throws the data
  // path's code.
  static std::u16string FilePath();
  // Loads the file; a missing (or empty) file gives the empty document. A
  // file that exists but does not load throws -1002: it is never replaced.
  void Open();
  // The same for the path FilePath() gave: one operation forms it once.
  void Open(std::u16string_view path);
  void Open(const std::filesystem::path& file);
  // The file's bytes: false when the file is missing; throws -1002 when it
  // is there but cannot be read.
  static bool ReadFile(const std::filesystem::path& file, std::string* bytes);
  // Loads the document from the bytes of a file that is there, as Open.
  void LoadBytes(std::string bytes);
  void Save();
  // Writes the document as it stands by atomic replacement: 1, or throws -1.
  int SaveAs(std::u16string_view path);
  int SaveAs(const std::filesystem::path& file);

  // The first ColorCalibration element below Root, made when missing.
  XmlNode GetColorCalibration();
  XmlNode CreateColorCalibration();
  // New elements and the indentation text around them; null when the
  // parent is missing or the element cannot be made.
  XmlNode AppendChildElement(std::u16string_view name, XmlNode parent, int level);
  XmlNode InsertChildElementBefore(std::u16string_view name, XmlNode parent, XmlNode sibling, int level);
  int SetAttribute(XmlNode element, std::u16string_view name, std::u16string_view value);
  // Throws -1 when either is missing.
  void RemoveChildElement(XmlNode parent, XmlNode child);

  using CXMLAccess::Document;

 private:
  void Load(const std::filesystem::path& file);
  void Parse(std::string bytes, bool missing);
};

}  // namespace zel::calib
