#pragma once
// The builder's reader of a LUT resource that holds a colour look-up table:
// the resource, checked for a consistent set of tables, with its type
// number and the kind of its colour table (1: 8-bit "clut", 2: 16-bit "wlut").
#include <cstdint>
#include <memory>

#include "calibration/calibbuilder/lutresource/clut_access.h"
#include "calibration/calibbuilder/lutresource/vrd_resource.h"

class CLUTResource {
 public:
  CLUTResource();
  virtual ~CLUTResource() = default;
  CLUTResource(const CLUTResource&) = delete;
  CLUTResource& operator=(const CLUTResource&) = delete;

  void Clear();
  // 1 loaded, consistent and of a known kind; 0 failed (the object cleared).
  int Load(int length, const std::uint8_t* bytes);
  // Exactly one of "clut" and "wlut"; each 8-bit or 16-bit companion table
  // only beside the colour table of its width, never with its twin.
  int CheckConsistency();
  // Reads the type number from "rstp" and sets the kind; 1 or 0.
  int ReadKind();

  int Kind() const { return kind_; }
  int TypeNumber() const { return type_; }
  // Fields of the colour table of the kind; -1 without one.
  int InDim();
  int OutDim();
  // Accessors of the colour table of the kind (null without one).
  ClutAccess* Table();
  VrdResource& Resource() { return resource_; }

 private:
  RsrcTagBase* ColourTag();

  std::uint8_t type_ = 0;
  int kind_ = 0;
  std::unique_ptr<ClutAccess> table_;  // built on first use
  VrdResource resource_;
};
