#include "platform/path_contain.h"

namespace zel {

namespace fs = std::filesystem;

fs::path CanonicalPath(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) return p.lexically_normal();
  fs::path c = fs::weakly_canonical(abs, ec);
  if (ec) c = abs.lexically_normal();
  if (c.has_filename() || c == c.root_path()) return c;
  return c.parent_path();  // no trailing separator
}

bool IsStrictlyInside(const fs::path& path, const fs::path& folder) {
  fs::path p = CanonicalPath(path);
  fs::path f = CanonicalPath(folder);
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (pi == p.end() || *pi != *fi) return false;
  }
  return pi != p.end();
}

}  // namespace zel
