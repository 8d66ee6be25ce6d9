/*
 * Fixes the memory layout of the two render structures and declares the calls that build and free
 * them. Each structure points to separately allocated blocks, some of which point to further
 * blocks, so it must be released through its destroy function and not as a single block. The
 * asserts pin the offsets because CompareJobDescriptions reads a job by number and would not
 * notice a moved field. The versions read by ReadRenderVersions go into a BuildContext, which the
 * create calls also take.
 */
#pragma once
// The render module's job description (kind 1) and image-processing
// parameters (kind 0): 64-bit layouts with 8-byte pointers, every
// sub-record a separate cleared global-memory block.
#include <cstddef>
#include <cstdint>

// The comparison looks at kind, offset and length but not at version. The record holds no
// pointers, so it is freed as one block.
struct JobSubRecord112 {  // 12 bytes
  std::uint16_t version;
  std::uint16_t kind;  // 1 to 3
  std::int32_t offset;
  std::uint32_t length;
};
static_assert(sizeof(JobSubRecord112) == 12);

struct JobSubRecord136 {  // 32 bytes
  std::int16_t version;
  std::uint16_t pad2;
  std::uint32_t flags;
  std::uint32_t scale;
  // Four 16-bit values at offsets 12, 14, 16 and 18; the comparison checks each by its own offset,
  // so a change to the array length must be carried over there.
  std::int16_t values12[4];
  std::uint32_t value20;
  std::int16_t value24;
  std::int16_t value26;
  std::int16_t value28;
  std::int16_t value30;
};
static_assert(offsetof(JobSubRecord136, flags) == 4);
static_assert(offsetof(JobSubRecord136, scale) == 8);
static_assert(offsetof(JobSubRecord136, values12) == 12);
static_assert(offsetof(JobSubRecord136, value20) == 20);
static_assert(offsetof(JobSubRecord136, value24) == 24);
static_assert(offsetof(JobSubRecord136, value30) == 30);
static_assert(sizeof(JobSubRecord136) == 32);

// The comparison takes each length as a byte count and ignores the pointer when the length is zero
// or less. All three blocks are freed before the record.
struct JobSubRecord144 {  // 64 bytes: three byte blocks with their lengths
  std::int16_t version;
  // Brings the first pointer to offset 8, the alignment it needs.
  std::uint8_t pad2[6];
  std::uint8_t* channels;
  std::int32_t channel_count;
  std::uint32_t pad20;
  // The numbers in text40 and text56 are not their offsets in this struct: the pointers sit at 24
  // and 40, as the asserts below show.
  char* text40;
  std::int32_t text40_length;
  std::uint32_t pad36;
  char* text56;
  std::int32_t text56_length;
  std::uint32_t zero52;
  std::uint32_t zero56;
  std::uint32_t pad60;
};
static_assert(offsetof(JobSubRecord144, channels) == 8);
// With 4-byte pointers this field would land at 12, so a 32-bit build stops here.
static_assert(offsetof(JobSubRecord144, channel_count) == 16);
static_assert(offsetof(JobSubRecord144, text40) == 24);
static_assert(offsetof(JobSubRecord144, text40_length) == 32);
static_assert(offsetof(JobSubRecord144, text56) == 40);
static_assert(offsetof(JobSubRecord144, text56_length) == 48);
static_assert(offsetof(JobSubRecord144, zero52) == 52);
static_assert(offsetof(JobSubRecord144, zero56) == 56);
static_assert(sizeof(JobSubRecord144) == 64);

// A job that has this record never compares equal, not even to itself, whatever the values are.
struct JobSubRecord152 {  // 28 bytes
  std::int16_t version;
  std::uint16_t pad2;
  std::int32_t values[6];
};
static_assert(offsetof(JobSubRecord152, values) == 4);
static_assert(sizeof(JobSubRecord152) == 28);

