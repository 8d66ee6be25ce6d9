#pragma once
// The parameter data file: a binary file of tagged tuning values, each entry
// limited to jobs by selectors; read into the context's parameter data record
// when an engine context is opened.
#include <stddef.h>
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EC_PD_OK = 0,
  EC_PD_MISSING = 256,
  EC_PD_NO_MEMORY = 272,
  EC_PD_CANNOT_OPEN = 288,
  EC_PD_SHORT = 290,
  EC_PD_FORMAT = 512,
  EC_PD_DAMAGED = 513,
  EC_PD_MAGIC = 514,
  EC_PD_BYTE_ORDER = 515,
  EC_PD_NOT_APPLICABLE = 516,
  EC_PD_SELECTORS = 518,
};

enum {
  EC_PD_TAG_COUNT = 107,
  EC_PD_MAX_FIELDS = 9,
  EC_PD_HEADER = 98,
  EC_PD_FACES = 8,
  EC_PD_FACE_VALUES = 15,
  EC_PD_LISTS = 3,
  EC_PD_LIST_PAIRS = 10,
};

enum { EC_PD_TAG_FACES = 0x130F, EC_PD_TAG_LISTS = 0x1310 };

// One tag of the format: its fields and their size and range.
typedef struct ECParamTag {
  uint16_t tag;
  uint8_t fields;  // 0: the tag has its own payload
  uint8_t size;    // bytes of each field (first field of 0x1261..: 2, then 1)
  uint8_t is_signed;
  int32_t min[EC_PD_MAX_FIELDS];
  int32_t max[EC_PD_MAX_FIELDS];
} ECParamTag;

// The record: per tag number a presence flag and the values in field order;
// the face entries and the three pair lists of their own tags.
typedef struct ECParamData {
  uint8_t valid;
  uint8_t present[EC_PD_TAG_COUNT];
  int32_t values[EC_PD_TAG_COUNT][EC_PD_MAX_FIELDS];
  int32_t face_count;
  // signed 16-bit value, two signed bytes, four 16-bit values, eight bytes
  int32_t faces[EC_PD_FACES][EC_PD_FACE_VALUES];
  int32_t list_counts[EC_PD_LISTS];
  int32_t lists[EC_PD_LISTS][EC_PD_LIST_PAIRS][2];
} ECParamData;

// The job's selectors S1, S3 .. S7.
typedef struct ECParamSelectors {
  int32_t s1, s3, s4, s5, s6, s7;
  int32_t given;  // all six set
} ECParamSelectors;

typedef struct ECParamReader ECParamReader;

// The format's tags in number order; null for a number out of range.
const ECParamTag* ECParamTag_ByNumber(int32_t number);
// Number of a tag, -1 when the format has none.
int32_t ECParamTag_Number(uint16_t tag);
// Size in bytes of field k of a tag (0 for a tag with its own payload).
int32_t ECParamTag_FieldSize(const ECParamTag* t, int32_t k);
// Bytes of a fixed payload.
int32_t ECParamTag_PayloadSize(const ECParamTag* t);
// Version value of four characters.
int32_t ECParamFile_Version(const char* four);

// Whole read: clears the record; 0 with the record empty without options or
// with a negative job identifier; otherwise the code of the read.
int ECParamFile_Load(const ECDataOptions* options, const ECOptions* correction, ECParamData* record);
int ECParamFile_Open(ECParamReader** reader, const char* path);
int ECParamFile_Select(ECParamReader* reader, const ECParamSelectors* selectors, ECParamData* record);
int ECParamFile_Close(ECParamReader* reader);

// Context steps: reads the record of the context's options (code ignored by
// the context) and releases it.
int ECParamFile_ContextRead(struct ECContext* context);
void ECParamFile_ContextRelease(struct ECContext* context);

#ifdef __cplusplus
}
#endif
