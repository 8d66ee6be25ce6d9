#pragma once
// A saved print-schema document checked by xmllint and read by python's
// namespace-aware parser: the namespace declarations and the elements with
// their name attributes, in document order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/xml_access.h"
#include "driver/printticket/query/print_schema_namespaces.h"
#include "testsupport/child.h"
#include "testsupport/python.h"
#include "testsupport/temp_root.h"

namespace pttest {

// A namespace URI (plain ASCII) as narrow text.
inline std::string U8(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += static_cast<char>(*s);
  return out;
}

inline const std::string kPsf = U8(ptns::kFramework);
inline const std::string kPsk = U8(ptns::kKeywords);
inline const std::string kXsi = U8(ptns::kSchemaInstance);
inline const std::string kXsd = U8(ptns::kSchema);
inline const std::string kBpe = U8(ptns::kBidiExtensions);

// A document the test owns: parsed from a text, or made by a handler.
struct DocRef {
  CXMLDocument* doc = nullptr;
  DocRef() = default;
  explicit DocRef(CXMLDocument* document) : doc(document) {}
  explicit DocRef(const std::string& text) : doc(CXMLDocument::Create()) { EXPECT_TRUE(doc->LoadXmlUtf8(text)); }
  ~DocRef() {
    if (doc) doc->Release();
  }
  DocRef(const DocRef&) = delete;
  DocRef& operator=(const DocRef&) = delete;
};

struct Reading {
  std::vector<std::pair<std::string, std::string>> declarations;  // prefix, URI
  std::vector<std::pair<std::string, std::string>> elements;      // {URI}local, name
};

// Saves the document, checks it with xmllint and reads it with python's
// namespace-aware parser.
inline Reading SaveAndRead(CXMLDocument* doc, const std::filesystem::path& file) {
  Reading r;
  { std::ofstream(file) << doc->SaveXmlUtf8(); }
  zel::test::Child lint({"xmllint", "--noout", file.string()});
  EXPECT_EQ(lint.Wait(), 0) << doc->SaveXmlUtf8();
  const auto script = zel::test::SourceDir() / "driver/printticket/xml/tests/read_with_namespaces.py";
  zel::test::Child reader({zel::test::Python(), script.string(), file.string()});
  while (auto line = reader.ReadLine()) {
    if (*line == "end") break;
    const auto a = line->find(' '), b = line->find(' ', a + 1);
    const std::string kind = line->substr(0, a);
    (kind == "ns" ? r.declarations : r.elements)
        .push_back({line->substr(a + 1, b - a - 1), line->substr(b + 1)});
  }
  EXPECT_EQ(reader.Wait(), 0);
  return r;
}

}  // namespace pttest
