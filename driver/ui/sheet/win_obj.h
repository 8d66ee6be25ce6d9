#pragma once
// The sheet's registry of form objects: a bounded list of {id, object};
// every add uses up an id, also when the list is full.
#include <cstdint>
#include <vector>

class IFormObj {
 public:
  virtual ~IFormObj() = default;
  virtual int GetId() const = 0;
  virtual void SetId(int id) = 0;
};

class CElement {
 public:
  explicit CElement(int capacity) : capacity_(capacity) {}
  IFormObj* GetAt(int index) const {
    return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].object : nullptr;
  }
  int GetCount() const { return static_cast<int>(entries_.size()); }

 private:
  friend class CWinObj;
  struct Entry {
    int id;
    IFormObj* object;
  };
  int capacity_;
  std::vector<Entry> entries_;
};

class CWinObj {
 public:
  explicit CWinObj(int capacity) : elements_(capacity) {}
  void Add(IFormObj* object);
  void Remove(IFormObj* object);
  CElement* GetElements() { return &elements_; }
  IFormObj* Find(int id) const;
  int NextId() const { return next_id_; }

 private:
  CElement elements_;
  int next_id_ = 1;
};
