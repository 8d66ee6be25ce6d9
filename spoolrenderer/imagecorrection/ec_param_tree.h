#pragma once
// The engine's parameter tree: typed, reference-counted nodes in zone
// memory, addressed by dotted keys, read and written singly or by tables.
#include <stdint.h>

#include "spoolrenderer/imagecorrection/ec_memory.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  EC_NODE_NONE = 0,
  EC_NODE_UINT = 1,
  EC_NODE_SINT = 2,
  EC_NODE_DOUBLE = 8,
  EC_NODE_TEXT = 9,
  EC_NODE_BYTES = 11,
  EC_NODE_POINTERS = 12,
  EC_NODE_INTS = 13,
  EC_NODE_BUFFER = 14,
  EC_NODE_DOUBLES = 17,
};

// Entry types of tables beyond the node types.
enum {
  EC_ENTRY_UINT_VALUE = 128,
  EC_ENTRY_SINT_VALUE = 129,
  EC_ENTRY_COPY_INTS = 64,
  EC_ENTRY_COPY_BUFFER = 65,
  EC_ENTRY_COPY_DOUBLES = 66,
};

enum { EC_INLINE_NAME = 8 };

typedef union ECParamValue {
  uint32_t u;
  int32_t i;
  double d;
} ECParamValue;

typedef struct ECParamNode {
  uint8_t type;
  char name[EC_INLINE_NAME + 1];
  char* long_name;  // own zone block for names above 8 characters
  struct ECParamNode** children;
  ECParamValue value;  // integer, double, or the data's length
  void* data;
} ECParamNode;

typedef struct ECParamEntry {
  const char* key;  // null ends the table; doubled dots repeat the previous key's parts
  int32_t type;
  union {
    void* ptr;
    int64_t value;  // types 128 and 129
  } dest;
} ECParamEntry;

// Nodes.
ECParamNode* ECParam_NewNode(ECZone* zone, const char* name);
ECParamNode* ECParam_Release(ECParamNode* node);
void ECParam_DestroyNode(ECParamNode* node);
void ECParam_ClearValue(ECParamNode* node);
ECParamNode* ECParam_AddChild(ECParamNode* parent, ECParamNode* child);
ECParamNode* ECParam_RemoveChild(ECParamNode* parent, ECParamNode* child);
int32_t ECParam_GetArrayCount(const ECParamNode* node);
ECParamNode* ECParam_ChildByName(const ECParamNode* parent, const char* name);
uint32_t ECParam_GetDataSize(const ECParamNode* node, int32_t* found);
uint32_t ECParam_GetElementCount(const ECParamNode* node, int32_t* found);
const char* ECParam_Name(const ECParamNode* node);
ECZone* ECParam_Zone(const ECParamNode* node);
// Number of child slots the node's children block holds.
uint32_t ECParam_SlotCount(const ECParamNode* node);

// Keys.
ECParamNode* ECParam_Find(ECParamNode* root, const char* key);
ECParamNode* ECParam_FindOrCreate(ECParamNode* root, const char* key);
ECParamNode* ECParam_EnsurePath(ECZone* zone, ECParamNode* root, const char* key);
uint32_t ECParam_GetInt(ECParamNode* root, const char* key, int32_t* found);
int32_t ECParam_GetSInt(ECParamNode* root, const char* key, int32_t* found);
void* ECParam_GetBuffer(ECParamNode* root, const char* key, int32_t* found);
int ECParam_SetUInt(ECParamNode* root, const char* key, uint32_t value);
int ECParam_SetSInt(ECParamNode* root, const char* key, int32_t value);
int ECParam_SetIntArrayByKey(ECParamNode* root, const char* key, void* block);
int ECParam_SetBufferByKey(ECParamNode* root, const char* key, void* block);

// Block references (the node takes one reference on the block).
int ECParam_SetBytes(ECParamNode* node, void* block);
int ECParam_SetPointers(ECParamNode* node, void* block);
int ECParam_SetIntArray(ECParamNode* node, void* block);
int ECParam_SetBuffer(ECParamNode* node, void* block);
int ECParam_SetDoubleArray(ECParamNode* node, void* block);

// Tables.
ECParamNode* ECParam_WriteTable(ECZone* zone, ECParamNode* root, const ECParamEntry* entries);
int ECParam_ReadTable(ECParamNode* root, const ECParamEntry* entries);
// Resolves a table key against the previous resolved key into a zone block.
char* ECParam_ResolveKey(ECZone* zone, const char* key, const char* previous);

// Removes the root's children of these names (count of them) and sweeps;
// with sweep_first the zone is swept before as well.
void ECParam_ResetBranches(ECParamNode* root, const char* const* names, int count, int sweep_first);

#ifdef __cplusplus
}
#endif
