// An outside application's record and a command record, both from the
// input, through the driver-data command API on a printer of the staged
// QM-8200 model: every call answers one of the API's codes, writes nothing
// of the application record but the cache handle and the settings record,
// nothing past the command record or the buffers it names, and terminates
// the texts it writes.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/settingsapi/drvdata/app_record.h"
#include "driver/settingsapi/drvdata/nvdd.h"
#include "driver/settingsapi/drvdata/records.h"
#include "driver/tools/model_data_builder.h"
#include "fuzz/fuzz_paths.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/root_state.h"

namespace {

namespace dd = zel::drvdata;

constexpr char kPrinter[] = "QM-8200 Photos";
constexpr std::int32_t kIds[] = {10, 20, 30, 40, 50, 60, 70, 201, 203, 212, 213, 218, 223, 230, 236, 1024, 11};
constexpr std::size_t kGuard = 64, kBufferBytes = 4096;
constexpr std::uint8_t kFill = 0xA5;

zel::fuzz::RootState& SetUp() {
  static zel::fuzz::RootState state;
  return state;
}

void WarmUp() {
  std::vector<std::uint8_t> block(1184 + dd::kSettingsRecordBytes, 0);
  std::uint8_t* record = block.data();
  const std::uint16_t at = 1184;
  std::memcpy(record + dd::kSizeField, &at, 2);
  std::memcpy(record + dd::kModelNameField, "QM-8200", 7);
  std::memcpy(record + dd::kPrinterNameField, kPrinter, sizeof kPrinter - 1);
  dd::NvddGetOrgDevMode(record, record + at);
  std::uint8_t request[48] = {};
  dd::NvddGetData(record, 10, reinterpret_cast<std::intptr_t>(request));
}

bool Installed() {
  static const bool installed = [] {
    zel::fuzz::Root();
    zel::test::DriverPackage package;
    if (!zel::test::InstallDriverPackage(u"QM-8200 Photos", std::string(zel::test::kModelDataLines), &package))
      return false;
    std::ifstream in(zel::fuzz::SourceDir() / "data/driver/QM8200.model");
    const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zel::drv::ModelDataFile file;
    std::string error;
    if (!zel::drv::BuildModelData(model, &file, &error)) return false;
    std::ofstream(package.folder / "QM8200.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    // A first settings record made before the root is taken: what any call
    // leaves (the model files folder and its recorded path, the user paper
    // and watermark files) is there for every input, which then restores
    // only what it changed itself.
    WarmUp();
    SetUp().Take();
    return true;
  }();
  return installed;
}

// The default settings record the call makes on a record. The call reads
// of the record only the names and the settings record's bytes (their
// alignment picks its path), and it is the input's first, on the root as
// kept: from the same names and bytes it makes the same record and leaves
// the root the same. Both are kept (the language module's call log aside)
// and given again.
void GetOrgDevMode(std::uint8_t* record, std::int32_t offset) {
  struct Made {
    std::string settings;
    std::vector<zel::fuzz::RootState::Change> changes;
  };
  static std::map<std::string, Made> kept;
  static std::size_t kept_bytes = 0;
  constexpr std::size_t kMaxKeptBytes = 64 << 20;
  static const std::vector<std::filesystem::path> logs = {zel::fuzz::Root() / "fixtures/LanguageModule.log"};
  std::uint8_t* settings = record + offset;
  const dd::AppRecord app(record);
  const bool misaligned = reinterpret_cast<std::uintptr_t>(settings) % alignof(std::uint64_t) != 0;
  std::string key = app.PrinterNameAnsi();
  key.push_back('\0');
  key += app.ModelNameAnsi();
  key.push_back('\0');
  key.push_back(misaligned ? 1 : 0);
  key.append(reinterpret_cast<const char*>(settings), dd::kSettingsRecordBytes);
  const auto it = kept.find(key);
  if (it != kept.end()) {
    std::memcpy(settings, it->second.settings.data(), dd::kSettingsRecordBytes);
    SetUp().Apply(it->second.changes);
    return;
  }
  std::vector<zel::fuzz::RootState::Change> changes;
  const bool as_kept = SetUp().Changes(&changes, logs) && changes.empty();
  dd::NvddGetOrgDevMode(record, settings);
  if (!as_kept || !SetUp().Changes(&changes, logs)) return;
  Made made{std::string(reinterpret_cast<const char*>(settings), dd::kSettingsRecordBytes), std::move(changes)};
  std::size_t bytes = key.size() + made.settings.size();
  for (const auto& c : made.changes) bytes += c.path.size() + c.bytes.size();
  if (kept_bytes + bytes > kMaxKeptBytes) return;
  kept_bytes += bytes;
  kept.emplace(std::move(key), std::move(made));
}

bool KnownCode(int rc) { return rc == 0 || rc == -1 || rc == -2 || rc == -5 || rc == -7 || rc == -9; }

bool Untouched(const std::uint8_t* bytes, std::size_t n) {
  static const std::vector<std::uint8_t> fill(kBufferBytes, kFill);
  for (std::size_t at = 0; at < n; at += fill.size())
    if (std::memcmp(bytes + at, fill.data(), std::min(fill.size(), n - at)) != 0) return false;
  return true;
}

// Bytes [from, to) of both records alike (nothing to compare when empty).
bool Same(const std::uint8_t* now, const std::uint8_t* before, std::size_t from, std::size_t to) {
  return from >= to || std::memcmp(now + from, before + from, to - from) == 0;
}

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  void Bytes(void* out, std::size_t n) {
    const std::size_t k = std::min(n, size);
    std::memcpy(out, data, k);
    std::memset(static_cast<std::uint8_t*>(out) + k, 0, n - k);
    data += k;
    size -= k;
  }
};

// The pointer fields of the records that name a caller's buffer.
std::size_t PointerOffset(std::int32_t id, int op) {
  if (op == 2 && (id == 40 || id == 60 || id == 201 || id == 236)) return 8;
  if (op == 2 && id == 30) return 10;
  if (op == 2 && id == 203) return 32;
  if (op == 0 && (id == 213 || id == 1024)) return 24;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 512) return 0;
  FUZZ_CHECK(Installed());
  // Declared first, so it runs last: what the calls stored goes.
  struct Restore {
    ~Restore() { SetUp().Restore(); }
  } restore;
  Input in{data, size};
  const std::int32_t id = kIds[in.Byte() % (sizeof kIds / sizeof kIds[0])];
  const std::uint8_t flags = in.Byte();
  const int op = flags % 3;
  std::uint16_t size_word = 0;
  in.Bytes(&size_word, 2);
  if (flags & 0x40) size_word = static_cast<std::uint16_t>(1184 + (size_word % 16));

