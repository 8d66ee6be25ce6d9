/*
 * Turns a data reference into text that is read line by line. CNCBFile::Open copies the referenced
 * bytes and, for a path, opens a CUnicodeTextReader on it; ReadLine then takes characters from
 * chunk_, and Fill reloads that chunk from the copied block or the reader. The reader delivers
 * UTF-16 units from either encoding and keeps split UTF-8 sequences and undelivered units from one
 * Read to the next. Open must succeed before ReadLine, and a new Open closes the former text
 * first.
 */
#include "calibration/datafiles/ncb_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "platform/private_profile.h"
#include "calibration/datafiles/calib_text.h"
#include "platform/text.h"

bool NCBIsValidDataRef(const NCBDataRef* ref) {
  if (ref == nullptr || ref->data == nullptr) return false;
  if (ref->kind == 0) return static_cast<std::int32_t>(ref->length) > 0;
  char16_t first;
  std::memcpy(&first, ref->data, sizeof first);
  return first != 0;
}

// ---- Unicode text file ------------------------------------------------------

bool CUnicodeTextReader::Open(const char* path) {
  Close();
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr) return false;
  unsigned char mark[3] = {};
  const std::size_t n = std::fread(mark, 1, 3, file_);
  utf8_ = false;
  // Without a mark skip stays 0, and the seek below returns to the start, so the bytes read for
  // the test count as text.
  std::size_t skip = 0;
  if (n >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
    skip = 2;
  } else if (n == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
    utf8_ = true;
    skip = 3;
  }
  if (std::fseek(file_, static_cast<long>(skip), SEEK_SET) != 0) {
    Close();
    return false;
  }
  carry_size_ = 0;
  pending_begin_ = pending_end_ = 0;
  return true;
}

std::size_t CUnicodeTextReader::Read(char16_t* out, std::size_t capacity) {
  if (file_ == nullptr) return 0;
  if (!utf8_) {
    std::size_t got = 0;
    unsigned char bytes[2048];
    while (got < capacity) {
      // A code unit is two bytes, so a pass asks for an even count: at most 2048 bytes or 1024
      // units, and no more than out has room for.
      const std::size_t want = std::min(capacity - got, sizeof bytes / 2) * 2;
      const std::size_t n = std::fread(bytes, 1, want, file_);
      for (std::size_t i = 0; i + 1 < n; i += 2)
        out[got++] = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
      if (n < want) break;  // an odd last byte is dropped
    }
    return got;
  }
  std::size_t got = 0;
  while (got < capacity) {
    if (pending_begin_ == pending_end_) {
      // Decode the next block, keeping an unfinished sequence for later.
      unsigned char bytes[1024 + 4];
      // At most three bytes are carried over, so they fit with a full read of 1024 in the 1028
      // bytes.
      std::memcpy(bytes, carry_, carry_size_);
      const std::size_t n = std::fread(bytes + carry_size_, 1, 1024, file_);
      std::size_t total = carry_size_ + n;
      carry_size_ = 0;
      if (total == 0) break;
      // With n at 0 no block follows, so a sequence still unfinished at the end of the file is
      // decoded as it stands instead of being held back.
      if (n > 0) {
        // Hold back the tail of a sequence that the next block finishes.
        std::size_t lead = total;
        // Steps back over continuation bytes to the last lead byte. For a block ending in E2 82,
        // back is 2 and need is 3, so both bytes go to carry_ and are decoded with the next block.
        for (std::size_t back = 1; back <= 3 && back <= total; ++back) {
          const unsigned char c = bytes[total - back];
          if ((c & 0xC0) == 0x80) continue;
          const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
          if (need > back) lead = total - back;
          break;
        }
        carry_size_ = total - lead;
        std::memcpy(carry_, bytes + lead, carry_size_);
        total = lead;
      }
      const std::u16string text =
          zel::ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), total));
      // A block of 1024 bytes never decodes to more than 1024 units.
      std::memcpy(pending_, text.data(), text.size() * sizeof(char16_t));
      pending_begin_ = 0;
      pending_end_ = text.size();
      if (pending_end_ == 0 && n == 0) break;
      continue;
    }
    const std::size_t take = std::min(capacity - got, pending_end_ - pending_begin_);
    std::memcpy(out + got, pending_ + pending_begin_, take * sizeof(char16_t));
    pending_begin_ += take;
    got += take;
  }
  return got;
}

bool CUnicodeTextReader::Close() {
  if (file_ == nullptr) return true;
  const int rc = std::fclose(file_);
  // The stream is gone even when fclose fails, so the pointer is cleared in both cases and a
  // second Close does nothing.
  file_ = nullptr;
  return rc == 0;
}

// ---- data reference text ----------------------------------------------------

