#pragma once
// The three job features of the bidi extensions namespace: calibration due,
// last calibration and the printer utility's path. They change no settings
// and write fixed values.
#include "driver/printticket/keyword/keyword_manager_base.h"

class CJobBPEFeature : public CPTKeywordManagerBase, public IFeatureKeyword {
 public:
  zel::drv::HResult ConvertPrintTicketToDevMode() override { return zel::drv::kSOk; }
  zel::drv::HResult ValidatePrintTicket(CXMLDocument* ticket) override;

 protected:
  // The Feature appended to the capabilities root with its SelectionType.
  zel::drv::HResult WriteCapabilitiesFeature(CXMLDocument** capabilities, std::int32_t selection_type,
                                             PTNode* feature);
  // An unnamed Option with its constraint and a ScoredProperty of the bidi
  // namespace for the caller's value; null when either is not made.
  PTNode AddCapabilitiesOption(PTNode feature, std::int32_t constraint, const char16_t* property);
  // A new, unplaced Feature holding one unnamed Option with a
  // ScoredProperty of the bidi namespace, for the caller's value.
  zel::drv::HResult StartTicketFeature(CXMLDocument* ticket, const char16_t* property, PTNode* feature,
                                       PTNode* scored);
  // The Feature in the place of the ticket's earlier one, or appended.
  // Nothing is placed when the value could not be written (hr < 0).
  zel::drv::HResult PlaceFeature(CXMLDocument* ticket, PTNode feature, zel::drv::HResult value_written);
};

class CJobBPECalibrationDue : public CJobBPEFeature {
 public:
  explicit CJobBPECalibrationDue(CPTContext* context);
  zel::drv::HResult GetPrintCapabilities(CXMLDocument** capabilities) override;
  zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) override;
};

class CJobBPELastCalibration : public CJobBPEFeature {
 public:
  explicit CJobBPELastCalibration(CPTContext* context);
  zel::drv::HResult GetPrintCapabilities(CXMLDocument** capabilities) override;
  zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) override;
};

class CJobAPPrinterUtilityPath : public CJobBPEFeature {
 public:
  explicit CJobAPPrinterUtilityPath(CPTContext* context);
  zel::drv::HResult GetPrintCapabilities(CXMLDocument** capabilities) override;
  zel::drv::HResult ConvertDevModeToPrintTicket(CXMLDocument* ticket) override;
};
