/*
 * Keeps named, typed values in a tree of zone blocks and reaches them by dotted keys. The keyed
 * getters and setters go through one walk that splits the key and descends by child name, creating
 * nodes only for callers that write. A parent holds one reference on each child and a node holds
 * one on its block value, so dropping a node's last reference takes its subtree with it. Children
 * fill their slots from the front without gaps, and scans stop at the first empty slot. Setters
 * clear the old value before they change the type, because the type decides whether a reference is
 * released.
 */
#include "spoolrenderer/imagecorrection/ec_param_tree.h"

#include <cmath>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_keys.h"

namespace {

constexpr uint32_t kSlot = sizeof(ECParamNode*);

uint16_t Refs(const void* payload) { return ECMem_Header(payload)->refs; }

// Shared by the block setters. The byte length is taken from the block's header, so `block` must
// be a zone payload; null stores an empty value of the given type.
int SetBlock(ECParamNode* node, void* block, uint8_t type) {
  if (!node) return -1;
  ECParam_ClearValue(node);
  node->value.u = block ? ECMem_Header(block)->length : 0;
  if (block) ECMem_Retain(block);
  node->data = block;
  node->type = type;
  return 0;
}

// Walks the key from the root; with create, missing nodes are made.
ECParamNode* Walk(ECParamNode* root, const char* key, bool create) {
  if (!root || !key) return nullptr;
  ECZone* zone = ECParam_Zone(root);
  ECKeyPart* parts = ECMem_SplitKey(zone, key, '.');
  if (!parts) return nullptr;
  ECParamNode* node = root;
  const char* first = ECMem_KeyPartText(parts[0]);
  // The first part must name the root or be empty: "a.b" works only on a root called "a", while
  // ".b" works on any root.
  if (first[0] != '\0' && EC_StrCmp(ECParam_Name(root), first) != 0) node = nullptr;
  for (ECKeyPart* p = parts + 1; node && *p; ++p) {
    const char* name = ECMem_KeyPartText(*p);
    ECParamNode* child = ECParam_ChildByName(node, name);
    if (!child && create) {
      child = ECParam_NewNode(zone, name);
      if (child) {
        ECParamNode* added = ECParam_AddChild(node, child);
        // ECParam_AddChild has taken the parent's reference, so this drops the one from creation.
        // If adding failed, the same call destroys the unattached node.
        ECParam_Release(child);
        child = added;
      }
    }
    // A null child ends the loop. Nodes created earlier on the path stay in the tree.
    node = child;
  }
  // The names used in the loop point into this list, so it can be freed only after the walk.
  ECMem_FreeKeyList(parts);
  return node;
}

void SetFound(int32_t* found, const ECParamNode* node) {
  if (found) *found = node ? 0 : -1;
}

// A double cut to 64 bits as the processor does (out of range gives the
// lowest 64-bit value), then to 32 bits.
uint32_t DoubleToUInt(double d) {
  // NaN fails both comparisons and lands here too. The result is 0 because the low 32 bits of the
  // lowest 64-bit value are zero. In range, -1.0 gives 0xFFFFFFFF and 4294967297.0 gives 1.
  if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

int32_t DoubleToSInt(double d) {
  // The lower bound lies one below INT32_MIN because the cast cuts toward zero: -2147483648.5
  // still becomes -2147483648. NaN gives INT32_MIN.
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

}  // namespace

extern "C" {

const char* ECParam_Name(const ECParamNode* node) {
  if (!node) return nullptr;
  return node->long_name ? node->long_name : node->name;
}

ECZone* ECParam_Zone(const ECParamNode* node) { return node ? ECMem_Header(node)->zone : nullptr; }

// Counts the slots the block has room for, empty ones included; ECParam_GetArrayCount gives those
// in use.
uint32_t ECParam_SlotCount(const ECParamNode* node) {
  if (!node || !node->children) return 0;
  return ECMem_Header(node->children)->length / kSlot;
}

// Names of up to 8 characters are stored inside the node, longer ones in a block of their own. No
// other field is set here, so the node relies on the zone handing out zeroed memory.
ECParamNode* ECParam_NewNode(ECZone* zone, const char* name) {
  auto* node = static_cast<ECParamNode*>(ECMem_ZoneAlloc(zone, sizeof(ECParamNode), 0));
  if (!node) return nullptr;
  if (!name) name = "";
  const size_t len = std::strlen(name);
  if (len <= EC_INLINE_NAME) {
    std::memcpy(node->name, name, len + 1);
    return node;
  }
  // The length plus terminator has to fit the allocator's 32-bit size.
  if (len >= 0xFFFFFFF0u) {
    ECMem_Unref(node);
    return nullptr;
  }
  auto* block = static_cast<char*>(ECMem_ZoneAlloc(zone, static_cast<uint32_t>(len + 1), 0));
  if (!block) {
    ECMem_Unref(node);
    return nullptr;
  }
  std::memcpy(block, name, len + 1);
  node->long_name = block;
  return node;
}

// Drops one reference and destroys the node if it was the last. The pointer comes back even then,
// so use it only as a sign that a node was given, not to reach the node.
ECParamNode* ECParam_Release(ECParamNode* node) {
  if (!node) return nullptr;
  if (Refs(node) < 2)
    ECParam_DestroyNode(node);
  else
    ECMem_Unref(node);
  return node;
}

// Releases whatever hangs on the node before the node itself, since all of it is reached through
// the node's fields. A child that is also referenced elsewhere only loses this parent's reference.
void ECParam_DestroyNode(ECParamNode* node) {
  if (!node) return;
  if (node->children) {
    const uint32_t slots = ECParam_SlotCount(node);
    for (uint32_t i = 0; i < slots && node->children[i]; ++i) ECParam_Release(node->children[i]);
    ECMem_Unref(node->children);
    node->children = nullptr;
  }
  if (node->long_name) {
    ECMem_Unref(node->long_name);
    node->long_name = nullptr;
  }
  ECParam_ClearValue(node);
  ECMem_Unref(node);
}

void ECParam_ClearValue(ECParamNode* node) {
  if (!node) return;
  // Types from EC_NODE_BYTES up hold a counted block. Text lies below that limit, and its pointer
  // is simply forgotten.
  if (node->type >= EC_NODE_BYTES && node->data) ECMem_Unref(node->data);
  // Writing the double clears all eight bytes of the union. The type is left alone, so a caller
  // that stores a new value sets it afterwards.
  node->value.d = 0.0;
  node->data = nullptr;
}

// Returns the child only if another holder still keeps it alive; null means it was not found or is
// gone.
ECParamNode* ECParam_RemoveChild(ECParamNode* parent, ECParamNode* child) {
  if (!parent || !child || !parent->children) return nullptr;
  const uint32_t slots = ECParam_SlotCount(parent);
  uint32_t at = 0;
  while (at < slots && parent->children[at] && parent->children[at] != child) ++at;
  if (at >= slots || parent->children[at] != child) return nullptr;
  // The count has to be read before the release, which may destroy the child.
  const uint16_t noted = Refs(child);
  ECParam_Release(child);
  uint32_t i = at;
  // Closing the gap keeps the order and the rule that used slots come first: a, b, c without b
  // becomes a, c, null.
  for (; i + 1 < slots && parent->children[i + 1]; ++i) parent->children[i] = parent->children[i + 1];
  parent->children[i] = nullptr;
  return noted >= 2 ? child : nullptr;
}

// Takes a reference for the parent, and the caller keeps its own. A child of the same name is
// replaced, and the new one goes to the end: adding a new b to a, b, c gives a, c, b.
ECParamNode* ECParam_AddChild(ECParamNode* parent, ECParamNode* child) {
  if (!parent || !child) return nullptr;
  ECZone* zone = ECParam_Zone(parent);
  if (!parent->children) {
    parent->children = static_cast<ECParamNode**>(ECMem_ZoneAlloc(zone, 2 * kSlot, 0));
    if (!parent->children) return nullptr;
  }
  const char* name = ECParam_Name(child);
  for (ECParamNode* same = ECParam_ChildByName(parent, name); same;
       same = ECParam_ChildByName(parent, name))
    ECParam_RemoveChild(parent, same);
  // The first pass looks for an empty slot and enlarges the block by two if there is none, for
  // example from 2 to 4; the second pass then finds one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t slots = ECParam_SlotCount(parent);
    for (uint32_t i = 0; i < slots; ++i) {
      if (!parent->children[i]) {
        parent->children[i] = child;
        ECMem_Retain(child);
        return child;
      }
    }
    if (attempt == 1) break;
    const uint64_t bytes = (static_cast<uint64_t>(slots) + 2) * kSlot;
    if (bytes > 0xFFFFFFFFu) return nullptr;
    auto* larger = static_cast<ECParamNode**>(ECMem_ZoneAlloc(zone, static_cast<uint32_t>(bytes), 0));
    if (!larger) return nullptr;
    // The references move along with the pointers, so the old block is freed without releasing the
    // children.
    std::memcpy(larger, parent->children, slots * kSlot);
    ECMem_Free(parent->children);
    parent->children = larger;
  }
  return nullptr;
}

int32_t ECParam_GetArrayCount(const ECParamNode* node) {
  const uint32_t slots = ECParam_SlotCount(node);
  int32_t n = 0;
  while (static_cast<uint32_t>(n) < slots && node->children[n]) ++n;
  return n;
}

ECParamNode* ECParam_ChildByName(const ECParamNode* parent, const char* name) {
  if (!parent || !name) return nullptr;
  const int32_t used = ECParam_GetArrayCount(parent);
  for (int32_t i = 0; i < used; ++i)
    if (EC_StrCmp(ECParam_Name(parent->children[i]), name) == 0) return parent->children[i];
  return nullptr;
}

uint32_t ECParam_GetDataSize(const ECParamNode* node, int32_t* found) {
  SetFound(found, node);
  if (!node) return 0;
  // For block types the size comes from the block's header rather than from the node's value.
  if (node->type > 10) return node->data ? ECMem_Header(node->data)->length : 0;
  if (node->type == EC_NODE_TEXT) return node->value.u;
  return 0;
}

// Derives the count from the byte length noted when the block was set, so 24 bytes are 6 integers
// or 3 doubles. Scalars and text give 0.
uint32_t ECParam_GetElementCount(const ECParamNode* node, int32_t* found) {
  SetFound(found, node);
  if (!node) return 0;
  const uint32_t bytes = node->value.u;
  switch (node->type) {
    case EC_NODE_POINTERS: return bytes;
    case EC_NODE_INTS:
    case EC_NODE_BUFFER: return bytes / 4;
    case EC_NODE_DOUBLES: return bytes / 8;
    default: return 0;
  }
}

ECParamNode* ECParam_Find(ECParamNode* root, const char* key) { return Walk(root, key, false); }

ECParamNode* ECParam_FindOrCreate(ECParamNode* root, const char* key) { return Walk(root, key, true); }

// Makes sure every node on the path exists and returns the root, not the last node. With a null
// root the key's first part names the new one, so ".b" fails there.
ECParamNode* ECParam_EnsurePath(ECZone* zone, ECParamNode* root, const char* key) {
  if (!key) return nullptr;
  if (!root) {
    ECKeyPart* parts = ECMem_SplitKey(zone, key, '.');
    if (!parts) return nullptr;
    const char* first = ECMem_KeyPartText(parts[0]);
    if (first[0] != '\0') root = ECParam_NewNode(zone, first);
    ECMem_FreeKeyList(parts);
    if (!root) return nullptr;
  }
  return Walk(root, key, true) ? root : nullptr;
}

// `found` reports only whether the key exists: a text node gives 0 with found 0, a missing key
// gives 0 with found -1. A signed -1 is returned as 4294967295.
uint32_t ECParam_GetInt(ECParamNode* root, const char* key, int32_t* found) {
  ECParamNode* node = ECParam_Find(root, key);
  SetFound(found, node);
  if (!node) return 0;
  switch (node->type) {
    case EC_NODE_UINT:
    case EC_NODE_SINT: return node->value.u;
    case EC_NODE_DOUBLE: return DoubleToUInt(node->value.d);
    default: return 0;
  }
}

int32_t ECParam_GetSInt(ECParamNode* root, const char* key, int32_t* found) {
  ECParamNode* node = ECParam_Find(root, key);
  SetFound(found, node);
  if (!node) return 0;
  switch (node->type) {
    case EC_NODE_UINT:
    case EC_NODE_SINT: return node->value.i;
    case EC_NODE_DOUBLE: return DoubleToSInt(node->value.d);
    default: return 0;
  }
}

// The node's type is not checked and no reference is taken for the caller.
void* ECParam_GetBuffer(ECParamNode* root, const char* key, int32_t* found) {
  ECParamNode* node = ECParam_Find(root, key);
  SetFound(found, node);
  return node ? node->data : nullptr;
}

// Creates missing nodes on the path and replaces any earlier value, whatever its type was.
int ECParam_SetUInt(ECParamNode* root, const char* key, uint32_t value) {
  ECParamNode* node = ECParam_FindOrCreate(root, key);
  if (!node) return -1;
  ECParam_ClearValue(node);
  node->value.u = value;
  node->type = EC_NODE_UINT;
  return 0;
}

int ECParam_SetSInt(ECParamNode* root, const char* key, int32_t value) {
  ECParamNode* node = ECParam_FindOrCreate(root, key);
  if (!node) return -1;
  ECParam_ClearValue(node);
  node->value.i = value;
  node->type = EC_NODE_SINT;
  return 0;
}

// The node is created even if `block` is null, and then holds an empty array.
int ECParam_SetIntArrayByKey(ECParamNode* root, const char* key, void* block) {
  ECParamNode* node = ECParam_FindOrCreate(root, key);
  return node ? ECParam_SetIntArray(node, block) : -1;
}

int ECParam_SetBufferByKey(ECParamNode* root, const char* key, void* block) {
  ECParamNode* node = ECParam_FindOrCreate(root, key);
  return node ? ECParam_SetBuffer(node, block) : -1;
}

int ECParam_SetBytes(ECParamNode* node, void* block) { return SetBlock(node, block, EC_NODE_BYTES); }
int ECParam_SetPointers(ECParamNode* node, void* block) { return SetBlock(node, block, EC_NODE_POINTERS); }
int ECParam_SetIntArray(ECParamNode* node, void* block) { return SetBlock(node, block, EC_NODE_INTS); }
int ECParam_SetBuffer(ECParamNode* node, void* block) { return SetBlock(node, block, EC_NODE_BUFFER); }
int ECParam_SetDoubleArray(ECParamNode* node, void* block) { return SetBlock(node, block, EC_NODE_DOUBLES); }

// One lookup per name is enough because ECParam_AddChild keeps names unique among siblings. A null
// list removes nothing, but the zone is still swept at the end.
void ECParam_ResetBranches(ECParamNode* root, const char* const* names, int count, int sweep_first) {
  if (!root) return;
  ECZone* zone = ECParam_Zone(root);
  if (sweep_first) ECMem_Sweep(zone);
  for (int i = 0; names && i < count; ++i) {
    ECParamNode* child = ECParam_ChildByName(root, names[i]);
    if (child) ECParam_RemoveChild(root, child);
  }
  ECMem_Sweep(zone);
}

}  // extern "C"
