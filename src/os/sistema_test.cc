// Copyright 2026 The tolbex developers.

#include "os/sistema.h"

#include <gtest/gtest.h>

#include <string>

#include "os/testo.h"

namespace tolbex {
namespace {

TEST(SistemaTest, ProgramNameWithoutFolders) {
#ifdef _WIN32
  EXPECT_EQ(NomeProgramma(), L"tolbex_test.exe");
#else
  EXPECT_EQ(NomeProgramma(), "tolbex_test");
#endif
}

#ifdef _WIN32

TEST(SistemaTest, CodePage850) {
  EXPECT_EQ(InPaginaCodice(L"gi\u00e0", TPaginaCodice::k850), "gi\x85");
  EXPECT_EQ(TestoUtf8("gi\xc3\xa0"), L"gi\u00e0");
  // A character outside the code page comes out best-fit or as "?".
  std::string fuori = InPaginaCodice(L"\u0101\u4e00", TPaginaCodice::k850);
  ASSERT_EQ(fuori.size(), 2u);
  EXPECT_EQ(fuori[0], 'a');
  EXPECT_EQ(fuori[1], '?');
}

#else

TEST(SistemaTest, Utf8StandsInForTheCodePages) {
  const struct {
    std::string testo;
    std::string atteso;
  } casi[] = {
      {"gi\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80", "gi\xc3\xa0 \xe2\x82\xac "
                                                   "\xf0\x9f\x98\x80"},
      // Each maximal ill-formed subpart becomes one "?".
      {"a\xe2\x82" "b", "a?b"},
      {"\xf0\x9f\x98", "?"},
      {"\xc0\xaf", "??"},              // no lead byte takes C0
      {"\xed\xa0\x80", "???"},         // a surrogate is not UTF-8
      {"\xf4\x90\x80\x80", "????"},    // beyond U+10FFFF
      {"\xe0\x80\x80", "???"},         // overlong
      {"\x80\xbf", "??"},
      {"\xff", "?"},
      // Control characters, C0 and C1, and DEL.
      {"a\tb\r\n\x1b[2J", "a?b???[2J"},
      {"\x7f\xc2\x80\xc2\x9f\xc2\xa0", "???\xc2\xa0"},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.testo);
    EXPECT_EQ(InPaginaCodice(caso.testo, TPaginaCodice::k850), caso.atteso);
  }
  // Texts without names pass unchanged.
  EXPECT_EQ(InPaginaCodice("a\r\n\xff", TPaginaCodice::kAnsi), "a\r\n\xff");
}

#endif

}  // namespace
}  // namespace tolbex
