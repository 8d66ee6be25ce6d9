#pragma once
// The namespaces the print-ticket provider reads and writes, with the
// prefixes it declares for them.
namespace ptns {

inline constexpr char16_t kFramework[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr char16_t kKeywords[] = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr char16_t kSchemaInstance[] = u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr char16_t kSchema[] = u"http://www.w3.org/2001/XMLSchema";
// The driver's own features and options.
inline constexpr char16_t kPrivate[] = u"http://schemas.norvo.com/printschema/inkjet/v200";
// The bidirectional print extensions (calibration and utility-path job
// features).
inline constexpr char16_t kBidiExtensions[] =
    u"http://schemas.microsoft.com/windows/2005/05/printing/bidiprintextensions";

inline constexpr char16_t kFrameworkPrefix[] = u"psf";
inline constexpr char16_t kSchemaInstancePrefix[] = u"xsi";
inline constexpr char16_t kSchemaPrefix[] = u"xsd";
inline constexpr char16_t kPrivatePrefix[] = u"nvns200";
inline constexpr char16_t kKeywordsPrefix[] = u"psk";
inline constexpr char16_t kBidiExtensionsPrefix[] = u"bpe";

}  // namespace ptns
