// Parser engines of dot LUT resources, one per version. An engine holds
// the bytes, their length and the resource it builds; the resource goes to
// the caller through GetResource, and one never handed out is freed with
// the engine.
#pragma once

#include <cstdint>
#include <memory>

#include "calibration/calibbuilder/lutresource/rr_result.h"
#include "calibration/calibbuilder/lutresource/smb_lut_resource.h"

class SmbLutResourceParserEngine {
 public:
  SmbLutResourceParserEngine(const std::uint8_t* bytes, std::uint32_t length) : bytes_(bytes), length_(length) {}
  virtual ~SmbLutResourceParserEngine() = default;
  SmbLutResourceParserEngine(const SmbLutResourceParserEngine&) = delete;
  SmbLutResourceParserEngine& operator=(const SmbLutResourceParserEngine&) = delete;

  // Makes the version's resource, replacing one made before: 0, 2 or 1.
  virtual int CreateResource() = 0;
  // 0, or 6 for a malformed resource (2 or 1 when memory or else fails).
  virtual int ParseHeader() = 0;
  virtual int ParseBody() = 0;
  // Hands the resource to the caller, who deletes it.
  virtual SmbLutResource* GetResource() { return resource_.release(); }

 protected:
  const std::uint8_t* bytes_;
  std::uint32_t length_;
  std::unique_ptr<SmbLutResource> resource_;
};

class SmbLutResourceParserEngineV3 : public SmbLutResourceParserEngine {
 public:
  using SmbLutResourceParserEngine::SmbLutResourceParserEngine;
  int CreateResource() override;
  int ParseHeader() override;
  int ParseBody() override;

 private:
  SmbLutResourceV3* Resource() { return static_cast<SmbLutResourceV3*>(resource_.get()); }
};

class SmbLutResourceParserEngineV4 : public SmbLutResourceParserEngine {
 public:
  using SmbLutResourceParserEngine::SmbLutResourceParserEngine;
  int CreateResource() override;
  int ParseHeader() override;
  int ParseBody() override;

 private:
  SmbLutResourceV4* Resource() { return static_cast<SmbLutResourceV4*>(resource_.get()); }
};

class SmbLutResourceParserEngineV5 : public SmbLutResourceParserEngine {
 public:
  using SmbLutResourceParserEngine::SmbLutResourceParserEngine;
  int CreateResource() override;
  int ParseHeader() override;
  int ParseBody() override;

 private:
  SmbLutResourceV5* Resource() { return static_cast<SmbLutResourceV5*>(resource_.get()); }
  int ParseSections();
};