  // The application record with the settings record behind it (negative
  // offsets and those below the names are refused before any access).
  const std::int32_t offset = static_cast<std::int16_t>(size_word);
  const std::size_t record_bytes = static_cast<std::size_t>(std::max(offset, 1184)) + dd::kSettingsRecordBytes;
  std::vector<std::uint8_t> block(kGuard + record_bytes + kGuard, kFill);
  std::uint8_t* record = block.data() + kGuard;
  std::memcpy(record + dd::kSizeField, &size_word, 2);
  if (flags & 0x08) {
    std::memset(record + dd::kModelNameField, 0, dd::kModelNameBytes);
    std::memcpy(record + dd::kModelNameField, "QM-8200", 7);
  } else {
    in.Bytes(record + dd::kModelNameField, dd::kModelNameBytes);
  }
  if (flags & 0x10) {
    std::memset(record + dd::kPrinterNameField, 0, dd::kPrinterNameBytes);
    std::memcpy(record + dd::kPrinterNameField, kPrinter, sizeof kPrinter - 1);
  } else {
    in.Bytes(record + dd::kPrinterNameField, 40);
  }
  std::memset(record + dd::kCacheField, 0, sizeof(void*));
  const bool places = offset >= static_cast<std::int32_t>(dd::kLowestSettingsOffset);
  if (places && (flags & 0x20)) GetOrgDevMode(record, offset);
  in.Bytes(record + (places ? offset : 0) + 86, places ? 16 : 0);  // some public fields
  const bool cached = (flags & 0x80) != 0;
  if (cached) {
    const int opened = dd::NvddOpen(record);
    FUZZ_CHECK(opened == 0 || opened == -5);
  }
  const std::vector<std::uint8_t> before(record, record + record_bytes);

  // The command record and the caller's buffer it may name.
  std::vector<std::uint8_t> command(kGuard + 48 + kGuard, kFill);
  std::uint8_t* rec = command.data() + kGuard;
  in.Bytes(rec, 48);
  std::vector<std::uint8_t> buffer(kBufferBytes + kGuard, kFill);
  if (const std::size_t at = PointerOffset(id, op)) {
    void* p = (rec[at] & 1) ? buffer.data() : nullptr;
    std::memcpy(rec + at, &p, sizeof p);
  }
  std::intptr_t argument = reinterpret_cast<std::intptr_t>(rec);
  if (op == 1 && (id == 10 || id == 20 || id == 40 || id == 201 || id == 212 || id == 218))
    argument = static_cast<std::int16_t>(rec[0] | rec[1] << 8);
  if (in.Byte() & 1) argument = 0;

  const int rc = op == 0 ? dd::NvddGetData(record, id, argument)
                 : op == 1 ? dd::NvddSetData(record, id, argument)
                           : dd::NvddGetRange(record, id, argument);
  FUZZ_CHECK(KnownCode(rc));
  if (!places) FUZZ_CHECK(rc == -2);
  if (id == 11 && places) FUZZ_CHECK(rc == -1);

  // Nothing but the cache handle and the settings record changed.
  FUZZ_CHECK(Untouched(block.data(), kGuard) && Untouched(block.data() + kGuard + record_bytes, kGuard));
  const std::size_t settings_at = places ? static_cast<std::size_t>(offset) : record_bytes;
  const std::size_t names_end = std::min(settings_at, record_bytes);
  const std::size_t cache_end = dd::kCacheField + sizeof(void*);
  FUZZ_CHECK(Same(record, before.data(), 0, std::min(names_end, dd::kCacheField)));
  FUZZ_CHECK(Same(record, before.data(), cache_end, names_end));
  FUZZ_CHECK(Same(record, before.data(), settings_at + dd::kSettingsRecordBytes, record_bytes));
  FUZZ_CHECK(Untouched(command.data(), kGuard) && Untouched(rec + 48, kGuard));
  FUZZ_CHECK(Untouched(buffer.data() + kBufferBytes, kGuard));
  if (rc == 0 && op == 0 && (id == 213 || id == 1024) && (rec[24] & 1)) {
    const auto request = dd::LoadRecord<dd::StringRequest>(rec);
    if (id == 213) {
      FUZZ_CHECK(std::memchr(buffer.data(), 0, static_cast<std::size_t>(request.buffer_size)) != nullptr);
    } else {
      bool ended = false;
      for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(request.buffer_size) && !ended; i += 2)
        ended = buffer[i] == 0 && buffer[i + 1] == 0;
      FUZZ_CHECK(ended);
    }
  }
  if (cached) dd::NvddClose(record);
  return 0;
}
