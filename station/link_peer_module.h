#pragma once
// LinkPeer loaded by the client module: the library of module ID 6 and its
// two factory functions, bound by name.
#include "link/linkpeer/zel_com_client.h"
#include "platform/module_loader.h"

class CZELLinkPeerModule {
 public:
  CZELLinkPeerModule() = default;
  ~CZELLinkPeerModule() { Free(); }
  CZELLinkPeerModule(const CZELLinkPeerModule&) = delete;
  CZELLinkPeerModule& operator=(const CZELLinkPeerModule&) = delete;

  // 0 when loaded (or already); -7005 when the library or a function is
  // missing, traced "LoadComClientLibrary error #%d".
  int Load();
  void Free();
  bool IsLoaded() const { return module_ != nullptr; }
  IZELComClient* Create() const { return create_ ? create_() : nullptr; }
  void Delete(IZELComClient* client) const {
    if (delete_ && client) delete_(client);
  }
  bool CanDelete() const { return delete_ != nullptr; }

 private:
  zel::ModuleHandle module_ = nullptr;
  IZELComClient* (*create_)() = nullptr;
  void (*delete_)(IZELComClient*) = nullptr;
};
