/*
 * Walks the media property XML and fills the version, the paper list and the file list that the
 * caller hands to ReadAll. The constructor loads the document and swallows a failure, which
 * ReadAll then reports as its result code. ReadAll takes the file table first, because that pass
 * also fills kind_files_, the per-kind positions in the file list through which the later paper
 * pass resolves the file numbers of each mode. The Read methods run their bodies in Step, so
 * errors travel upwards as int codes; the first failing step ends the whole read, and what was
 * stored before it stays in the lists.
 */
#include "common/media_property_reader.h"

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "platform/number_text.h"
#include "common/trace.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr auto ToUInt32 = zel::TextToUInt32;
constexpr auto ToUInt16 = zel::TextToUInt16;

constexpr const char* kReaderCtor = "CMediaPropertyReader::CMediaPropertyReader";

// A step that failed makes its caller fail with -1999.
#define MEDIA_STEP_OK(expr)                                         \
  do {                                                              \
    const int nRet = (expr);                                        \
    if (nRet != ZELERROR_NO_ERROR) {                                \
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nRet", ZELERROR_UNKNOWN); \
      throw ZelError{ZELERROR_UNKNOWN};                             \
    }                                                               \
  } while (0)

// Runs one step: an int code thrown inside is its result, anything else -1999.
template <typename F>
int Step(F&& f) noexcept {
  // No exception leaves a Read method: a ZelError or an int gives its own code, and anything else,
  // such as std::bad_alloc, becomes ZELERROR_UNKNOWN.
  try {
    f();
    return ZELERROR_NO_ERROR;
  } catch (const ZelError& e) {
    return e.code;
  } catch (int code) {
    return code;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

bool NameIs(const XmlNode& n, const char* name) {
  // The type test skips text and comment nodes, and the name must match exactly, including case.
  return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
}

// The attribute's value, empty when absent (as CXMLAccess gives it, without
// making UTF-16 of it).
std::string_view Attribute(const XmlNode& n, const char* name) { return n.attribute(name).value(); }

std::int32_t IntAttribute(const XmlNode& n, const char* name) {
  return LeadingInteger<std::int32_t>(Attribute(n, name));
}

// All text below a node, as GetNodeValueText gives it, in UTF-8.
std::string NodeText(const XmlNode& n) {
  try {
    return CXMLAccess::NodeText(n);
  } catch (...) {
    // Thrown as an int so that Step returns -1. That value survives only where ReadAll reads the
    // version itself; from a nested step, MEDIA_STEP_OK replaces it with ZELERROR_UNKNOWN.
    throw -1;
  }
}

std::int32_t IntText(const XmlNode& n) { return LeadingInteger<std::int32_t>(NodeText(n)); }

// The file kinds' element names as CXMLAccess takes them, made once.
const std::array<std::u16string, kMediaFileKindCount>& KindNames16() {
  // Indexed by kind number, like kMediaFileKindNames, so both tables name the same kind at the
  // same index.
  static const std::array<std::u16string, kMediaFileKindCount> names = [] {
    std::array<std::u16string, kMediaFileKindCount> n;
    for (int k = 0; k < kMediaFileKindCount; ++k) n[static_cast<std::size_t>(k)] = zel::ToUtf16(kMediaFileKindNames[k]);
    return n;
  }();
  return names;
}

int KindOfName(const char* name) {
  for (int k = 0; k < kMediaFileKindCount; ++k)
    if (std::strcmp(name, kMediaFileKindNames[k]) == 0) return k;
  // Callers must test for this before using the result as an index; ReadFileTable skips such an
  // element and its files.
  return -1;
}

}  // namespace

CMediaPropertyReader::CMediaPropertyReader(std::u16string_view path) {
  // Construction succeeds even when the document cannot be loaded; the null pointer left by the
  // handler is what ReadAll tests before it touches the XML.
  try {
    m_pPrnQualityFile.reset(new (std::nothrow) CXMLAccess());
    if (!m_pPrnQualityFile) {
      ZEL_TRACE_CHECK("m_pPrnQualityFile != NULL", ZELERROR_MEMORY);
      throw ZelError{ZELERROR_MEMORY};
    }
    m_pPrnQualityFile->LoadDocument(path);
  } catch (...) {
    ZEL_TRACE_MSG(kReaderCtor, "%s", "Fail To Create CXMLAccess");
    m_pPrnQualityFile.reset();
  }
}

CMediaPropertyReader::~CMediaPropertyReader() = default;

int CMediaPropertyReader::ReadAll(std::int32_t& version, MediaList& media, MediaFileList& files) {
  return Step([&] {
    if (!m_pPrnQualityFile) throw ZelError{ZELERROR_UNKNOWN};
    CXMLAccess& xml = *m_pPrnQualityFile;
    auto heads = xml.GetElementsByTagName(u"head");
    // A null result is a failure, while an empty list only means that there is no head element and
    // the read goes on.
    if (!heads) throw CXMLAccessError(CXMLAccessError::kPointer, "document not loaded");
    XmlNode head = heads->empty() ? XmlNode() : heads->front();
    XmlNode ver = xml.FindChildElement(head, u"version");
    if (ver) {
      std::int32_t v = IntText(ver);
      // A missing or zero version leaves the caller's value as it was.
      if (v != 0) version = v;
    }
    auto tables = xml.GetElementsByTagName(u"file_table");
    // Must come before the papers: with kind_files_ still empty, every file number of a mode would
    // be out of range and its slot would stay kNoMediaFile. Only the first file_table is read.
    if (tables && !tables->empty()) MEDIA_STEP_OK(ReadFileTable(tables->front(), files));
    auto papers = xml.GetElementsByTagName(u"media");
    if (papers)
      for (const XmlNode& m : *papers) MEDIA_STEP_OK(ReadMedia(m, media, files));
  });
}

int CMediaPropertyReader::ReadFileTable(XmlNode element, MediaFileList& files) {
  return Step([&] {
    CXMLAccess& xml = *m_pPrnQualityFile;
    for (XmlNode kindNode : element.children()) {
      if (kindNode.type() != pugi::node_element) continue;
      const int kind = KindOfName(kindNode.name());
      if (kind < 0) continue;
      for (XmlNode f : kindNode.children()) {
        if (!NameIs(f, "file")) continue;
        auto rec = std::make_unique<MediaFileRecord>();
        rec->file_no = ToUInt32(xml.GetAttributeText(f, u"id"));
        rec->auto_calculation = ToUInt32(xml.GetAttributeText(f, u"auto_calculation"));
        rec->save_printer = static_cast<std::uint8_t>(IntAttribute(f, "save_printer"));
        rec->kind = kind;
        // Taken before push_back, so it is the position the record is about to get in the list
        // shared by all kinds.
        const auto index = static_cast<std::int32_t>(files.size());
        files.push_back(std::move(rec));
        // With two print_correct files followed by one shm file, the shared positions are 0, 1 and
        // 2, kind_files_[0] holds {0, 1} and kind_files_[4] holds {2}.
        kind_files_[static_cast<std::size_t>(kind)].push_back(index);
      }
    }
  });
}

int CMediaPropertyReader::ReadMedia(XmlNode element, MediaList& media, MediaFileList& files) {
  return Step([&] {
    CXMLAccess& xml = *m_pPrnQualityFile;
    const std::int32_t id = IntAttribute(element, "id");
    const std::int32_t index = IntAttribute(element, "index");
    const std::int32_t sys_id = IntAttribute(element, "sys_id");
    const std::int32_t correct = IntAttribute(element, "prt_correct_id");
    const std::int32_t localize = IntAttribute(element, "localize");

    // The record joins the list before its children are read, so a failure further down leaves a
    // partly filled paper there.
    media.push_back(std::make_unique<MediaRecord>());
    MediaRecord& rec = *media.back();
    // Papers are identified by sys_id, not by id. It has to be set before the children are read,
    // since ReadAdjustment copies it into the maintenance block.
    rec.media_id = sys_id;
    rec.printer_id = id;
    rec.printer_index = index;
    rec.prt_correct_id = correct;
    rec.localize = localize;

    if (element.first_child()) {
      XmlNode remain = xml.FindChildElement(element, u"max_paper_remain");
      if (remain) {
        rec.default_max_paper_remain = IntAttribute(remain, "default");
        for (XmlNode v : remain.children()) {
          if (!NameIs(v, "value")) continue;
          // emplace keeps the first value when a width occurs twice.
          rec.max_paper_remain.emplace(IntAttribute(v, "width"),
                                       IntText(v));
        }
      }
    }
    // Children are handled in document order: a repeated bpu overwrites the earlier one, while
    // further quality and maintenance elements add to what is there.
    for (XmlNode c : element.children()) {
      if (NameIs(c, "bpu"))
        rec.bpu = static_cast<std::uint8_t>(IntText(c));
      else if (NameIs(c, "quality"))
        MEDIA_STEP_OK(ReadQuality(c, sys_id, rec, files));
      else if (NameIs(c, "maintenance"))
        MEDIA_STEP_OK(ReadMaintenance(c, rec));
    }
  });
}

int CMediaPropertyReader::ReadQuality(XmlNode element, std::int32_t media_id, MediaRecord& record,
                                      MediaFileList& files) {
  // Modes of several quality elements end up in one flat list, in document order.
  return Step([&] {
    for (XmlNode c : element.children())
      if (NameIs(c, "mode")) MEDIA_STEP_OK(ReadMode(c, media_id, record, files));
  });
}

int CMediaPropertyReader::ReadMode(XmlNode element, std::int32_t media_id, MediaRecord& record,
                                   MediaFileList& files) {
  // The mode is built in a local record and appended as the last action, so a mode that fails
  // halfway never appears in the paper.
  return Step([&] {
    CXMLAccess& xml = *m_pPrnQualityFile;
    MediaQualityRecord q;
    const std::int32_t id = IntAttribute(element, "id");
    const std::int32_t support = IntAttribute(element, "support");
    // Leaves only the lambda, so Step reports success. The mode is dropped without a trace and is
    // not entered in the uses of any file.
    if (support == 0) return;

    if (XmlNode r = xml.FindChildElement(element, u"src_resolution")) {
      q.src_resolution_x = IntAttribute(r, "x");
      q.src_resolution_y = IntAttribute(r, "y");
    }
    if (XmlNode r = xml.FindChildElement(element, u"prt_resolution")) {
      q.prt_resolution_x = IntAttribute(r, "x");
      q.prt_resolution_y = IntAttribute(r, "y");
    }
    if (XmlNode n = xml.FindChildElement(element, u"bidirectionally")) {
      const std::string text = NodeText(n);
      // An absent element keeps the default 0, but one that is present with no text fails the
      // check. The two microweave elements follow the same rule.
      ZEL_CHECK(text.empty() == false, ZELERROR_UNKNOWN);
      q.bidirectional = LeadingInteger<std::int32_t>(text);
    }
    if (XmlNode n = xml.FindChildElement(element, u"microweave")) {
      const std::string text = NodeText(n);
      ZEL_CHECK(text.empty() == false, ZELERROR_UNKNOWN);
      q.microweave = LeadingInteger<std::int32_t>(text);
    }
    if (XmlNode n = xml.FindChildElement(element, u"microweave_h")) {
      const std::string text = NodeText(n);
      ZEL_CHECK(text.empty() == false, ZELERROR_UNKNOWN);
      q.microweave_h = LeadingInteger<std::int32_t>(text);
    }
    // Without this element the mode is still kept, with all its file slots at kNoMediaFile.
    if (XmlNode n = xml.FindChildElement(element, u"file_support_info"))
      MEDIA_STEP_OK(ReadFileSupportInfo(n, MediaFileUse{media_id, id}, q, files));
    else
      ZEL_TRACE_MSG("CMediaPropertyReader::ReadMode", "media(%d) quality(%d) has no file_support_info: no files",
                    media_id, id);
    if (XmlNode n = xml.FindChildElement(element, u"heater_mode")) {
      q.default_heater_mode = ToUInt32(xml.GetAttributeText(n, u"default"));
      for (XmlNode v : n.children()) {
        if (!NameIs(v, "value")) continue;
        // As with the paper remain values, the first entry for a width wins.
        q.heater_mode.emplace(IntAttribute(v, "width"), IntText(v));
      }
    }
    if (XmlNode n = xml.FindChildElement(element, u"duty_info")) {
      // Set by the mere presence of duty_info, so a defined block may still hold zeros for values
      // the XML does not give.
      q.stDutyInfo.bIsDefined = true;
      MEDIA_STEP_OK(ReadDutyInfo(n, q));
    }
    q.quality_id = id;
    record.qualities.push_back(std::move(q));
  });
}

int CMediaPropertyReader::ReadFileSupportInfo(XmlNode element, const MediaFileUse& use,
                                              MediaQualityRecord& quality, MediaFileList& files) {
  return Step([&] {
    CXMLAccess& xml = *m_pPrnQualityFile;
    // Gray adjustment (5) is handled before shm (4). Each kind writes only its own slot, so the
    // order shows only in the traces and in which kinds are done when an empty file_id stops the
    // loop.
    static constexpr int kOrder[kMediaFileKindCount] = {0, 1, 2, 3, 5, 4};
    for (int kind : kOrder) {
      const char* name = kMediaFileKindNames[kind];
      auto& slot = quality.file_index[static_cast<std::size_t>(kind)];
      XmlNode n = xml.FindChildElement(element, KindNames16()[static_cast<std::size_t>(kind)]);
      if (!n) {
        // A kind the mode does not name has no file; never borrow another kind's.
        ZEL_TRACE_MSG("CMediaPropertyReader::ReadFileSupportInfo", "media(%d) quality(%d) names no %s file",
                      use.media_id, use.quality_id, name);
        continue;
      }
      const std::string_view support = Attribute(n, "support");
      // Only an explicit zero switches the kind off. A missing or empty support attribute counts
      // as supported, and file_id is then mandatory.
      if (!support.empty() && LeadingInteger<std::int32_t>(support) == 0) {
        slot = kNoMediaFile;
        continue;
      }
      std::u16string wstrFileId = xml.GetAttributeText(n, u"file_id");
      ZEL_CHECK(wstrFileId.empty() == false, ZELERROR_UNKNOWN);
      const std::uint32_t no = ToUInt32(wstrFileId);
      const auto& list = kind_files_[static_cast<std::size_t>(kind)];
      // Valid numbers run from 1 to the list size. Zero must be rejected here because no - 1 is
      // unsigned and would wrap to a huge index.
      if (no == 0 || no > list.size()) {
        // The file table has no such file of this kind: the mode has none.
        ZEL_TRACE_CHECK("(0 < nFileId) && (nFileId <= nKindFileCount)", ZELERROR_PARAMETER);
        slot = kNoMediaFile;
        continue;
      }
      // file_id counts the files within its kind and is not compared with file_no. If
      // kind_files_[4] is {2}, then shm file_id 1 gives list[0], which is position 2 in files.
      slot = list[no - 1];
      // The reverse link from file to mode; a file shared by several modes collects one entry for
      // each.
      files[static_cast<std::size_t>(slot)]->uses.push_back(use);
    }
  });
}

int CMediaPropertyReader::ReadDutyInfo(XmlNode element, MediaQualityRecord& quality) {
  return Step([&] {
    CXMLAccess& xml = *m_pPrnQualityFile;
    MediaDutyInfo& d = quality.stDutyInfo;
    if (XmlNode n = xml.FindChildElement(element, u"DG0")) d.DG0 = ToUInt16(xml.GetNodeValueText(n));
    if (XmlNode n = xml.FindChildElement(element, u"DG255")) d.DG255 = ToUInt16(xml.GetNodeValueText(n));
    // Must stay in the order of the duty arrays, as the position found here is the array index: a
    // DutyLimit value with color Lc goes to Limit[4]. An unknown color matches nothing and is
    // ignored.
    static constexpr const char* kColors[kDutyColorCount] = {"C", "M", "Y", "K", "Lc", "Lm"};
    const std::pair<const char16_t*, std::array<std::uint16_t, kDutyColorCount>*> arrays[] = {
        {u"DutyLowerLimit", &d.LowerLimit}, {u"DutyLimit", &d.Limit}, {u"DutyThreshold", &d.Threshold}};
    for (const auto& [name, target] : arrays) {
      XmlNode n = xml.FindChildElement(element, name);
      if (!n) continue;
      for (XmlNode v : n.children()) {
        if (!NameIs(v, "value")) continue;
        const std::string_view color = Attribute(v, "color");
        for (int c = 0; c < kDutyColorCount; ++c) {
          if (color == kColors[c]) {
            (*target)[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(IntText(v));
            break;
          }
        }
      }
    }
  });
}

int CMediaPropertyReader::ReadMaintenance(XmlNode element, MediaRecord& record) {
  return Step([&] {
    for (XmlNode c : element.children())
      if (NameIs(c, "adjustment")) MEDIA_STEP_OK(ReadAdjustment(c, record));
  });
}

int CMediaPropertyReader::ReadAdjustment(XmlNode element, MediaRecord& record) {
  return Step([&] {
    CXMLAccess& xml = *m_pPrnQualityFile;
    // The key for both multimaps below; repeated pairs are kept, and entries of one ID stay in
    // document order.
    const std::int32_t id = IntAttribute(element, "id");
    if (XmlNode n = xml.FindChildElement(element, u"media_id"))
      for (XmlNode v : n.children())
        if (NameIs(v, "value")) record.influence.emplace(id, IntAttribute(v, "sys_id"));
    if (XmlNode n = xml.FindChildElement(element, u"paper_width"))
      for (XmlNode v : n.children())
        if (NameIs(v, "value")) record.adjustable_width.emplace(id, IntAttribute(v, "width"));
    if (id == 1028) {
      if (XmlNode use = xml.FindChildElement(element, u"use_media")) {
        XmlNode base = xml.FindChildElement(use, u"base_data");
        XmlNode adjust = xml.FindChildElement(use, u"adjust_data");
        // Both elements are needed; with only one of them the block stays untouched, so entries 2
        // and 3 are always set together.
        if (base && adjust) {
          record.maintenance_block[1] = record.media_id;
          record.maintenance_block[2] = IntAttribute(base, "sys_id");
          record.maintenance_block[3] = IntAttribute(adjust, "sys_id");
        }
      }
    }
    if (id == 4) {
      if (XmlNode ratio = xml.FindChildElement(element, u"cut_count_ratio")) {
        for (XmlNode v : ratio.children()) {
          if (!NameIs(v, "value")) continue;
          // With several value elements the last ratio remains.
          record.maintenance_block[4] = IntAttribute(v, "ratio");
          // Adjustment 1028 stores the same media ID in this entry, so a paper may have both
          // adjustments in either order.
          record.maintenance_block[1] = record.media_id;
        }
      }
    }
  });
}
