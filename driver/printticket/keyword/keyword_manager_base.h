#pragma once
// The common part of every keyword object: the conversion context, its two
// handlers, the feature's own keyword handler (owned), and the default
// reading, writing and validation of a plain Feature with one Option.
#include <cstdint>
#include <memory>
#include <string>

#include "driver/printticket/handler/keyword_handler.h"
#include "driver/printticket/handler/pt_context.h"
#include "driver/printticket/keyword/keyword_interfaces.h"
#include "driver/printticket/xml/pt_xml_handler.h"

class CPTKeywordManagerBase : public virtual IKeywordRoot {
 public:
  CPTKeywordManagerBase() = default;
  ~CPTKeywordManagerBase() override = default;
  CPTKeywordManagerBase(const CPTKeywordManagerBase&) = delete;
  CPTKeywordManagerBase& operator=(const CPTKeywordManagerBase&) = delete;

  // E_INVALIDARG for a null context; E_FAIL when either handler is missing.
  zel::drv::HResult Init(CPTContext* context);

  // Ticket to settings: 1 when the ticket lacks the feature or its Option.
  zel::drv::HResult ReadFeature();
  // Settings to ticket: one Feature holding one Option, in the place of an
  // earlier Feature of that name or appended to the root. The Option is
  // handed out when option is given. A failure after the Feature was placed
  // puts the earlier Feature back (or none).
  zel::drv::HResult WriteFeature(CXMLDocument* ticket, PTNode* option);
  // Read, then write: the ticket is corrected to what the settings took.
  zel::drv::HResult ValidateFeature(CXMLDocument* ticket);
  // One ParameterInit of the keywords-namespace name with an integer value.
  zel::drv::HResult WriteParameterInit(PTNode root, const char16_t* name, std::int32_t value);
  // E_FAIL when the ticket lacks the feature.
  zel::drv::HResult RemoveFeature(CXMLDocument* ticket);
  // Validation through a keyword's own ticket slots: attach, read, write.
  // With ignore_read the read's result does not count and a failed write
  // gives E_FAIL; otherwise the first failure is returned.
  zel::drv::HResult ValidateThrough(IPrintTicketKeyword& keyword, CXMLDocument* ticket, bool ignore_read);

  std::int32_t Initialised() const { return initialised_; }
  IOemKeywordHandler* KeywordHandler() const { return keyword_handler_.get(); }
  const std::u16string& KeywordName() const { return keyword_name_; }
  const std::u16string& Namespace() const { return namespace_; }

 protected:
  // The construction every feature class follows: Init, then (when it
  // succeeded) the keyword handler attached to the settings handler, then
  // the name, set whatever happened before.
  template <class Handler>
  void Construct(CPTContext* context, const char16_t* name, const char16_t* uri) {
    if (Init(context) == zel::drv::kSOk) {
      try {
        auto handler = std::make_unique<Handler>();
        if (handler->AttachHandler(settings_handler_) == zel::drv::kSOk)
          keyword_handler_ = std::move(handler);
        else
          initialised_ = 0;
      } catch (...) {
        keyword_handler_.reset();
        initialised_ = 0;
      }
    }
    SetName(name, uri);
  }
  void SetName(const char16_t* name, const char16_t* uri);
  // An element made unattached that is not placed is taken away again.
  static void Discard(PTNode element);
  // The element in place of the root's first one of its kind and name, or
  // appended; discarded when neither works (E_FAIL).
  zel::drv::HResult PlaceInRoot(PTNode root, PTNode element, const char16_t* kind, const char16_t* name,
                                const char16_t* uri);
  // The ParameterInit that the first ParameterRef below the element names.
  zel::drv::HResult FindReferencedInit(PTNode element, PTNode* init);
  // A failure result: hr when negative, else E_FAIL.
  static zel::drv::HResult Failure(zel::drv::HResult hr) { return hr < 0 ? hr : zel::drv::kEFail; }
  void SetKeywordHandler(std::unique_ptr<IOemKeywordHandler> handler) { keyword_handler_ = std::move(handler); }

  CPTContext* context_ = nullptr;
  CPTXmlHandler* xml_handler_ = nullptr;
  IOemHandler* settings_handler_ = nullptr;
  std::unique_ptr<IOemKeywordHandler> keyword_handler_;
  std::u16string keyword_name_;
  std::u16string namespace_;
  std::int32_t initialised_ = 0;
};
