/*
 * Serves the preview window's calls through a constant table of functions, which find the running
 * application through App(). Page functions turn an output page into a document index with
 * PageToDocument, which walks the document and page blocks, and then call the job controller with
 * that document's handle. The handle comes from the host's own list or from a HandleList that
 * DuplicateList made and FreeList must release. Records are read and written by byte offset with
 * At and Put. Answer and CancelAndRelease report back by setting a request in the preview memory.
 */
#include "previewhost/host_callbacks.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/private_profile.h"
#include "platform/registry_api.h"
#include "previewhost/preview_app.h"

namespace previewhost {

namespace abi = zel::drv;

namespace {

constexpr std::uint32_t kKeyAllAccess = 0x2001F;

// Copies with memcpy because fields lie at offsets such as 2, 6 and 530, which need not be aligned
// for T.
template <typename T>
T At(const std::uint8_t* b, std::size_t at) {
  T v{};
  std::memcpy(&v, b + at, sizeof v);
  return v;
}
template <typename T>
void Put(std::uint8_t* b, std::size_t at, T v) {
  std::memcpy(b + at, &v, sizeof v);
}

CNVIPRGApp* App() { return CNVIPRGApp::Current(); }

bool ReadDocument(CNVIPRGApp* app, std::uint32_t n, std::uint8_t* block) {
  std::uint32_t length = abi::kDocumentBlockSize;
  if (!app->Memory() || !app->Memory()->ReadDocumentBlock(n, block, &length)) return false;
  // A block shorter than 20 bytes counts as a failed read, the same limit as in PageToDocument.
  if (length < 20) return false;
  return true;
}

// Raises the block's count to at least 1.
void CountAtLeastOne(std::uint8_t* block) {
  if (At<std::uint32_t>(block, abi::kDocumentBlockCount) < 1) Put<std::uint32_t>(block, abi::kDocumentBlockCount, 1);
}

// A duplicate list: the window's own copies of the host's handles.
struct HandleList {
  std::vector<void*> handles;
};

// The preview handle of an output page's document, from the host's list
// or a duplicate one (extended first with copies of documents added since).
void* HandleOf(CNVIPRGApp* app, void* list, std::uint32_t page, bool extend) {
  const JcpFunctionTable* jcp = app->Jcp();
  if (!jcp) return nullptr;
  const std::int32_t doc = PageToDocument(app->Memory(), page);
  if (doc < 0) return nullptr;
  if (!list) return app->Handle(static_cast<std::size_t>(doc));
  auto* dup = static_cast<HandleList*>(list);
  if (extend) {
    const std::vector<void*> own = app->Handles();
    // Both lists are indexed by document, so copying resumes at the duplicate list's size: with 2
    // copies and 4 host handles, documents 2 and 3 are added.
    for (std::size_t i = dup->handles.size(); i < own.size(); ++i) {
      void* copy = nullptr;
      // Stops at the first failure instead of skipping it, since a gap would shift later copies to
      // the wrong document. The next extending call tries again from there.
      if (!jcp->duplicate_handle(own[i], &copy) || !copy) break;
      dup->handles.push_back(copy);
    }
  }
  return static_cast<std::size_t>(doc) < dup->handles.size() ? dup->handles[doc] : nullptr;
}

// The walk of functions 15 and 16: each document holding a published page
// once, in page order.
template <typename F>
bool EachDocument(CNVIPRGApp* app, const std::vector<void*>& handles, F&& f) {
  const std::uint32_t pages = app->Memory() ? app->Memory()->PageCount() : 0;
  std::int32_t last = -1;
  for (std::uint32_t page = 1; page <= pages; ++page) {
    const std::int32_t doc = PageToDocument(app->Memory(), page);
    if (doc < 0) break;
    // Document indexes do not go down as pages go up, so comparing with the last one is enough to
    // visit each document once.
    if (doc == last) continue;
    last = doc;
    // The handle list may be shorter than the list of documents; those without a handle are passed
    // over.
    if (static_cast<std::size_t>(doc) >= handles.size()) continue;
    // The callback returns true to end the walk early, and that becomes the result.
    if (f(handles[doc])) return true;
  }
  return false;
}

std::int32_t GetDocumentOfPage(CNVIPRGApp* app, std::uint32_t page, std::uint8_t* block) {
  std::uint8_t first[abi::kDocumentBlockSize];
  if (!ReadDocument(app, 1, first)) return 0;
  std::uint32_t n = 0;
  // With grouping -2 in the first document, two output pages share one document block: pages 1 and
  // 2 give block 1, page 3 gives (3 + 1) / 2 = 2. Otherwise the index from PageToDocument, which
  // starts at 0, is raised by one because blocks are numbered from 1.
  if (At<std::int32_t>(first, abi::kDocumentBlockGrouping) == -2) {
    n = (page + 1) / 2;
  } else {
    const std::int32_t doc = PageToDocument(app->Memory(), page);
    if (doc < 0) return 0;
    n = static_cast<std::uint32_t>(doc) + 1;
  }
  if (!ReadDocument(app, n, block)) return 0;
  CountAtLeastOne(block);
  return 1;
}

// --- the eighteen functions ---

void Answer(void*, std::int32_t answer) {
  CNVIPRGApp* app = App();
  if (!app || !app->Memory()) return;
  // Answer 0 sets the same request as CancelAndRelease; answers other than 0 and 1 leave the
  // request as it is.
  if (answer == 1) app->Memory()->SetRequest(1);
  if (answer == 0) app->Memory()->SetRequest(2);
}

// The caller's buffer must hold four blocks of kPathBlockChars characters. They are filled in the
// order of slots below, each copied whole with its padding.
std::int32_t GetPaths(void*, char16_t* four) {
  CNVIPRGApp* app = App();
  if (!app || !four) return 0;
  const int slots[4] = {kWatermarkFile, kWatermarkDialog, kUiResource, kHelpFile};
  for (int i = 0; i < 4; ++i)
    std::memcpy(four + i * abi::kPathBlockChars, app->Paths().text[slots[i]], abi::kPathBlockChars * 2);
  return 1;
}

// The buffer must hold kDocumentBlockSize bytes.
std::int32_t GetFirstDocument(void*, void* block) {
  CNVIPRGApp* app = App();
  if (!app || !block) return 0;
  auto* b = static_cast<std::uint8_t*>(block);
  if (!ReadDocument(app, 1, b)) return 0;
  CountAtLeastOne(b);
  return 1;
}

std::int32_t GetPageData(void* list, std::uint32_t page, void* data, void* extra) {
  CNVIPRGApp* app = App();
  if (!app || !data) return 0;
  void* h = HandleOf(app, list, page, true);
  if (!h) return 0;
  const JcpFunctionTable* jcp = app->Jcp();
  std::uint8_t l[abi::kPageDataSize] = {};
  std::uint8_t binding[abi::kPageDataExtra] = {};
  // get_page_data2 is optional in the controller's table. Without it binding stays zero, and the
  // caller's extra receives zeros.
  const int ok = jcp->get_page_data2 ? jcp->get_page_data2(h, page, l, binding) : jcp->get_page_data(h, page, l);
  if (!ok) return 0;
  std::uint8_t first[abi::kDocumentBlockSize] = {};
  // Bit 0 of the flags in the block found for page 1 decides about joining for every page, not
  // just those of that document.
  if (GetDocumentOfPage(app, 1, first) && (At<std::uint32_t>(first, abi::kDocumentBlockFlags) & 1)) {
    // The last page is known only when the memory is complete; until then a page after the first
    // loses both margins.
    JoinPageMargins(l, page, app->Memory()->Complete() && page == app->ConsumedPages());
  }
  // Must come after JoinPageMargins, which reads the words at 16 and 20 as margins; here they
  // become edges.
  MarginsToEdges(l);
  // The work is done on local copies, so the caller's buffers stay untouched when an earlier step
  // fails.
  std::memcpy(data, l, sizeof l);
  if (extra) std::memcpy(extra, binding, sizeof binding);
  return 1;
}

std::int32_t SetPagePrint(void*, std::uint32_t page, std::int32_t value) {
  CNVIPRGApp* app = App();
  void* h = app ? HandleOf(app, nullptr, page, false) : nullptr;
  // A handle implies a function table, since HandleOf returns null without one; Jcp() needs no
  // test of its own here.
  return h && app->Jcp()->set_page_print(h, page, value) != 0 ? 1 : 0;
}

std::int32_t GetObjectCount(void*, std::uint32_t page) {
  CNVIPRGApp* app = App();
  void* h = app ? HandleOf(app, nullptr, page, false) : nullptr;
  return h ? app->Jcp()->get_object_count(h, page) : 0;
}

std::int32_t GetObjectList(void*, std::uint32_t page, std::int32_t* result, void* list) {
  CNVIPRGApp* app = App();
  void* h = app ? HandleOf(app, nullptr, page, false) : nullptr;
  if (!h || !app->Jcp()->get_object_list(h, page, list)) return 0;
  if (result) *result = 0;
  return 1;
}

std::int32_t GetPageLayout(void*, std::uint32_t page, std::intptr_t, std::intptr_t, std::int32_t* layout) {
  CNVIPRGApp* app = App();
  void* h = app ? HandleOf(app, nullptr, page, false) : nullptr;
  if (!h || !layout) return 0;
  std::uint8_t l[abi::kPageDataSize] = {};
  if (!app->Jcp()->get_page_data(h, page, l)) return 0;
  // The words at 0 and 4 are the page's width and height, those at 8, 12, 16 and 20 its left, top,
  // right and bottom margins. A width of 2100 with a right margin of 100 gives a right edge of
  // 2000. Margins are not joined here as they are in GetPageData.
  const std::int32_t left = At<std::int32_t>(l, 8), top = At<std::int32_t>(l, 12);
  const std::int32_t right = At<std::int32_t>(l, 0) - At<std::int32_t>(l, 16);
  const std::int32_t bottom = At<std::int32_t>(l, 4) - At<std::int32_t>(l, 20);
  // The caller needs room for nine values: a leading 1, then the same rectangle twice.
  const std::int32_t record[9] = {1, left, top, right, bottom, left, top, right, bottom};
  std::memcpy(layout, record, sizeof record);
  return 1;
}

std::int32_t CancelAndRelease(void*, std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d) {
  // Acts only when all four arguments are zero.
  if (a || b || c || d) return 0;
  CNVIPRGApp* app = App();
  if (!app) return 0;
  if (app->Memory()) app->Memory()->SetRequest(2);
  CAUDFWrapper& reg = app->Registry();
  // The registry step is optional: a missing function or key skips it, and the handles are still
  // released below.
  if (reg.open_key && reg.delete_value && reg.close_key) {
    const std::u16string subkey = u"SOFTWARE\\NORVO\\PRINTER\\" + app->Line().printer;
    zel::reg::HKey key = 0;
    if (reg.open_key(zel::reg::kLocalMachine, subkey.c_str(), 0, kKeyAllAccess, &key) == 0) {
      reg.delete_value(key, app->Line().base_name.c_str());
      reg.close_key(key);
    }
  }
  app->ReleaseHandles();
  return 1;
}

std::int32_t GetWatermark(void*, void* buffer) {
  CNVIPRGApp* app = App();
  void* h = app ? HandleOf(app, nullptr, 1, false) : nullptr;
  if (!h || !buffer) return 0;
  std::uint8_t record[kJcpWatermarkSize + 2] = {};
  if (!app->Jcp()->get_watermark(h, record)) return 0;
  const std::uint16_t index = At<std::uint16_t>(record, 0);
  // From here on the result is 1 even when nothing is written to buffer, as with a missing file or
  // an index out of range. The caller has to prepare the buffer beforehand.
  if (index == 0xFFFF || At<std::uint16_t>(record, 6) == 0) return 1;
  // The watermark file: an 18-byte header whose words at 6 and 10 add up
  // to its records of 1496 bytes.
  std::ifstream file(zel::PathFromU16(app->Paths().Get(kWatermarkFile)), std::ios::binary);
  std::uint8_t header[18] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return 1;
  // Added in 64 bits so that two large counts cannot wrap to a small sum.
  const std::uint64_t count =
      std::uint64_t{At<std::uint32_t>(header, 6)} + std::uint64_t{At<std::uint32_t>(header, 10)};
  if (index >= count) return 1;
  std::vector<std::uint8_t> chosen(abi::kWatermarkRecord);
  // Record 2 starts at 18 + 2 * 1496 = 3010.
  file.seekg(static_cast<std::streamoff>(18 + std::uint64_t{index} * abi::kWatermarkRecord));
  // Read into chosen first, so a short read leaves the caller's buffer unchanged.
  if (file.read(reinterpret_cast<char*>(chosen.data()), static_cast<std::streamsize>(chosen.size())))
    std::memcpy(buffer, chosen.data(), chosen.size());
  return 1;
}

std::int32_t SetWatermark(void*, const void* record) {
  CNVIPRGApp* app = App();
  if (!app || !record || !app->Jcp()) return 0;
  std::uint8_t jcp[kJcpWatermarkSize] = {};
  BuildJcpWatermark(static_cast<const std::uint8_t*>(record), jcp);
  // Sets the host's own handles only; copies in a HandleList are not touched.
  for (void* h : app->Handles()) app->Jcp()->set_watermark(h, jcp);
  return 1;
}

std::int32_t RenderRect(void*, std::uint32_t page, std::int32_t b, void* target, const std::int32_t* rect,
                        std::int32_t scale) {
  CNVIPRGApp* app = App();
  void* h = app ? HandleOf(app, nullptr, page, false) : nullptr;
  if (!h || !rect) return 0;
  const std::int32_t copy[4] = {rect[0], rect[1], rect[2], rect[3]};
  // The scale comes in ten-thousandths: 5000 becomes 0.5. Only the rectangle's first two values
  // are passed on.
  return app->Jcp()->render_rect(h, page, target, reinterpret_cast<void*>(static_cast<std::intptr_t>(b)), copy[0],
                                 copy[1], static_cast<float>(scale) / 10000.0f)
             ? 1
             : 0;
}

std::int32_t DuplicateList(void*, void** out) {
  CNVIPRGApp* app = App();
  if (!out) return 0;
  *out = nullptr;
  if (!app || !app->Jcp()) return 0;
  auto list = std::make_unique<HandleList>();
  for (void* h : app->Handles()) {
    void* copy = nullptr;
    if (!app->Jcp()->duplicate_handle(h, &copy) || !copy) {
      // All or nothing: the copies made so far are freed and *out stays null. On success the
      // caller owns the list.
      for (void* made : list->handles) app->Jcp()->free(made);
      return 0;
    }
    list->handles.push_back(copy);
  }
  *out = list.release();
  return 1;
}

std::int32_t FreeList(void* list) {
  if (!list) return 1;
  auto* dup = static_cast<HandleList*>(list);
  CNVIPRGApp* app = App();
  // Without an application or its function table the handles cannot be freed, but the list object
  // still goes.
  if (app && app->Jcp())
    for (void* h : dup->handles) app->Jcp()->free(h);
  delete dup;
  return 1;
}

void CancelRender(void* list) {
  CNVIPRGApp* app = App();
  if (!app || !app->Jcp()) return;
  // A null list means the host's own handles.
  const std::vector<void*> handles = list ? static_cast<HandleList*>(list)->handles : app->Handles();
  EachDocument(app, handles, [&](void* h) {
    app->Jcp()->cancel_render(h);
    // False keeps the walk going, so rendering is cancelled for each document reached.
    return false;
  });
}

std::int32_t RenderProgress(void*, std::uint32_t* pair) {
  CNVIPRGApp* app = App();
  if (!app || !app->Jcp() || !pair) return 0;
  return EachDocument(app, app->Handles(), [&](void* h) {
           std::uint32_t p[2] = {};
           // Equal figures are passed over, so the first document whose two numbers differ is
           // reported: 10 of 10 is skipped, 3 of 10 is returned. If there is none, pair stays
           // unchanged and the result is 0.
           if (!app->Jcp()->get_render_progress(h, p) || p[0] == p[1]) return false;
           pair[0] = p[0];
           pair[1] = p[1];
           return true;
         })
             ? 1
             : 0;
}

std::int32_t GetDocumentBlockOfPage(void*, std::uint32_t page, void* block) {
  CNVIPRGApp* app = App();
  if (!app || !block) return 0;
  return GetDocumentOfPage(app, page, static_cast<std::uint8_t*>(block));
}

std::int32_t RenderRectEx(void* list, std::uint32_t page, std::int32_t b, void* target, const std::int32_t* rect,
                          std::int32_t scale, std::int32_t e) {
  CNVIPRGApp* app = App();
  // Extends the list first, so the window's copies also cover documents added after DuplicateList.
  void* h = app ? HandleOf(app, list, page, true) : nullptr;
  if (!h || !rect) return 0;
  // The controller gets a copy it may write to, so the window's rectangle stays as it was.
  std::int32_t copy[4] = {rect[0], rect[1], rect[2], rect[3]};
  return app->Jcp()->render_rect_ex(h, page, target, reinterpret_cast<void*>(static_cast<std::intptr_t>(b)), copy,
                                    static_cast<float>(scale) / 10000.0f, e)
             ? 1
             : 0;
}

// Filled by position, so the order must match the fields of PreviewHostCallbacks; the first entry
// is left null.
const abi::PreviewHostCallbacks kCallbacks = {
    nullptr,        Answer,         GetPaths,     GetFirstDocument, GetPageData,  SetPagePrint,
    GetObjectCount, GetObjectList,  GetPageLayout, CancelAndRelease, GetWatermark, SetWatermark,
    RenderRect,     DuplicateList,  FreeList,     CancelRender,     RenderProgress, GetDocumentBlockOfPage,
    RenderRectEx};

}  // namespace

const abi::PreviewHostCallbacks* HostCallbacks() { return &kCallbacks; }

void JoinPageMargins(std::uint8_t* l, std::uint32_t page, bool last) {
  const std::int32_t layout = At<std::int32_t>(l, 172);
  const bool along_width = layout == 1 || layout == 3 || layout == 4 || layout == 6;
  const std::size_t extent = along_width ? 0 : 4, lead = along_width ? 8 : 12, trail = along_width ? 16 : 20;
  // Takes a margin off the page's extent and clears it: width 2100 with a right margin of 50
  // becomes 2050 and 0.
  auto drop = [&](std::size_t margin) {
    Put<std::int32_t>(l, extent, At<std::int32_t>(l, extent) - At<std::int32_t>(l, margin));
    Put<std::int32_t>(l, margin, 0);
  };
  if (page == 1) {
    drop(trail);
  } else if (last) {
    drop(lead);
  } else {
    drop(trail);
    drop(lead);
  }
}

// Must run once per record: a second call would turn the edges back into margins.
void MarginsToEdges(std::uint8_t* l) {
  Put<std::int32_t>(l, 16, At<std::int32_t>(l, 0) - At<std::int32_t>(l, 16));
  Put<std::int32_t>(l, 20, At<std::int32_t>(l, 4) - At<std::int32_t>(l, 20));
}

// Walks the blocks from the start, one round for each printed side or group, until the output
// pages counted reach the one asked for. With grouping 2 and a first document of 3 pages, output
// page 1 takes two pages and page 2 the third, so page 3 gives index 1.
std::int32_t PageToDocument(CNVPreviewMemory* memory, std::uint32_t page) {
  if (!memory) return -1;
  std::uint8_t doc[abi::kDocumentBlockSize];
  std::uint8_t block[abi::kPageBlockMax];
  // Page block 1 opens the first document, so reading begins at block 2 and looks one page ahead
  // for the start of the next document.
  std::uint32_t documents = 0, counter = 1;
  std::uint64_t total = 0;
  bool read_next = true;
  std::int64_t size = 0, weight = 0;
  do {
    if (read_next) {
      std::uint32_t doc_length = abi::kDocumentBlockSize;
      if (!memory->ReadDocumentBlock(++documents, doc, &doc_length) || doc_length < 20) return -1;
      const std::int32_t g = At<std::int32_t>(doc, abi::kDocumentBlockGrouping);
      // The driver's most is 16 pages a sheet: a larger magnitude is as
      // invalid as 0.
      if (g == 0 || g > 16 || g < -16) return -1;
      // A positive grouping puts that many page blocks on one output page; a negative one makes
      // each page block count as that many output pages. So 4 gives size 4 and weight 1, and -2
      // gives size 1 and weight 2.
      size = g > 0 ? g : 1;
      weight = g > 0 ? 1 : -static_cast<std::int64_t>(g);
      read_next = false;
    }
    total += static_cast<std::uint64_t>(weight);
    for (std::int64_t i = 0; i < size; ++i) {
      std::uint32_t length = abi::kPageBlockMax;
      if (!memory->ReadPageBlock(++counter, block, &length)) {
        // The last page has no block after it, so a failed read matters only when the page asked
        // for is not yet covered.
        if (total < page) return -1;
        break;
      }
      if (At<std::uint32_t>(block, abi::kPageBlockNewDocument) != 0) {
        // The new document starts on a new output page, even if the current group is not full.
        read_next = true;
        break;
      }
    }
  } while (total < page);
  return static_cast<std::int32_t>(documents) - 1;
}

// The window's record must have at least 962 bytes, as 520 are copied from offset 442, and out
// must have kJcpWatermarkSize.
void BuildJcpWatermark(const std::uint8_t* w, std::uint8_t* out) {
  std::memset(out, 0, kJcpWatermarkSize);
  const std::uint16_t index = At<std::uint16_t>(w, 0);
  Put<std::uint16_t>(out, 0, index);
  // For index 0xFFFF the rest of the record stays zero.
  if (index == 0xFFFF) return;
  const std::uint32_t value = At<std::uint32_t>(w, 2), mode = At<std::uint32_t>(w, 6);
  std::uint16_t kind = 0;
  if (value != 0 && mode == 2)
    kind = 10;
  else if (value != 0)
    kind = 2;
  else if (mode == 0)
    kind = 4;
  Put<std::uint16_t>(out, 4, kind);
  // Offset 6 holds either the 4-byte value or the 520-byte block, and the kind at 4 tells which.
  if (kind == 10)
    Put<std::uint32_t>(out, 6, value);
  else
    std::memcpy(out + 6, w + 442, 520);
  // Packs three bytes with the first highest: 0x12, 0x34, 0x56 become 0x123456.
  Put<std::uint32_t>(out, 530, (std::uint32_t{w[436]} << 16) | (std::uint32_t{w[437]} << 8) | w[438]);
  Put<std::uint16_t>(out, 534, At<std::uint16_t>(w, 440));
  static constexpr std::uint16_t kPosition[10] = {0, 1, 5, 2, 6, 7, 3, 8, 4, 9};
  const std::int16_t code = At<std::int16_t>(w, 122);
  // Maps the window's position code to the controller's: 2 becomes 5, 6 becomes 3, and a code
  // outside 0 to 9 becomes 1.
  Put<std::uint16_t>(out, 538, code >= 0 && code <= 9 ? kPosition[code] : 1);
  Put<std::uint16_t>(out, 540, At<std::uint16_t>(w, 426));
  Put<std::uint16_t>(out, 542, At<std::uint16_t>(w, 126));
  Put<std::uint16_t>(out, 544, At<std::uint16_t>(w, 130));
}

}  // namespace previewhost
