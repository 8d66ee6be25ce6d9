// File URLs turned into paths, and the file name kept from a path.
#include "driver/printticket/utility/file_url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zel::drv::kEFail;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

TEST(FileUrl, UrlsGiveTheirPaths) {
  struct Case {
    const char16_t* url;
    int result;
    const char16_t* path;
  } cases[] = {
      {u"file:///C:/Profiles/x.icc", kSOk, u"C:\\Profiles\\x.icc"},
      {u"FILE:///c|/Profiles/x.icc", kSOk, u"c:\\Profiles\\x.icc"},
      {u"file:///usr/share/color/icc/Glossy%20Photo.icc", kSOk, u"/usr/share/color/icc/Glossy Photo.icc"},
      {u"file:///dir/%C3%A9t%C3%A9.icc", kSOk, u"/dir/\u00e9t\u00e9.icc"},
      {u"file://server/share/x.icc", kSOk, u"\\\\server\\share\\x.icc"},
      {u"file://localhost/dir/x.icc", kSOk, u"/dir/x.icc"},
      {u"file:///dir/bad%2", kEInvalidArg, nullptr},
      {u"file:///dir/bad%zz.icc", kEInvalidArg, nullptr},
      {u"http://host/x.icc", kEInvalidArg, nullptr},
      {u"file:", kEInvalidArg, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.url).size());
    char16_t path[260] = u"untouched";
    std::uint32_t size = 260;
    EXPECT_EQ(PathCreateFromUrlW(c.url, path, &size), c.result);
    EXPECT_EQ(std::u16string(path), c.path ? c.path : u"untouched");
  }
}

TEST(FileUrl, PathThatDoesNotFitFails) {
  const std::u16string url = u"file:///" + std::u16string(300, u'a');
  char16_t path[260] = u"untouched";
  std::uint32_t size = 260;
  EXPECT_EQ(PathCreateFromUrlW(url.c_str(), path, &size), kEFail);
  EXPECT_EQ(std::u16string(path), u"untouched");
  EXPECT_EQ(PathCreateFromUrlW(nullptr, path, &size), kEInvalidArg);
  EXPECT_EQ(PathCreateFromUrlW(url.c_str(), nullptr, &size), kEInvalidArg);
}

TEST(FileUrl, FileNameOnlyFromAbsolutePaths) {
  struct Case {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"C:\\Profiles\\x.icc", u"x.icc"}, {u"C:x.icc", u"x.icc"},       {u"/usr/share/x.icc", u"x.icc"},
      {u"\\\\server\\share\\x.icc", u""}, {u"//server/share/x.icc", u""}, {u"relative\\x.icc", u""},
      {u"C:\\Profiles\\", u""},           {u"C:\\Profiles\\..", u".."},  {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(AbsolutePathFileName(c.path), c.name);
}

}  // namespace
