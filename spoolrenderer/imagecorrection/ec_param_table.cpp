// Reading and writing the parameter tree by tables of relative keys.
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_param_tree.h"

namespace {

// Stores one table entry in a node. Numbers are copied out of the caller's memory, while text and
// block entries leave the node pointing at the caller's data. An entry type not listed here leaves
// the node as it was.
void StoreValue(ECParamNode* node, const ECParamEntry& e) {
  switch (e.type) {
    case EC_NODE_UINT:
    case EC_NODE_SINT:
      // A null source returns before the clear, so the node keeps its old value and type.
      if (!e.dest.ptr) return;
      // The clear must run while the node still has its old type, because ECParam_ClearValue uses
      // it to decide whether a block reference has to be dropped.
      ECParam_ClearValue(node);
      std::memcpy(&node->value.u, e.dest.ptr, sizeof(uint32_t));
      node->type = static_cast<uint8_t>(e.type);
      return;
    case EC_NODE_DOUBLE:
      if (!e.dest.ptr) return;
      ECParam_ClearValue(node);
      std::memcpy(&node->value.d, e.dest.ptr, sizeof(double));
      node->type = EC_NODE_DOUBLE;
      return;
    case EC_NODE_TEXT: {
      ECParam_ClearValue(node);
      const char* text = static_cast<const char*>(e.dest.ptr);
      // The length counts the terminator, so "abc" stores 4 and a null text stores 0. Only the
      // pointer is kept, so the string must stay alive as long as the node refers to it.
      node->value.u = text ? static_cast<uint32_t>(std::strlen(text) + 1) : 0;
      node->data = e.dest.ptr;
      node->type = EC_NODE_TEXT;
      return;
    }
    // This and the next four types expect the payload of a zone block, since its length is read
    // from the block's header.
    case EC_NODE_BYTES: ECParam_SetBytes(node, e.dest.ptr); return;
    case EC_NODE_POINTERS: ECParam_SetPointers(node, e.dest.ptr); return;
    case EC_NODE_INTS: ECParam_SetIntArray(node, e.dest.ptr); return;
    case EC_NODE_BUFFER: ECParam_SetBuffer(node, e.dest.ptr); return;
    case EC_NODE_DOUBLES: ECParam_SetDoubleArray(node, e.dest.ptr); return;
    case EC_ENTRY_UINT_VALUE:
    case EC_ENTRY_SINT_VALUE:
      ECParam_ClearValue(node);
      // The value sits in the entry itself and is cut to its low 32 bits: -1 becomes 0xFFFFFFFF,
      // which reads back as -1 through the signed member.
      node->value.u = static_cast<uint32_t>(e.dest.value);
      node->type = e.type == EC_ENTRY_UINT_VALUE ? EC_NODE_UINT : EC_NODE_SINT;
      return;
    default: return;
  }
}

// Copies a whole array out of a node when its type matches exactly. `size` must be the element
// width that ECParam_GetElementCount divides by for that type, and `dest` must have room for the
// full count: 40 bytes of integers give 10 elements, so 10 * 4 bytes are written.
void CopyElements(ECParamNode* node, uint8_t type, void* dest, uint32_t size) {
  if (!node || node->type != type || !dest || !node->data) return;
  const uint32_t count = ECParam_GetElementCount(node, nullptr);
  if (count == 0) return;
  std::memcpy(dest, node->data, static_cast<size_t>(count) * size);
}

// Reads one entry; true when its key counts as missing.
bool ReadEntry(ECParamNode* root, const char* key, const ECParamEntry& e) {
  switch (e.type) {
    case EC_NODE_UINT:
    case EC_ENTRY_UINT_VALUE: {
      int32_t found = 0;
      // A missing key gives 0, and that 0 still overwrites the destination.
      const uint32_t v = ECParam_GetInt(root, key, &found);
      if (e.dest.ptr) std::memcpy(e.dest.ptr, &v, sizeof v);
      return found != 0;
    }
    case EC_NODE_SINT:
    case EC_ENTRY_SINT_VALUE: {
      int32_t found = 0;
      const int32_t v = ECParam_GetSInt(root, key, &found);
      if (e.dest.ptr) std::memcpy(e.dest.ptr, &v, sizeof v);
      return found != 0;
    }
    case EC_NODE_DOUBLE: {
      ECParamNode* node = ECParam_Find(root, key);
      // Integer nodes are converted to double; a node of another type reads as 0.0 but still
      // counts as found.
      double v = 0.0;
      if (node) {
        if (node->type == EC_NODE_UINT) v = static_cast<double>(node->value.u);
        else if (node->type == EC_NODE_SINT) v = static_cast<double>(node->value.i);
        else if (node->type == EC_NODE_DOUBLE) v = node->value.d;
      }
      if (e.dest.ptr) std::memcpy(e.dest.ptr, &v, sizeof v);
      return node == nullptr;
    }
    case EC_NODE_TEXT:
    case EC_NODE_BYTES:
    case EC_NODE_POINTERS:
    case EC_NODE_INTS:
    case EC_NODE_DOUBLES: {
      ECParamNode* node = ECParam_Find(root, key);
      void* data = node ? node->data : nullptr;
      // The caller receives the node's own pointer and no reference of its own, so it is usable
      // only while something else keeps the data alive.
      if (e.dest.ptr) std::memcpy(e.dest.ptr, &data, sizeof data);
      return node == nullptr;
    }
    case EC_NODE_BUFFER: {
      int32_t found = 0;
      void* data = ECParam_GetBuffer(root, key, &found);
      if (e.dest.ptr) std::memcpy(e.dest.ptr, &data, sizeof data);
      return found != 0;
    }
    // The copying entries never count as missing; without a matching node the destination keeps
    // its old contents.
    case EC_ENTRY_COPY_INTS: CopyElements(ECParam_Find(root, key), EC_NODE_INTS, e.dest.ptr, 4); return false;
    case EC_ENTRY_COPY_BUFFER: CopyElements(ECParam_Find(root, key), EC_NODE_BUFFER, e.dest.ptr, 4); return false;
    case EC_ENTRY_COPY_DOUBLES: CopyElements(ECParam_Find(root, key), EC_NODE_DOUBLES, e.dest.ptr, 8); return false;
    default: return false;
  }
}

}  // namespace

