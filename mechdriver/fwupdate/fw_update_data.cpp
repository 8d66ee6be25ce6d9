#include "mechdriver/fwupdate/fw_update_data.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

#include "common/trace.h"
#include "platform/byte_view.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Length word, correction flag and byte sum around the parts.
constexpr std::uint64_t kFixedBody = 1 + 4;
constexpr std::uint64_t kMaxBody = std::numeric_limits<std::uint32_t>::max();

// The whole file, when it is a readable regular file of 1 to `room` bytes;
// otherwise false and `out` empty.
bool ReadPartFile(const char16_t* path, std::uint64_t room, std::vector<std::uint8_t>& out) {
  constexpr const char* kMethod = "CFWUpdateData::ReadFile";
  out.clear();
  if (!path || !*path) return false;
  const fs::path file = zel::PathFromU16(std::u16string_view(path, zel::U16Len(path)));
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    ZEL_TRACE_MSG(kMethod, "not a readable file [%s]", file.c_str());
    return false;
  }
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const std::streamoff length = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (length <= 0) {
    if (length < 0) ZEL_TRACE_MSG(kMethod, "cannot open [%s]", file.c_str());
    return false;
  }
  if (static_cast<std::uint64_t>(length) > room) {
    ZEL_TRACE_MSG(kMethod, "[%s] FileSize[%lld] exceeds the stream's room [%llu]", file.c_str(),
                  static_cast<long long>(length), static_cast<unsigned long long>(room));
    return false;
  }
  out.resize(static_cast<std::size_t>(length));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), length);
  if (in.gcount() != length) {
    // A file cut short while it was read would put zero bytes into flash.
    ZEL_TRACE_MSG(kMethod, "read of [%s] failed after %lld of %lld bytes", file.c_str(),
                  static_cast<long long>(in.gcount()), static_cast<long long>(length));
    out.clear();
    return false;
  }
  return true;
}

std::uint64_t Room(std::uint64_t body, std::uint64_t head) {
  return body + head >= kMaxBody ? 0 : kMaxBody - body - head;
}

}  // namespace

CFWUpdateData::CFWUpdateData() = default;
CFWUpdateData::~CFWUpdateData() = default;

int CFWUpdateData::Init(const IFWUpdatePrinter& board, const char* date_code) {
  if (!date_code) return FWUPDATE_NO_DATE_CODE;
  header_ = std::make_unique<CFWUpdateHeader>(board, date_code);
  return FWUPDATE_OK;
}

int CFWUpdateData::AddInstallProgram(const char16_t* path) {
  std::vector<std::uint8_t> data;
  if (!ReadPartFile(path, Room(BodyLength(), kFWUpdateInstallHeadSize), data))
    return FWUPDATE_FILE_EMPTY;
  install_programs_.push_back(std::make_unique<CFWUpdateInstallProgram>(std::move(data)));
  return FWUPDATE_OK;
}

int CFWUpdateData::AddCorrectionData(const char16_t* path, std::uint32_t address,
                                     std::uint8_t kind) {
  const bool first = corrections_.empty();
  std::vector<std::uint8_t> data;
  if (!ReadPartFile(path, Room(BodyLength(), first ? kFWUpdateCorrectionHeadSize : 0), data))
    return FWUPDATE_FILE_EMPTY;
  const auto length = static_cast<std::uint32_t>(data.size());
  if (first) {
    auto part = std::make_unique<CFWUpdateCorrectionData>(std::move(data));
    part->SetAddress(address);
    part->SetKind(kind);
    corrections_.push_back(std::move(part));
    correction_flag_ = 1;
  } else {
    corrections_.push_back(std::make_unique<CFWUpdateCorrectionSub>(std::move(data)));
    // Fits: the first part's size never exceeds the body length checked above.
    corrections_.front()->SetSize(corrections_.front()->GetSize() + length);
  }
  return FWUPDATE_OK;
}

int CFWUpdateData::AddCorrectionDataKind2(const char16_t* path, std::uint32_t address) {
  return AddCorrectionData(path, address, FWUPDATE_CORRECTION_KIND2);
}

int CFWUpdateData::AddCorrectionDataKind1(const char16_t* path, std::uint32_t address) {
  return AddCorrectionData(path, address, FWUPDATE_CORRECTION_KIND1);
}

const std::vector<std::uint8_t>& CFWUpdateData::GetStream() {
  if (stream_.empty()) Build();
  return stream_;
}

std::uint64_t CFWUpdateData::BodyLength() const {
  std::uint64_t n = kFixedBody;
  for (const auto& p : install_programs_) n += kFWUpdateInstallHeadSize + p->GetSize();
  // The first correction part's size counts the data of its continuations.
  if (!corrections_.empty()) n += kFWUpdateCorrectionHeadSize + corrections_.front()->GetSize();
  return n;
}

std::uint32_t CFWUpdateData::GetBodyLength() {
  body_length_ = static_cast<std::uint32_t>(BodyLength());
  return body_length_;
}

void CFWUpdateData::Build() {
  if (!header_) return;
  const std::vector<std::uint8_t>& head = header_->GetBytes();
  const std::uint32_t body = GetBodyLength();
  stream_.clear();
  stream_.reserve(head.size() + 4 + body);
  stream_.insert(stream_.end(), head.begin(), head.end());
  stream_.resize(stream_.size() + 4);
  zel::StoreLe32(&stream_[head.size()], body);
  const std::size_t body_start = stream_.size();
  for (const auto& p : install_programs_) {
    const auto& b = p->GetBytes();
    stream_.insert(stream_.end(), b.begin(), b.end());
  }
  stream_.push_back(correction_flag_);
  for (const auto& p : corrections_) {
    const auto& b = p->GetBytes();
    stream_.insert(stream_.end(), b.begin(), b.end());
  }
  for (std::size_t i = body_start; i < stream_.size(); ++i) byte_sum_ += stream_[i];
  stream_.resize(stream_.size() + 4);
  zel::StoreLe32(&stream_[stream_.size() - 4], byte_sum_);
}
