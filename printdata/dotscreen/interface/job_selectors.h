#pragma once
// What both engines derive from a source and the output before reading the
// parameter row: the eight selectors and the values of the source's tags.
#include <cstdint>

#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/dotscreen/tables/parameter_table.h"

namespace zel::dotscreen {

// The selectors of a source with its output. *unadjusted (when given)
// receives the document-type index before its last two adjustments.
ParameterSelectors JobSelectors(const SourceDescription& source, const OutputDescription& output,
                                std::int32_t* unadjusted = nullptr);

// The value pointer of the first tag with that key, or null.
const void* FindTag(const TagList* tags, std::uint32_t key);
// The s32 behind a tag, or `absent` when the tag or its value is missing.
std::int32_t TagValue(const TagList* tags, std::uint32_t key, std::int32_t absent);

}  // namespace zel::dotscreen