struct JobSubRecord168 {  // 16 bytes
  std::int32_t model_version;
  std::uint32_t pad4;
  // A separate block, freed before the record. With four inks it uses five bytes: the count 4,
  // then one byte for each ink. The comparison does not look at it.
  std::uint8_t* ink_bytes;  // count byte, then one byte per ink
};
static_assert(offsetof(JobSubRecord168, ink_bytes) == 8);
static_assert(sizeof(JobSubRecord168) == 16);

struct JobPathsBlock {  // 24 bytes
  // Takes the full eight bytes, unlike the 16-bit versions of most other records, so the first
  // pointer falls at 8 without padding.
  std::uint64_t version;
  // Both strings are blocks of their own and are freed before this one.
  char* conversion_module;  // 8-bit, 520 bytes
  char* converted_file;     // 8-bit, 520 bytes
};
static_assert(offsetof(JobPathsBlock, conversion_module) == 8);
static_assert(offsetof(JobPathsBlock, converted_file) == 16);
static_assert(sizeof(JobPathsBlock) == 24);

// The pad fields spell out the gaps that alignment would leave anyway, which keeps each offset
// visible. A new field has to take over padding of the same size, or the asserts below fail.
struct JobDescription {  // 224 bytes
  std::int16_t version;
  std::uint16_t pad2;
  std::uint32_t colour_class;
  std::uint32_t mode_value0;
  // Not compared, while mode_resolution right after it is.
  std::uint32_t resolution[2];
  std::uint32_t mode_resolution[2];
  std::int32_t paper_extent[2];
  std::int32_t first_image[2];
  std::int32_t second_image[2];
  std::int32_t value780;
  std::int32_t top_offset;
  std::uint32_t media_type;
  std::uint32_t pass_kind;
  // Not compared, so jobs that differ only in their number of copies count as equal.
  std::uint32_t copies;
  std::uint32_t job_class;
  std::uint32_t job_flags;
  std::uint32_t zero80;
  std::uint32_t source_id;
  std::uint32_t paper_id;
  std::int16_t minus_one;
  std::uint16_t pad94;
  std::uint64_t zero96;
  std::uint32_t mode_value1;
  // Fills the gap up to the 8-byte boundary at 112, where the first pointer starts.
  std::uint32_t pad108;
  JobSubRecord112* sub112;
  std::uint32_t left120;
  std::uint32_t pad124;
  // This block is freed with the job, but the comparison checks neither the pointer nor the text.
  char* text;  // 260 bytes
  JobSubRecord136* sub136;
  JobSubRecord144* sub144;
  JobSubRecord152* sub152;
  std::uint32_t value760;
  std::uint32_t pad164;
  JobSubRecord168* sub168;
  std::uint32_t zero176;
  std::uint32_t pad180;
  char* profile_folder;  // 520 bytes
  JobPathsBlock* paths;
  // Freed with the job as a single block, so it must be the job's own copy and not a pointer to
  // storage held elsewhere.
  void* status_extension;  // copy of stored value 281
  std::uint8_t pad208[16];
};
static_assert(offsetof(JobDescription, colour_class) == 4);
static_assert(offsetof(JobDescription, mode_value0) == 8);
static_assert(offsetof(JobDescription, resolution) == 12);
static_assert(offsetof(JobDescription, mode_resolution) == 20);
static_assert(offsetof(JobDescription, paper_extent) == 28);
static_assert(offsetof(JobDescription, first_image) == 36);
static_assert(offsetof(JobDescription, second_image) == 44);
static_assert(offsetof(JobDescription, value780) == 52);
static_assert(offsetof(JobDescription, top_offset) == 56);
static_assert(offsetof(JobDescription, media_type) == 60);
static_assert(offsetof(JobDescription, pass_kind) == 64);
static_assert(offsetof(JobDescription, copies) == 68);
static_assert(offsetof(JobDescription, job_class) == 72);
static_assert(offsetof(JobDescription, job_flags) == 76);
static_assert(offsetof(JobDescription, zero80) == 80);
static_assert(offsetof(JobDescription, source_id) == 84);
static_assert(offsetof(JobDescription, paper_id) == 88);
static_assert(offsetof(JobDescription, minus_one) == 92);
static_assert(offsetof(JobDescription, zero96) == 96);
static_assert(offsetof(JobDescription, mode_value1) == 104);
static_assert(offsetof(JobDescription, sub112) == 112);
static_assert(offsetof(JobDescription, left120) == 120);
static_assert(offsetof(JobDescription, text) == 128);
static_assert(offsetof(JobDescription, sub136) == 136);
static_assert(offsetof(JobDescription, sub144) == 144);
static_assert(offsetof(JobDescription, sub152) == 152);
static_assert(offsetof(JobDescription, value760) == 160);
static_assert(offsetof(JobDescription, sub168) == 168);
static_assert(offsetof(JobDescription, zero176) == 176);
static_assert(offsetof(JobDescription, profile_folder) == 184);
static_assert(offsetof(JobDescription, paths) == 192);
static_assert(offsetof(JobDescription, status_extension) == 200);
// The total size alone would not reveal two swapped fields of equal size; the offset asserts above
// do that.
static_assert(sizeof(JobDescription) == 224);

