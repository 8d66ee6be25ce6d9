#pragma once
// Reads the media property file into the model. Lives only while a
// CMediaProperty is being built. Every step returns 0 or an error code; the
// steps are virtual so a derived reader can replace one.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/media_property_model.h"
#include "common/xml_access.h"

class CMediaPropertyReader {
 public:
  explicit CMediaPropertyReader(std::u16string_view path);
  virtual ~CMediaPropertyReader();
  CMediaPropertyReader(const CMediaPropertyReader&) = delete;
  CMediaPropertyReader& operator=(const CMediaPropertyReader&) = delete;

  virtual int ReadAll(std::int32_t& version, MediaList& media, MediaFileList& files);
  virtual int ReadFileTable(XmlNode element, MediaFileList& files);
  virtual int ReadMedia(XmlNode element, MediaList& media, MediaFileList& files);
  virtual int ReadQuality(XmlNode element, std::int32_t media_id, MediaRecord& record,
                          MediaFileList& files);
  virtual int ReadMode(XmlNode element, std::int32_t media_id, MediaRecord& record,
                       MediaFileList& files);
  virtual int ReadFileSupportInfo(XmlNode element, const MediaFileUse& use, MediaQualityRecord& quality,
                                  MediaFileList& files);
  virtual int ReadDutyInfo(XmlNode element, MediaQualityRecord& quality);
  virtual int ReadMaintenance(XmlNode element, MediaRecord& record);
  virtual int ReadAdjustment(XmlNode element, MediaRecord& record);

 private:
  std::unique_ptr<CXMLAccess> m_pPrnQualityFile;
  // Per kind, the file indexes of that kind's files in document order.
  std::array<std::vector<std::int32_t>, kMediaFileKindCount> kind_files_;
};
