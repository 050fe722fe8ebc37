// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "os/strftime.h"

#include <gtest/gtest.h>

#include <string>

namespace tolbex {
namespace {

// Checks the strftime pieces through tables of formats, each split once and then read back as a
// picture, a separator or hour settings. Date formats are in the first test, time formats in the
// second. A null separator in a row means that the search must fail.
TEST(StrftimeTest, PicturesAndSeparators) {
  // In "%d%%%m %C%q" the last two conversions have no picture, so of that part only the space
  // before them is left.
  const struct {
    const char* formato;
    const char* immagine;
    const char* separatore;  // nullptr: none found
  } casi[] = {
      {"%d/%m/%Y", "dd/mm/yyyy", "/"},
      {"%d.%m.%Y", "dd.mm.yyyy", "."},
      {"%m/%d/%y", "mm/dd/yy", "/"},
      {"%D", "mm/dd/yy", "/"},
      {"%F", "yyyy-mm-dd", "-"},
      {"%Y\xe5\xb9\xb4%m\xe6\x9c\x88%d\xe6\x97\xa5",
       "yyyy\xe5\xb9\xb4mm\xe6\x9c\x88"
       "dd\xe6\x97\xa5",
       nullptr},
      {"%-d.%-m.%Y", "d.m.yyyy", "."},
      {"%e/%0e/%_m", "d/dd/m", "/"},
      {"%Ey %Od", "yy dd", " "},
      {"%a %d %b %Y", "ddd dd mmm yyyy", " "},
      {"%A, %B %e", "dddd, mmmm d", nullptr},
      {"%Y%m%d", "yyyymmdd", ""},
      {"%dde%m", "dd\"de\"mm", nullptr},
      {"%d'%m", "dd\"'\"mm", "'"},
      {"%d\"x\"%m", "dd'\"x\"'mm", nullptr},
      {"%d%%%m %C%q", "dd%mm ", "%"},
      {"%Y", "yyyy", nullptr},
      {"", "", nullptr},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.formato);
    // The 12-hour format can be empty because no row here uses %r.
    auto pezzi = DividiStrftime(caso.formato, "");
    EXPECT_EQ(ImmagineStrftime(pezzi), caso.immagine);
    std::string separatore;
    bool trovato = SeparatoreStrftime(pezzi, true, &separatore);
    EXPECT_EQ(trovato, caso.separatore != nullptr);
    // A null expected separator must not reach the comparison, which would read it as a string.
    if (trovato) {
      EXPECT_EQ(separatore, caso.separatore);
    }
  }
}

TEST(StrftimeTest, TimeFormats) {
  const struct {
    const char* formato;
    bool dodici, zero, prima;
    const char* separatore;
  } casi[] = {
      {"%H:%M:%S", false, true, false, ":"},
      {"%T", false, true, false, ":"},
      {"%r", true, true, false, ":"},  // the 12-hour format below
      {"%p %l.%M", true, false, true, "."},
      {"%-I:%M %p", true, false, false, ":"},
      {"%k:%M", false, false, false, ":"},
      {"%0k:%M", false, true, false, ":"},
      {"%H\xe6\x99\x82%M", false, true, false, nullptr},
      {"%p%I\xe6\x99\x82%M", true, true, true, nullptr},
      {"%M:%S %p", false, false, false, ":"},  // no hour, no marker place
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.formato);
    // %r is split as this format, which gives its row twelve hours, a leading zero and a marker
    // after the hour.
    auto pezzi = DividiStrftime(caso.formato, "%I:%M:%S %p");
    TOrarioStrftime ora = OrarioStrftime(pezzi);
    EXPECT_EQ(ora.dodici_ore, caso.dodici);
    EXPECT_EQ(ora.zero, caso.zero);
    EXPECT_EQ(ora.segno_prima, caso.prima);
    std::string separatore;
    // The search ends at the second time field, so in "%-I:%M %p" the space before %p plays no
    // part.
    bool trovato = SeparatoreStrftime(pezzi, false, &separatore);
    EXPECT_EQ(trovato, caso.separatore != nullptr);
    if (trovato) {
      EXPECT_EQ(separatore, caso.separatore);
    }
  }
}

}  // namespace
}  // namespace tolbex
