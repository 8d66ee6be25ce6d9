/*
 * Numbers form objects and finds or drops them by id, holding bare pointers that it never deletes.
 */
#include "driver/ui/sheet/win_obj.h"

void CWinObj::Add(IFormObj* object) {
  const int id = next_id_++;
  if (!object || elements_.GetCount() >= elements_.capacity_) return;
  object->SetId(id);
  elements_.entries_.push_back({id, object});
}

void CWinObj::Remove(IFormObj* object) {
  if (!object || elements_.entries_.empty()) return;
  // Matching calls GetId on the stored objects, so an object must be removed before it is
  // destroyed.
  const int id = object->GetId();
  for (std::size_t i = 0; i < elements_.entries_.size();) {
    if (elements_.entries_[i].object && elements_.entries_[i].object->GetId() == id)
      elements_.entries_.erase(elements_.entries_.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

IFormObj* CWinObj::Find(int id) const {
  for (const auto& e : elements_.entries_)
    if (e.id == id) return e.object;
  return nullptr;
}
