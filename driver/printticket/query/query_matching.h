/*
 * Declares an abstract interface for the lookups and the one class that implements it, so that
 * callers can hold the interface and stay independent of the tables. Most options come as a pair,
 * one method from id to key and one from key to id, and the two are inverses over the same table.
 * Results travel through the pointer argument, and the return value only tells whether a row was
 * found and delivered. The caller owns the key and the id it passes in.
 */
#pragma once
// The option-matching query object: driver option ids to print-schema
// option names and back, table by table. Name lookups give E_FAIL for an
// id no row holds or a null key; id lookups for a name no row holds or a
// null argument.
#include <cstdint>

#include "driver/printticket/query/keyword_key.h"
#include "driver/support/hresult.h"

// Every lookup is pure virtual, so a method added here must also be added to each implementing
// class before that class can be instantiated.
class IOemQueryMatching {
 public:
  // Virtual so that an object deleted through an interface pointer runs the destructor of its real
  // class.
  virtual ~IOemQueryMatching() = default;
  // Selection types and the constraint names below are only translated from id to name; neither
  // has a reverse method.
  virtual zel::drv::HResult GetSelectionTypeName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetConstrainedName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetOrientationName(std::int32_t id, NVInkKey* key) = 0;
  // The key is only read. Its name and URI both take part in the match, and *id keeps its old
  // value when the lookup fails.
  virtual zel::drv::HResult GetOrientationId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetInputBinName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetInputBinId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetMediaTypeName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetMediaTypeId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetMediaSizeName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetMediaSizeId(const NVInkKey* key, std::int32_t* id) = 0;
  // Zero is a valid id here: 0 is Uncollated and 1 is Collated, so a caller must test the result
  // code and not the number.
  virtual zel::drv::HResult GetCollateName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetCollateId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetOutputColorName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetOutputColorId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetColorManagementName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetColorManagementId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetRenderingIntentName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetRenderingIntentId(const NVInkKey* key, std::int32_t* id) = 0;
  // Unlike collation, 0 has no row: 1 is Borderless and 2 is None.
  virtual zel::drv::HResult GetBorderlessName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetBorderlessId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetOutputQualityName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetOutputQualityId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetDuplexName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetDuplexId(const NVInkKey* key, std::int32_t* id) = 0;
  // Id 0 is the DriverConfiguration option, again a real choice and not a sign of failure.
  virtual zel::drv::HResult GetDestinationProfileName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetDestinationProfileId(const NVInkKey* key, std::int32_t* id) = 0;
  virtual zel::drv::HResult GetFixRedEyeName(std::int32_t id, NVInkKey* key) = 0;
  virtual zel::drv::HResult GetFixRedEyeId(const NVInkKey* key, std::int32_t* id) = 0;
};

// Holds no data members, so instances are interchangeable and a lookup changes nothing but the
// caller's output argument. The override on each method makes the compiler reject a signature that
// drifts from the interface.
class CNVInkQueryMatching : public IOemQueryMatching {
 public:
  zel::drv::HResult GetSelectionTypeName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetConstrainedName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetOrientationName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetOrientationId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetInputBinName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetInputBinId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetMediaTypeName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetMediaTypeId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetMediaSizeName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetMediaSizeId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetCollateName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetCollateId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetOutputColorName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetOutputColorId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetColorManagementName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetColorManagementId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetRenderingIntentName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetRenderingIntentId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetBorderlessName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetBorderlessId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetOutputQualityName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetOutputQualityId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetDuplexName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetDuplexId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetDestinationProfileName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetDestinationProfileId(const NVInkKey* key, std::int32_t* id) override;
  zel::drv::HResult GetFixRedEyeName(std::int32_t id, NVInkKey* key) override;
  zel::drv::HResult GetFixRedEyeId(const NVInkKey* key, std::int32_t* id) override;
};
