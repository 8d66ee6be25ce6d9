/*
 * Builds the extended correction file from the base file on disk and, with either ink option set,
 * rewrites the base file too. Each base table goes through the converter into an in-memory copy of
 * the base, and the optional ink top release then acts on both versions. The ink limit follows as
 * a separate pass over each finished file, since it weighs all channels together. Saving comes
 * last, and the first non-zero code ends the work.
 */
#include "calibration/calibbuilder/extended_file.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "calibration/calibbuilder/calib_converter.h"
#include "calibration/calibbuilder/calib_file.h"
#include "calibration/calibbuilder/curve_finishing.h"
#include "calibration/calibbuilder/ink_limit.h"
#include "calibration/datafiles/ncb_file.h"
#include "platform/text.h"

namespace calib {

namespace {

constexpr std::size_t kMaxPathChars = 32768;

// The UTF-8 form of a NUL-terminated UTF-16 path; empty when there is none.
std::string PathOf(const void* data) {
  if (data == nullptr) return {};
  const auto* p = static_cast<const char16_t*>(data);
  // The count may run one past the limit, so that a path of exactly 32768 characters can be told
  // from a longer one, which is rejected rather than cut.
  const std::size_t chars = zel::U16Len(p, kMaxPathChars + 1);
  if (chars == 0 || chars > kMaxPathChars) return {};
  return zel::ToUtf8(std::u16string_view(p, chars));
}

int LoadConverter(const NCBDataRef& ref, CCalibConverter& converter) {
  if (!NCBIsValidDataRef(&ref)) return -3;
  // With a kind other than 0, data is a path to load; with kind 0 it is the parameter block
  // itself.
  if (ref.kind != 0) {
    const std::string path = PathOf(ref.data);
    return path.empty() ? -3 : converter.Load(path);
  }
  return converter.Parse(ref.data, ref.length);
}

// The ink limit over a file's tables in table order.
int LimitTables(const CBWorkRecord& w, CCalibFile& file, int m) {
  const int count = file.TableCount();
  // Table d starts at d * m, so a table's place in the file becomes its channel number for the
  // limit; the ids serve only to read and write back.
  std::vector<std::uint16_t> tables(static_cast<std::size_t>(count) * m);
  std::vector<std::int32_t> ids(static_cast<std::size_t>(count));
  for (int d = 0; d < count; ++d) {
    ids[d] = static_cast<std::int32_t>(file.HeaderField(36 + 8 * static_cast<std::size_t>(d)));
    if (file.GetTable(ids[d], m, tables.data() + static_cast<std::size_t>(d) * m) != 0) return -1;
  }
  // The limit steps through the buffer in strides of 256 and accepts 1 to 16 tables, so a file
  // with more fails here.
  if (m != 256 || ApplyTotalInkLimit(w, tables.data(), count) != 0) return -1;
  for (int d = 0; d < count; ++d) {
    if (static_cast<int>(file.HeaderField(16)) != m) return -3;
    if (file.SetTable(ids[d], tables.data() + static_cast<std::size_t>(d) * m) != 0) return -3;
  }
  return 0;
}

}  // namespace

int WriteExtendedFile(const NCBCalibRequest* request, const std::filesystem::path& base_path,
                      const CBWorkRecord* work) {
  if (request == nullptr || work == nullptr || base_path.empty()) return -3;
  const std::string extended_path = PathOf(request->ExtendedOutputRef.data);
  if (extended_path.empty()) return -3;
  try {
    CCalibFile base;
    int rc = base.Load(base_path);
    if (rc != 0) return rc;
    CCalibConverter converter;
    if ((rc = LoadConverter(request->ConvertParamRef, converter)) != 0) return rc;
    CCalibFile extended;
    if ((rc = extended.CopyFrom(base)) != 0) return rc;
    const int m = static_cast<int>(base.HeaderField(16));
    // The buffers in and out below hold 256 entries, so this must precede the first GetTable.
    if (m != 256) return -3;
    const bool ink_top = work->ink_top_enabled != 0;
    for (int d = 0; d < base.TableCount(); ++d) {
      const auto id = static_cast<std::int32_t>(base.HeaderField(36 + 8 * static_cast<std::size_t>(d)));
      std::uint16_t in[256], out[256];
      if ((rc = base.GetTable(id, m, in)) != 0) return rc;
      if ((rc = converter.Apply(d, in, out, m)) != 0) return rc;
      if (ink_top && d < 16 && work->threshold[d] != 0) {
        // Apply has already read in, so the conversion works on unreleased values and each version
        // gets its own release.
        for (std::uint16_t* table : {out, in}) {
          Table t;
          for (int j = 0; j < 256; ++j) t[j] = table[j];
          ReleaseInkTop(t, work->release_start[d], work->release_end[d], work->threshold[d]);
          for (int j = 0; j < 256; ++j) table[j] = static_cast<std::uint16_t>(std::clamp(t[j], 0, 4080));
        }
      }
      if (static_cast<int>(extended.HeaderField(16)) != m) return -3;
      if ((rc = extended.SetTable(id, out)) != 0) return rc;
      if (ink_top) {
        if (static_cast<int>(base.HeaderField(16)) != m) return -3;
        if ((rc = base.SetTable(id, in)) != 0) return rc;
      }
    }
    if (work->ink_limit_enabled != 0) {
      if ((rc = LimitTables(*work, extended, m)) != 0) return rc;
      if ((rc = LimitTables(*work, base, m)) != 0) return rc;
    }
    if ((rc = extended.Save(extended_path)) != 0) return rc;
    // With neither option the base tables are unchanged and need no save. Coming last, this save
    // is not reached when an earlier step fails.
    if (ink_top || work->ink_limit_enabled != 0) {
      if ((rc = base.Save(base_path)) != 0) return rc;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return -2;
  } catch (...) {
    return -1;
  }
}

}  // namespace calib