extern "C" {

// Fills each empty part of `key` with the part at the same position in `previous`. After "a.b.c",
// the key "a..d" becomes "a.b.d": the first dot moves `pp` to "b.c", and the second dot right
// behind it causes "b" to be copied.
char* ECParam_ResolveKey(ECZone* zone, const char* key, const char* previous) {
  if (!key) return nullptr;
  const size_t key_len = std::strlen(key);
  const size_t prev_len = previous ? std::strlen(previous) : 0;
  if (key_len + prev_len + 1 > 0xFFFFFFF0u) return nullptr;
  // Each part of the previous key is copied at most once, so the two lengths plus a terminator are
  // enough.
  auto* out = static_cast<char*>(ECMem_ZoneAlloc(zone, static_cast<uint32_t>(key_len + prev_len + 1), 0));
  if (!out) return nullptr;
  size_t n = 0;
  const char* pp = previous ? previous : "";
  int key_dots = 0;
  int prev_dots = 0;
  for (size_t i = 0; i < key_len; ++i) {
    out[n++] = key[i];
    if (key[i] != '.') continue;
    ++key_dots;
    // The previous key is walked forward only, to its dot of the same number.
    while (prev_dots < key_dots && *pp) {
      if (*pp == '.') ++prev_dots;
      ++pp;
    }
    // When the previous key has too few dots the counts differ and the part stays empty.
    if (key[i + 1] == '.' && prev_dots == key_dots)
      for (const char* c = pp; *c && *c != '.'; ++c) out[n++] = *c;
  }
  out[n] = '\0';
  return out;
}

// Returns the root, which is created from the first key when null is passed in. A key that can't
// be resolved ends the loop early and still returns the root.
ECParamNode* ECParam_WriteTable(ECZone* zone, ECParamNode* root, const ECParamEntry* entries) {
  if (!entries || !entries[0].key) return root;
  char* previous = nullptr;
  for (const ECParamEntry* e = entries; e->key; ++e) {
    char* key = ECParam_ResolveKey(zone, e->key, previous);
    if (!key) break;
    // The old key is freed only now because resolving the new one reads from it.
    if (previous) ECMem_Free(previous);
    previous = key;
    ECParamNode* made = ECParam_EnsurePath(zone, root, key);
    if (!made) {
      ECMem_Free(previous);
      return nullptr;
    }
    root = made;
    ECParamNode* node = ECParam_FindOrCreate(root, key);
    if (!node) {
      ECMem_Free(previous);
      return nullptr;
    }
    StoreValue(node, *e);
  }
  if (previous) ECMem_Free(previous);
  return root;
}

// Returns -1 without a root, otherwise the number of entries whose key was missing, so 0 means
// that none was.
int ECParam_ReadTable(ECParamNode* root, const ECParamEntry* entries) {
  if (!root) return -1;
  if (!entries || !entries[0].key) return 0;
  ECZone* zone = ECParam_Zone(root);
  char* previous = nullptr;
  int missing = 0;
  for (const ECParamEntry* e = entries; e->key; ++e) {
    char* key = ECParam_ResolveKey(zone, e->key, previous);
    if (!key) break;
    if (previous) ECMem_Free(previous);
    previous = key;
    if (ReadEntry(root, key, *e)) ++missing;
  }
  if (previous) ECMem_Free(previous);
  return missing;
}

}  // extern "C"