// The six pointers from processing to extra88 are owned blocks. They are freed in one flat list,
// so a block reachable only through one of them would not be released.
struct ImageParameters {  // 104 bytes
  std::uint16_t version;
  std::uint16_t pad2;
  std::uint32_t colour_processing_class;
  std::uint32_t zero8;
  std::uint32_t colour_mode_class;
  std::uint32_t adjustments[6];
  // The number in this name is not an offset; the field sits at 40. For extra72, extra80 and
  // extra88 the number is the offset.
  std::uint32_t value350;
  std::uint32_t zero44;
  std::uint8_t* processing;   // 32 bytes
  char* registered_file;      // 8-bit, 520 bytes
  std::uint8_t* ink_bytes;    // count byte, then one byte per ink
  void* extra72;              // version 3
  void* extra80;
  void* extra88;              // 40 bytes
  std::uint64_t pad96;
};
static_assert(offsetof(ImageParameters, colour_processing_class) == 4);
static_assert(offsetof(ImageParameters, colour_mode_class) == 12);
static_assert(offsetof(ImageParameters, adjustments) == 16);
static_assert(offsetof(ImageParameters, value350) == 40);
static_assert(offsetof(ImageParameters, processing) == 48);
static_assert(offsetof(ImageParameters, registered_file) == 56);
static_assert(offsetof(ImageParameters, ink_bytes) == 64);
static_assert(offsetof(ImageParameters, extra72) == 72);
static_assert(offsetof(ImageParameters, extra88) == 88);
static_assert(sizeof(ImageParameters) == 104);

class CData;
struct BuildContext;
struct JobSource;

namespace zel::drv {

inline constexpr std::uint32_t kStructImageParameters = 0;
inline constexpr std::uint32_t kStructJobDescription = 1;
inline constexpr std::uint32_t kStructModelVersions = 10;

// The structure versions from the model data into the context: the dat
// header's model block at 104 holds eight 16-bit versions (job description,
// image-processing parameters, sub-records 112, 136, 144, 152, 168 and the
// paths block), its model value at 66 the model version value.
void ReadRenderVersions(CData& settings, BuildContext& context);

// Kind 1 and kind 0 with the settings-file step before; null with error 1
// for an unsupported version, error 2 when memory runs out for the
// structure itself.
JobDescription* CreateJobDescription(const JobSource& source, BuildContext& context);
// Release the result with DestroyImageParameters; freeing only the structure would leak the blocks
// it points to.
ImageParameters* CreateImageParameters(const JobSource& source, BuildContext& context);

// Free the structure and every sub-record and block it points to; null is
// ignored.
void DestroyJobDescription(JobDescription* job);
// The caller's pointer is not cleared, so it must not be used or passed in again afterwards.
void DestroyImageParameters(ImageParameters* parameters);

}  // namespace zel::drv
