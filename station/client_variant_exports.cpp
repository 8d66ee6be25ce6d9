// The variant functions: thin checks around the container's own
// operations. They touch no state of the module.
#include <cstdarg>
#include <cstdint>
#include <new>
#include <vector>

#include "common/errors.h"
#include "common/variant.h"
#include "platform/module_loader.h"
#include "station/station_core.h"

using namespace zel;

namespace {

// Element size times the element count after the put, in 64 bits: a
// block beyond the 32-bit range is refused before anything is allocated.
bool FitsBlock(std::int32_t size, std::int64_t elements) {
  // With size 4, 536870911 elements make 2147483644 bytes and pass; one more makes 2147483648 and
  // is refused.
  return static_cast<std::int64_t>(size) * elements <= INT32_MAX;
}

// Common end of the set, add, clone and copy functions. start is the element position of the first
// new element: 0 to set, the present count to append. A count of 0 is a parameter error, not a way
// to empty the container.
int Put(CZELVariant* v, std::uint32_t tag, std::int32_t size, std::int32_t count, const void* data,
        std::int32_t start) {
  if (size <= 0 || count <= 0 || !data) return ZELERROR_PARAMETER;
  // start is widened before the addition, so a large start plus count cannot wrap round to a small
  // sum and slip past the check.
  if (!FitsBlock(size, static_cast<std::int64_t>(start) + count)) return ZELERROR_PARAMETER;
  return v->Store(tag, size, count, data, start);
}

// The list form of Put, with one pointer per element. An empty list, whose first pointer is
// already null, is refused just as Put refuses a count of 0.
int PutList(CZELVariant* v, std::uint32_t tag, std::int32_t size, const void* const* list, std::int32_t start) {
  if (size <= 0 || !list || !list[0]) return ZELERROR_PARAMETER;
  // The closing null pointer is the only limit of this loop, so every caller has to supply one.
  std::int64_t n = 0;
  while (list[n]) ++n;
  if (!FitsBlock(size, start + n)) return ZELERROR_PARAMETER;
  return v->StoreArgs(tag, size, list, start);
}

// Add may join a container of the same element size and tag, or one that
// has none yet.
bool Joins(const CZELVariant* v, std::uint32_t tag, std::int32_t size) {
  // A container that was given a tag but no data has size 0: it takes elements of any size, but
  // only under that tag.
  if (v->GetDataSize() > 0 && v->GetDataSize() != size) return false;
  if (v->GetTag() != 0 && v->GetTag() != tag) return false;
  return true;
}

// Exceptions must not leave the extern "C" functions, so work that may allocate runs in here and
// comes back as a result code. The bad_alloc handler has to stand before the general one to keep
// its own code.
template <class F>
int Guard(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return ZELERROR_MEMORY;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

// The element pointers up to and with the closing null pointer.
int ListOf(va_list& ap, std::vector<const void*>& list) {
  // The null pointer is stored as well, because PutList counts up to it. The Guard turns a failed
  // push_back into a code, so the caller still reaches its va_end.
  return Guard([&] {
    for (;;) {
      const void* p = va_arg(ap, const void*);
      list.push_back(p);
      if (!p) break;
    }
    return 0;
  });
}

}  // namespace

extern "C" {

// The nothrow form answers a failed allocation with null, the handler a throwing constructor. The
// caller owns the object and gives it back through ZEL_ClientVariantDelete.
ZEL_EXPORT CZELVariant* ZEL_ClientVariantCreate() {
  try {
    return new (std::nothrow) CZELVariant();
  } catch (...) {
    return nullptr;
  }
}

ZEL_EXPORT int ZEL_ClientVariantDelete(CZELVariant* v) {
  delete v;
  return ZELERROR_NO_ERROR;
}

ZEL_EXPORT CZELVariant* ZEL_ClientVariantClone(const CZELVariant* v) {
  if (!v) return nullptr;
  CZELVariant* clone = ZEL_ClientVariantCreate();
  if (!clone) return nullptr;
  // Put refuses a count of 0, so an empty source skips it and gives an empty clone. If the put
  // fails, the clone is cleared and still returned; null means a null source or a failed creation.
  if (v->GetDataCount() > 0 &&
      Put(clone, v->GetTag(), v->GetDataSize(), v->GetDataCount(), v->GetData(), 0) != ZELERROR_NO_ERROR)
    clone->Clear();
  return clone;
}

ZEL_EXPORT std::uint32_t ZEL_ClientVariantGetTag(const CZELVariant* v) { return v ? v->GetTag() : 0; }

// A null container gives an error code in place of a size, so the result has to be checked before
// it is used in arithmetic.
ZEL_EXPORT int ZEL_ClientVariantGetDataSize(const CZELVariant* v) {
  return v ? v->GetDataSize() : ZELERROR_PARAMETER;
}

ZEL_EXPORT int ZEL_ClientVariantGetDataCount(const CZELVariant* v) {
  return v ? v->GetDataCount() : ZELERROR_PARAMETER;
}

ZEL_EXPORT void* ZEL_ClientVariantGetData(const CZELVariant* v) { return v ? v->GetData() : nullptr; }

ZEL_EXPORT int ZEL_ClientVariantSetTag(CZELVariant* v, std::int32_t tag) {
  if (!v) return ZELERROR_PARAMETER;
  // Only a container without size and count takes a new tag; elements already stored cannot be
  // relabelled this way.
  if (v->GetDataSize() != 0 || v->GetDataCount() != 0) return ZELERROR_STATE;
  return v->SetTag(static_cast<std::uint32_t>(tag));
}

ZEL_EXPORT int ZEL_ClientVariantSet(CZELVariant* v, std::int32_t tag, std::int32_t size, std::int32_t count,
                                    const void* data) {
  if (!v) return ZELERROR_PARAMETER;
  return Guard([&] { return Put(v, static_cast<std::uint32_t>(tag), size, count, data, 0); });
}

ZEL_EXPORT int ZEL_ClientVariantSetList(CZELVariant* v, std::int32_t tag, std::int32_t size, ...) {
  if (!v) return ZELERROR_PARAMETER;
  std::vector<const void*> list;
  va_list ap;
  va_start(ap, size);
  const int rc = ListOf(ap, list);
  va_end(ap);
  // The argument list is closed by now, so returning early here is allowed.
  if (rc != ZELERROR_NO_ERROR) return rc;
  return Guard([&] { return PutList(v, static_cast<std::uint32_t>(tag), size, list.data(), 0); });
}

ZEL_EXPORT int ZEL_ClientVariantSetArgs(CZELVariant* v, std::int32_t tag, std::int32_t size, const void** pointers) {
  if (!v) return ZELERROR_PARAMETER;
  return Guard([&] { return PutList(v, static_cast<std::uint32_t>(tag), size, pointers, 0); });
}

ZEL_EXPORT int ZEL_ClientVariantAdd(CZELVariant* v, std::int32_t tag, std::int32_t size, std::int32_t count,
                                    const void* data) {
  // The null test must come first, since Joins dereferences v.
  if (!v || !Joins(v, static_cast<std::uint32_t>(tag), size)) return ZELERROR_PARAMETER;
  // Appends behind the present elements: with 3 held and 2 added, start is 3 and the block check
  // covers 5 elements.
  return Guard([&] { return Put(v, static_cast<std::uint32_t>(tag), size, count, data, v->GetDataCount()); });
}

ZEL_EXPORT int ZEL_ClientVariantAddList(CZELVariant* v, std::int32_t tag, std::int32_t size, ...) {
  if (!v || !Joins(v, static_cast<std::uint32_t>(tag), size)) return ZELERROR_PARAMETER;
  std::vector<const void*> list;
  va_list ap;
  va_start(ap, size);
  const int rc = ListOf(ap, list);
  va_end(ap);
  if (rc != ZELERROR_NO_ERROR) return rc;
  return Guard([&] { return PutList(v, static_cast<std::uint32_t>(tag), size, list.data(), v->GetDataCount()); });
}

ZEL_EXPORT int ZEL_ClientVariantAddArgs(CZELVariant* v, std::int32_t tag, std::int32_t size, const void** pointers) {
  if (!v || !Joins(v, static_cast<std::uint32_t>(tag), size)) return ZELERROR_PARAMETER;
  return Guard([&] { return PutList(v, static_cast<std::uint32_t>(tag), size, pointers, v->GetDataCount()); });
}

ZEL_EXPORT int ZEL_ClientVariantClear(CZELVariant* v) { return v ? v->Clear() : ZELERROR_PARAMETER; }

ZEL_EXPORT int ZEL_ClientVariantReserve(CZELVariant* v, std::int32_t capacity) {
  if (!v) return ZELERROR_PARAMETER;
  // The capacity counts bytes and is not reduced here: a request at or below the present one
  // succeeds without change.
  if (capacity <= v->GetCapacity()) return ZELERROR_NO_ERROR;
  // Bytes in use, multiplied in 64 bits and then capped at the new capacity, so the cast to int
  // below cannot lose digits.
  const std::int64_t used = static_cast<std::int64_t>(v->GetDataSize()) * v->GetDataCount();
  return Guard([&] { return v->Reserve(capacity, static_cast<int>(used < capacity ? used : capacity)); });
}

ZEL_EXPORT int ZEL_ClientVariantCapacity(const CZELVariant* v) { return v ? v->GetCapacity() : ZELERROR_PARAMETER; }

ZEL_EXPORT int ZEL_ClientVariantCopy(const CZELVariant* source, CZELVariant* destination) {
  if (!source || !destination) return ZELERROR_PARAMETER;
  // Otherwise the put would read from the very container it is writing to.
  if (source == destination) return ZELERROR_NO_ERROR;
  Guard([&] {
    return Put(destination, source->GetTag(), source->GetDataSize(), source->GetDataCount(), source->GetData(), 0);
  });
  return ZELERROR_NO_ERROR;
}

}  // extern "C"