CNCBFile::~CNCBFile() { Close(); }

int CNCBFile::Open(const NCBDataRef* ref) {
  return calib::Guarded(NCB_ERR_MEMORY, [&]() -> int {
    Close();
    if (ref == nullptr || ref->data == nullptr || static_cast<std::int32_t>(ref->length) <= 0)
      return NCB_ERR_PARAMETER;
    const std::size_t bytes = ref->length;
    if (ref->kind != 0 && (bytes % 2 != 0 || bytes / 2 >= PATH_MAX)) return NCB_ERR_PARAMETER;
    // Room for the bytes rounded up to whole units plus a terminator: 5 bytes give 4 units, of
    // which copy_units_ counts 3, and the zero fill supplies the missing high byte.
    const std::size_t units = (bytes + 2 + 1) / 2;
    copy_.reset(new (std::nothrow) char16_t[units]);
    if (!copy_) return NCB_ERR_MEMORY;
    std::memset(copy_.get(), 0, units * sizeof(char16_t));
    std::memcpy(copy_.get(), ref->data, bytes);
    copy_units_ = (bytes + 1) / 2;
    kind_ = ref->kind;
    block_pos_ = 0;
    chunk_pos_ = chunk_len_ = 0;
    if (kind_ != 0) {
      const std::u16string_view text(copy_.get(), zel::U16Len(copy_.get(), copy_units_));
      const std::string path = zel::PathFromU16(text).string();
      // Checked again after the conversion, as the narrow path can have more bytes than the
      // reference had code units.
      if (path.size() >= PATH_MAX) {
        copy_.reset();
        return NCB_ERR_PARAMETER;
      }
      auto file = std::make_unique<CUnicodeTextReader>();
      if (path.empty() || !file->Open(path.c_str())) {
        copy_.reset();
        return NCB_ERR_FILE;
      }
      file_ = std::move(file);
    }
    open_ = true;
    return NCB_OK;
  });
}

bool CNCBFile::Fill() {
  chunk_pos_ = 0;
  if (kind_ != 0) {
    chunk_len_ = file_ ? file_->Read(chunk_, kChunk) : 0;
  } else {
    chunk_len_ = std::min(kChunk, copy_units_ - block_pos_);
    std::memcpy(chunk_, copy_.get() + block_pos_, chunk_len_ * sizeof(char16_t));
    block_pos_ += chunk_len_;
  }
  return chunk_len_ > 0;
}

int CNCBFile::ReadLine(char16_t* buffer, std::size_t capacity) {
  return calib::Guarded(NCB_ERR_MEMORY, [&]() -> int {
    if (buffer == nullptr || capacity < 2 || !open_) return NCB_ERR_PARAMETER;
    std::size_t len = 0;
    for (;;) {
      // Equal positions mean the chunk is used up, which also holds right after Open. len is kept
      // across Fill, so a line may span several chunks.
      if (chunk_pos_ == chunk_len_ && !Fill()) {
        if (len == 0) return NCB_ERR_FILE;
        buffer[len] = 0;  // last line without a line end
        return NCB_OK;
      }
      // Through the chunk at hand up to a line end or a full buffer; each
      // character fills at most one place, so a stretch of as many as the
      // buffer has room for cannot overflow it.
      const char16_t* p = chunk_ + chunk_pos_;
      const char16_t* const end = chunk_ + chunk_len_;
      while (p != end) {
        const char16_t* const stop = p + std::min<std::size_t>(static_cast<std::size_t>(end - p), capacity - 1 - len);
        while (p != stop) {
          const char16_t c = *p++;
          if (c <= u'\r') {  // NUL and the line ends are all below CR
            if (c == 0) continue;
            if (c == u'\r' || c == u'\n') {
              // Skipping these at len 0 also drops the LF of a CR LF pair, whose CR already ended
              // the line in the former call.
              if (len == 0) continue;  // line ends and empty lines before a line
              chunk_pos_ = static_cast<std::size_t>(p - chunk_);
              if (len + 2 < capacity) buffer[len++] = u'\n';
              buffer[len] = 0;
              return NCB_OK;
            }
          }
          buffer[len++] = c;
        }
        // With capacity 4, the line abcd gives abc in this call and d in the next.
        if (len + 1 >= capacity) {
          chunk_pos_ = static_cast<std::size_t>(p - chunk_);
          buffer[len] = 0;  // the rest of the line comes next
          return NCB_OK;
        }
      }
      chunk_pos_ = chunk_len_;
    }
  });
}

int CNCBFile::Close() {
  int rc = NCB_OK;
  if (file_) {
    if (!file_->Close()) rc = NCB_ERR_FILE;
    file_.reset();
  }
  copy_.reset();
  copy_units_ = 0;
  open_ = false;
  return rc;
}
