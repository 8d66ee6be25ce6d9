/*
 * Reads and changes the ColorCalibration element of the settings file. Read empties the whole
 * image and fills one part from a parsed document kept between calls; the count methods look at
 * that image, while the single-entry getters call Read first and so drop the other parts. The Add,
 * Del and Set methods hand a callback to Change, which loads a separate document under the lock,
 * lets the callback edit it and saves when told to. They leave the image alone, so a change shows
 * after the next Read. New entries go in at their sorted place, which later insertions rely on.
 */
#include "maintenance/calibration/info/xml_accesser.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <new>

#include "maintenance/calibration/info/extend_xml_access.h"
#include "maintenance/core/maintenance_xml.h"
#include "platform/atomic_file.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace zel::calib {
namespace {

// The buffer holds any long long: at most 19 digits, a sign and the terminator. The format must
// take exactly one long long.
std::u16string Number(long long value, const char* format = "%lld") {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return ToUtf16(text);
}
// Pads to at least two digits: 5 becomes "05", 12 stays "12" and 123 stays "123".
std::u16string Media(std::int32_t media) { return Number(media, "%02lld"); }

std::int32_t ToInt(std::u16string_view text) { return LeadingInteger<std::int32_t>(text); }

// The type test keeps out text, comments and other nodes that are not elements; the name must
// match exactly, case included.
bool Named(const XmlNode& node, const char* name) {
  return node.type() == pugi::node_element && std::string_view(node.name()) == name;
}

// The first child element of that name, or null.
XmlNode Child(const XmlNode& parent, const char* name) {
  for (XmlNode c = parent.first_child(); c; c = c.next_sibling())
    if (Named(c, name)) return c;
  return XmlNode();
}

// Reuses an existing child, so a part is not added twice. The thrown -1 ends the callback before
// Change reaches SaveAs and becomes the return code of the public method.
XmlNode ChildOrAppend(CExtendXMLAccess& x, XmlNode parent, const char* name, int level) {
  XmlNode c = Child(parent, name);
  if (!c) c = x.AppendChildElement(ToUtf16(name), parent, level);
  if (!c) throw -1;
  return c;
}

std::u16string Attr(CExtendXMLAccess& x, const XmlNode& e, const char16_t* name) { return x.GetAttributeText(e, name); }

// The owner element (Spectrometer or PrinterSerial) of that id: found,
// inserted before the first greater id, or appended.
XmlNode FindOrInsertOwner(CExtendXMLAccess& x, XmlNode part, const char* tag, const std::u16string& id) {
  // Ids compare as strings, so "10" sorts before "9". With A and C present, B meets C first and
  // goes in before it. The early stop relies on the owners being in ascending order: an equal id
  // behind a greater one is not reached.
  for (const XmlNode& e : DescendantElements(part, tag)) {
    const std::u16string have = Attr(x, e, u"id");
    if (have == id) return e;
    if (have > id) {
      XmlNode made = x.InsertChildElementBefore(ToUtf16(tag), e.parent(), e, kLevelOwner);
      if (!made) throw -1;
      x.SetAttribute(made, u"id", id);
      return made;
    }
  }
  XmlNode made = x.AppendChildElement(ToUtf16(tag), part, kLevelOwner);
  if (!made) throw -1;
  x.SetAttribute(made, u"id", id);
  return made;
}

// A new File below the owner, before the first whose number is not below
// the new one.
XmlNode InsertFile(CExtendXMLAccess& x, XmlNode owner, std::int32_t number) {
  for (const XmlNode& e : DescendantElements(owner, "File")) {
    // Numbers compare as integers here, so 10 follows 9. With files 1, 3 and 5, a new 4 goes
    // before the 5 and a new 3 before the old 3, which is kept. The new element has no id yet; the
    // caller must set it, or later insertions lose their order.
    if (ToInt(Attr(x, e, u"id")) >= number) {
      XmlNode made = x.InsertChildElementBefore(u"File", e.parent(), e, kLevelFile);
      if (!made) throw -1;
      return made;
    }
  }
  XmlNode made = x.AppendChildElement(u"File", owner, kLevelFile);
  if (!made) throw -1;
  return made;
}

// The accessor's file: the one it was made for (fixed, formed as file),
// else the path of the settings file formed anew.
std::filesystem::path SettingsFile(const std::u16string& fixed, const std::filesystem::path& file) {
  return fixed.empty() ? PathFromU16(CExtendXMLAccess::FilePath()) : file;
}

// One change of the file: loaded, changed and saved under the lock the
// settings file's writers share. change returns true to save.
int Change(const std::u16string& fixed, const std::filesystem::path& fixed_file,
           const std::function<bool(CExtendXMLAccess&, XmlNode)>& change, bool* changed = nullptr) {
  try {
    const std::filesystem::path file = SettingsFile(fixed, fixed_file);
    // Taken before Open and in scope until after SaveAs. A writer that came in between would have
    // its change overwritten, because the whole file is saved from what was loaded here.
    LockFile lock(SettingsLockFile(file), true);
    if (!lock.Held()) return -1001;
    auto x = std::make_unique<CExtendXMLAccess>();
    x->Open(file);
    const bool save = change(*x, x->GetColorCalibration());
    // A callback that returns false leaves the file unwritten, yet the result is still 0; changed
    // tells the two cases apart. It is set after SaveAs has returned, so on a failure it keeps the
    // caller's value.
    if (save) x->SaveAs(file);
    if (changed != nullptr) *changed = save;
    return 0;
  } catch (int code) {
    // Codes thrown as int pass through as they are, such as the -1 of ChildOrAppend. The handlers
    // below give lack of memory its own code and turn the rest into -1, so no exception reaches
    // the caller.
    return code;
  } catch (const std::bad_alloc&) {
    return -1003;
  } catch (...) {
    return -1;
  }
}

}  // namespace

