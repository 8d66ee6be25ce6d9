/*
 * Turns a source and an output description into the selectors for the parameter row, and reads tag
 * values by a linear scan of the tag list. TagValue goes through FindTag, so a missing list, key
 * or value pointer all end in the caller's fallback.
 */
#include "printdata/dotscreen/interface/job_selectors.h"

#include <cstring>

namespace zel::dotscreen {

ParameterSelectors JobSelectors(const SourceDescription& source, const OutputDescription& output,
                                std::int32_t* unadjusted) {
  ParameterSelectors s{};
  s.sub_type = source.subType;
  s.media_index = source.mediaIndex;
  s.halftone_method = output.halftoneMethod == 0 ? 3 : output.halftoneMethod;
  s.ink_set_code = output.inkSet;
  s.horizontal_resolution = output.horizontalResolution;
  s.vertical_resolution = output.verticalResolution;
  s.output_bit_code = output.outputBits;
  std::int32_t document = source.documentType;
  // Later tests override earlier ones, so order matters: halftoneMethod 0 with inkSet 0 gives 2,
  // then 0, and sourceMode 1 still ends at 4.
  if (output.halftoneMethod == 0) document = 2;
  if (source.sourceMode == 4) document = 0;
  if (output.inkSet == 0) document = 0;
  if (unadjusted) *unadjusted = document;
  if (document == 2) document = 4;
  if (source.sourceMode == 1) document = 4;
  s.document_type = document;
  return s;
}

const void* FindTag(const TagList* tags, std::uint32_t key) {
  if (!tags || tags->count < 1 || !tags->tags) return nullptr;
  for (std::int32_t i = 0; i < tags->count; ++i)
    if (tags->tags[i].key == key) return tags->tags[i].value;
  return nullptr;
}

std::int32_t TagValue(const TagList* tags, std::uint32_t key, std::int32_t absent) {
  const void* value = FindTag(tags, key);
  if (!value) return absent;
  std::int32_t v;
  // Copied bytewise, so the value needs four readable bytes but no alignment.
  std::memcpy(&v, value, sizeof v);
  return v;
}

}  // namespace zel::dotscreen
