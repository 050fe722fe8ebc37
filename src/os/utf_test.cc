// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolbex {
namespace {

TEST(UtfTest, BytesToUtf16AndBack) {
  struct Caso {
    std::string byte;
    std::u16string testo;
  };
  for (const Caso& c : std::vector<Caso>{
           {"questo.txt", u"questo.txt"},
           {"gi\xc3\xa0", u"gi\u00e0"},
           {"\xe2\x82\xac", u"\u20ac"},
           {"\xf0\x9f\x98\x80", u"\U0001F600"},
           // Bytes that are not UTF-8 stand as U+DC80 to U+DCFF.
           {"a\xff"
            "b",
            u"a\xdcff"
            u"b"},
           {"\xe2\x82", u"\xdce2\xdc82"},            // truncated
           {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},  // an encoded surrogate
           {"\xc0\xaf", u"\xdcc0\xdcaf"},            // overlong
           // An overlong "/" in four bytes: never a folder separator.
           {"\xf0\x80\x80\xaf", u"\xdcf0\xdc80\xdc80\xdcaf"},
       }) {
    EXPECT_EQ(Utf16DaByte(c.byte), c.testo);
    EXPECT_EQ(ByteDaUtf16(c.testo), c.byte);
  }
  // Lone surrogates that stand for no byte have no UTF-8 form.
  EXPECT_EQ(ByteDaUtf16(u"a\xd83d"), "a\xef\xbf\xbd");
  EXPECT_EQ(ByteDaUtf16(u"\xdc41\xd800z"), "\xef\xbf\xbd\xef\xbf\xbdz");
  // Text in another encoding keeps its bytes, each one code unit: even a
  // Latin-1 text that happens to be well-formed UTF-8.
  std::string tutti;
  for (int b = 1; b < 256; ++b) tutti.push_back(static_cast<char>(b));
  EXPECT_EQ(ByteDaUtf16(ByteComeSono(tutti)), tutti);
  EXPECT_EQ(ByteComeSono("\xc3\xa8x"), u"\xdcc3\xdca8x");
}

}  // namespace
}  // namespace tolbex
