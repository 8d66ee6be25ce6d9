#pragma once
// Splitting of dotted keys into zone blocks and the name comparison.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

// A part block: the part's length as 32-bit integer, its characters, a 0.
typedef void* ECKeyPart;

// Null-ended list of part blocks, or null when a block cannot be had.
ECKeyPart* ECMem_SplitKey(ECZone* zone, const char* text, char separator);
void ECMem_FreeKeyList(ECKeyPart* parts);
const char* ECMem_KeyPartText(const ECKeyPart part);
uint32_t ECMem_KeyPartLength(const ECKeyPart part);

// -1, 0 or 1; 0 only for equal texts.
int EC_StrCmp(const char* name, const char* part);

#ifdef __cplusplus
}
#endif
