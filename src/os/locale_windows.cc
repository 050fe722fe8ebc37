// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The locale on Windows: the thread's locale, read through GetLocaleInfoW
// and GetDateFormatW.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "os/locale.h"

namespace tolbex {

namespace {

// Answers the locale questions from one LCID, set at construction and never changed, so its
// methods can be called in any order. Text from the system passes through a wide buffer into the
// caller's string, which stays as it was when a call fails. The two functions at the end differ
// only in where the LCID comes from: the calling thread, or a locale name.
class LocaleWindows final : public TFonteLocale {
 public:
  explicit LocaleWindows(LCID identificatore)
      : identificatore_(identificatore) {}

  std::uint32_t Identificatore() override { return identificatore_; }

  bool LeggiDato(std::uint32_t dato, std::u16string* testo) override {
    // With size 0 the call only tells the length needed, terminator included: for "lun" n is 4,
    // and 3 units are copied below.
    int n = GetLocaleInfoW(identificatore_, dato, nullptr, 0);
    if (n <= 0) return false;
    std::wstring buffer(static_cast<std::size_t>(n), L'\0');
    n = GetLocaleInfoW(identificatore_, dato, buffer.data(), n);
    if (n <= 0) return false;
    testo->assign(buffer.begin(), buffer.begin() + (n - 1));  // no terminator
    return true;
  }

  bool DataEra(int anno, int mese, int giorno, std::u16string_view immagine,
               std::u16string* testo) override {
    SYSTEMTIME data{};
    data.wYear = static_cast<WORD>(anno);
    data.wMonth = static_cast<WORD>(mese);
    data.wDay = static_cast<WORD>(giorno);
    // The copy supplies the terminating null that the call needs and a string_view need not have.
    std::wstring formato(immagine.begin(), immagine.end());
    wchar_t buffer[128];
    int n = GetDateFormatW(identificatore_, DATE_USE_ALT_CALENDAR, &data,
                           formato.c_str(), buffer, 128);
    if (n <= 0) return false;
    testo->assign(buffer, buffer + (n - 1));  // no terminator
    return true;
  }

 private:
  LCID identificatore_;
};

}  // namespace

std::unique_ptr<TFonteLocale> ApriLocaleDelProcesso() {
  return std::make_unique<LocaleWindows>(GetThreadLocale());
}

std::unique_ptr<TFonteLocale> ApriLocale(const std::string& nome) {
  std::wstring largo(nome.begin(), nome.end());
  return std::make_unique<LocaleWindows>(LocaleNameToLCID(largo.c_str(), 0));
}

}  // namespace tolbex