// file_ is formed from path_ because the parameter has been moved from by then. This needs path_
// declared before file_ in the class, since members are initialised in the order of declaration.
XMLAccesser::XMLAccesser(std::u16string settings_file)
    : path_(std::move(settings_file)), file_(path_.empty() ? std::filesystem::path() : PathFromU16(path_)) {}

std::vector<std::int32_t> ParseMediaList(std::u16string_view text) {
  std::vector<std::u16string_view> pieces;
  std::size_t start = 0;
  // For "3,,12," the pieces are "3", "", "12" and ""; the last one is dropped below and the list
  // is 3, 0, 12. After a final comma start equals the length of the text, which substr accepts,
  // giving an empty piece. An empty text ends as an empty list.
  for (;;) {
    const std::size_t comma = text.find(u',', start);
    const std::size_t length = comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start;
    pieces.push_back(text.substr(start, length));
    if (comma == std::u16string_view::npos) break;
    start = comma + 1;
  }
  while (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
  std::vector<std::int32_t> out;
  for (std::u16string_view p : pieces) out.push_back(ToInt(p));
  return out;
}

void XMLAccesser::Read(int part) {
  // All four parts are emptied whichever one is asked for: after Read(kOutput), GetBasefileCount
  // gives 0 until kTarget is read again.
  targets_.clear();
  outputs_.clear();
  selected_.clear();
  cc_measurement_ = 0;
  try {
    std::string bytes;
    if (!CExtendXMLAccess::ReadFile(SettingsFile(path_, file_), &bytes)) return;
    // The same bytes as the last read: its document, or its failure.
    if (bytes != read_bytes_ || (!read_ && !read_damaged_)) {
      // The old document is dropped first, so a failed load cannot leave it paired with the new
      // bytes. The bytes are copied before LoadBytes is given them by move.
      read_.reset();
      read_damaged_ = false;
      read_bytes_ = bytes;
      auto fresh = std::make_shared<CExtendXMLAccess>();
      try {
        fresh->LoadBytes(std::move(bytes));
      } catch (int) {
        // Remembers the failure, so the next read of the same bytes returns early instead of
        // parsing them again. The rethrow ends this read in the outer handler.
        read_damaged_ = true;
        throw;
      }
      read_ = std::move(fresh);
    }
    if (read_damaged_) return;
    CExtendXMLAccess* const x = read_.get();
    auto found = x->GetElementsByTagName(u"ColorCalibration");
    if (!found || found->empty()) return;
    const XmlNode cc = found->front();
    if (part == kTarget) {
      const XmlNode target = Child(cc, "Target");
      if (!target) return;
      for (const XmlNode& s : DescendantElements(target, "Spectrometer")) {
        // Added before its files are read, so an instrument without files is listed too.
        targets_.push_back(SpectrometerInfo{Attr(*x, s, u"id"), {}});
        for (const XmlNode& f : DescendantElements(s, "File"))
          targets_.back().files.push_back(
              BasefileInfo{ToInt(Attr(*x, f, u"id")), ToInt(Attr(*x, f, u"media")), x->GetNodeValueText(f)});
      }
    } else if (part == kOutput) {
      const XmlNode output = Child(cc, "Output");
      if (!output) return;
      for (const XmlNode& s : DescendantElements(output, "PrinterSerial")) {
        outputs_.push_back(PrinterSerialInfo{Attr(*x, s, u"id"), {}});
        for (const XmlNode& f : DescendantElements(s, "File")) {
          // A missing child leaves its default: an empty name, time 0 or no media. The entry is
          // listed all the same, so indexes keep step with the File elements.
          OutputfileInfo info;
          info.number = ToInt(Attr(*x, f, u"id"));
          if (XmlNode n = Child(f, "Name")) info.name = x->GetNodeValueText(n);
          // Times are kept whole; files of 32-bit times read the same.
          if (XmlNode t = Child(f, "Time")) info.time = LeadingInteger<std::int64_t>(x->GetNodeValueText(t));
          if (XmlNode m = Child(f, "Media")) info.media = ParseMediaList(x->GetNodeValueText(m));
          outputs_.back().files.push_back(std::move(info));
        }
      }
    } else if (part == kSelectedTarget) {
      const XmlNode selected = Child(cc, "SelectedTarget");
      if (!selected) return;
      // Here the id attribute holds the instrument and the text the file number; below Target the
      // id is the number and the text the name.
      for (const XmlNode& f : DescendantElements(selected, "File"))
        selected_.push_back(SelectedTargetInfo{Attr(*x, f, u"id"), ToInt(Attr(*x, f, u"media")),
                                               ToInt(x->GetNodeValueText(f))});
    } else if (part == kCCMeasurement) {
      if (const XmlNode m = Child(cc, "CCMeasurement")) cc_measurement_ = ToInt(x->GetNodeValueText(m));
    }
  } catch (...) {
    // What was read so far stays; a damaged file reads as empty.
  }
}

// Counts in the image, not in the file, so Read(kTarget) must be the last read before it. An
// unknown instrument and one without files both give 0.
int XMLAccesser::GetBasefileCount(const std::u16string& instrument) const {
  for (const auto& s : targets_)
    if (s.instrument == instrument) return static_cast<int>(s.files.size());
  return 0;
}

int XMLAccesser::GetOutputfileCount(const std::u16string& serial) const {
  for (const auto& p : outputs_)
    if (p.serial == serial) return static_cast<int>(p.files.size());
  return 0;
}

BasefileInfo XMLAccesser::GetBasefile(const std::u16string& instrument, int index) {
  // The index is a position in the list read now: one taken from an earlier count may meet another
  // entry, or none, if the file changed since. Read swallows its failures, so an unreadable file
  // ends in -1004 as well.
  Read(kTarget);
  for (const auto& s : targets_)
    if (s.instrument == instrument) {
      if (index < 0 || static_cast<std::size_t>(index) >= s.files.size()) throw -1004;
      return s.files[static_cast<std::size_t>(index)];
    }
  throw -1004;
}

OutputfileInfo XMLAccesser::GetOutputfile(int index, const std::u16string& serial) {
  Read(kOutput);
  for (const auto& p : outputs_)
    if (p.serial == serial) {
      if (index < 0 || static_cast<std::size_t>(index) >= p.files.size()) throw -1004;
      return p.files[static_cast<std::size_t>(index)];
    }
  throw -1004;
}

SelectedTargetInfo XMLAccesser::GetSelectedTarget(const std::u16string& instrument, std::int32_t media) {
  Read(kSelectedTarget);
  for (const auto& s : selected_)
    if (s.instrument == instrument && s.media == media) return s;
  return SelectedTargetInfo{instrument, media, 0};
}

int XMLAccesser::AddBasefile(const std::u16string& instrument, const BasefileInfo& file) {
  return Change(path_, file_, [&](CExtendXMLAccess& x, XmlNode cc) {
    XmlNode target = ChildOrAppend(x, cc, "Target", kLevelPart);
    XmlNode spectrometer = FindOrInsertOwner(x, target, "Spectrometer", instrument);
    // No search for an equal entry comes first: adding the same file twice stores it twice.
    XmlNode made = InsertFile(x, spectrometer, file.number);
    x.SetAttribute(made, u"id", Number(file.number));
    x.SetAttribute(made, u"media", Media(file.media));
    x.SetNodeValueText(made, file.name);
    return true;
  });
}

int XMLAccesser::DelBasefile(const std::u16string& instrument, const BasefileInfo& file) {
  bool removed = false;
  const int rc = Change(
      path_, file_, [&](CExtendXMLAccess& x, XmlNode cc) {
        const XmlNode target = Child(cc, "Target");
        if (!target) return false;
        for (const XmlNode& s : DescendantElements(target, "Spectrometer")) {
          if (Attr(x, s, u"id") != instrument) continue;
          for (const XmlNode& f : DescendantElements(s, "File")) {
            // Number, media and name must all match, since files of one instrument can share a
            // number. The first match is removed and the search ends there.
            if (ToInt(Attr(x, f, u"id")) == file.number && ToInt(Attr(x, f, u"media")) == file.media &&
                x.GetNodeValueText(f) == file.name) {
              x.RemoveChildElement(f.parent(), f);
              return true;
            }
          }
          // The first owner with this id decides. Returning false keeps Change from rewriting a
          // file that did not change.
          return false;
        }
        return false;
      },
      &removed);
  return rc == 0 && removed ? 1 : 0;
}

int XMLAccesser::AddOutputfile(const std::u16string& serial, const OutputfileInfo& file) {
  return Change(path_, file_, [&](CExtendXMLAccess& x, XmlNode cc) {
    XmlNode output = ChildOrAppend(x, cc, "Output", kLevelPart);
    XmlNode printer = FindOrInsertOwner(x, output, "PrinterSerial", serial);
    XmlNode made = InsertFile(x, printer, file.number);
    x.SetAttribute(made, u"id", Number(file.number));
    std::u16string media;
    // {1, 12} becomes "01,12". An empty list gives an empty text, which ParseMediaList turns back
    // into an empty list.
    for (std::size_t i = 0; i < file.media.size(); ++i) media += (i ? u"," : u"") + Media(file.media[i]);
    // Built from the back: Media is appended, Time goes before it and Name before Time, giving the
    // order Name, Time, Media. A null from one step skips the next, so the single test of n covers
    // all three.
    XmlNode m = x.AppendChildElement(u"Media", made, kLevelFileChild);
    XmlNode t = m ? x.InsertChildElementBefore(u"Time", made, m, kLevelFileChild) : XmlNode();
    XmlNode n = t ? x.InsertChildElementBefore(u"Name", made, t, kLevelFileChild) : XmlNode();
    if (!n) throw -1;
    x.SetNodeValueText(m, media);
    x.SetNodeValueText(t, Number(file.time));
    x.SetNodeValueText(n, file.name);
    return true;
  });
}

int XMLAccesser::AddSelectedTarget(const SelectedTargetInfo& entry) {
  return Change(path_, file_, [&](CExtendXMLAccess& x, XmlNode cc) {
    XmlNode selected = ChildOrAppend(x, cc, "SelectedTarget", kLevelPart);
    XmlNode made;
    for (const XmlNode& f : DescendantElements(selected, "File")) {
      const std::u16string instrument = Attr(x, f, u"id");
      // Sorted by instrument, then by medium: with (A,2), (A,5) and (B,1) present, (A,3) goes
      // before (A,5). An equal pair is not replaced; the new entry lands behind it, and
      // GetSelectedTarget returns the first one. To replace a selection, call DelSelectedTarget
      // before this.
      if (instrument > entry.instrument ||
          (instrument == entry.instrument && ToInt(Attr(x, f, u"media")) > entry.media)) {
        made = x.InsertChildElementBefore(u"File", f.parent(), f, kLevelOwner);
        break;
      }
    }
    if (!made) made = x.AppendChildElement(u"File", selected, kLevelOwner);
    if (!made) throw -1;
    x.SetAttribute(made, u"id", entry.instrument);
    x.SetAttribute(made, u"media", Media(entry.media));
    x.SetNodeValueText(made, Number(entry.number));
    return true;
  });
}

int XMLAccesser::DelSelectedTarget(const SelectedTargetInfo& entry) {
  bool removed = false;
  const int rc = Change(
      path_, file_, [&](CExtendXMLAccess& x, XmlNode cc) {
        const XmlNode selected = Child(cc, "SelectedTarget");
        if (!selected) return false;
        for (const XmlNode& f : DescendantElements(selected, "File")) {
          // The number is not compared: instrument and medium alone choose the entry, and one
          // entry is removed per call.
          if (Attr(x, f, u"id") == entry.instrument && ToInt(Attr(x, f, u"media")) == entry.media) {
            x.RemoveChildElement(f.parent(), f);
            return true;
          }
        }
        return false;
      },
      &removed);
  return rc == 0 && removed ? 1 : 0;
}

int XMLAccesser::SetCCMeasurement(std::int32_t index) {
  return Change(path_, file_, [&](CExtendXMLAccess& x, XmlNode cc) {
    // Keeps a single element and overwrites its text, unlike the File entries, which are added
    // side by side.
    XmlNode m = ChildOrAppend(x, cc, "CCMeasurement", kLevelPart);
    x.SetNodeValueText(m, Number(index));
    return true;
  });
}

}  // namespace zel::calib
