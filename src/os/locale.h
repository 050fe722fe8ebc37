// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_LOCALE_H_
#define TOLBEX_OS_LOCALE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tolbex {

// Locale items, by their Windows numbers, which both platforms answer.
enum TDatoLocale : std::uint32_t {
  kDatoSeparatoreData = 0x1D,    // LOCALE_SDATE
  kDatoSeparatoreOrario = 0x1E,  // LOCALE_STIME
  kDatoDataBreve = 0x1F,         // LOCALE_SSHORTDATE
  kDatoDataLunga = 0x20,         // LOCALE_SLONGDATE
  kDatoFormatoOrario = 0x23,     // LOCALE_ITIME: 0 for a 12-hour clock
  kDatoZeroOra = 0x25,           // LOCALE_ITLZERO: 1 for a leading zero
  kDatoAm = 0x28,                // LOCALE_S1159
  kDatoPm = 0x29,                // LOCALE_S2359
  kDatoNomeGiorno1 = 0x2A,       // LOCALE_SDAYNAME1, Monday, to 0x30
  kDatoNomeGiornoBreve1 = 0x31,  // LOCALE_SABBREVDAYNAME1 to 0x37
  kDatoNomeMese1 = 0x38,         // LOCALE_SMONTHNAME1, January, to 0x43
  kDatoNomeMeseBreve1 = 0x44,    // LOCALE_SABBREVMONTHNAME1 to 0x4F
  kDatoPosizioneAmPm = 0x1005,   // LOCALE_ITIMEMARKPOSN: 1 marker first
  kDatoTipoCalendario = 0x1009,  // LOCALE_ICALENDARTYPE
};

// The Windows language numbers that the tool's rules name: primary
// languages (the low 10 bits of a language identifier) and sub-languages
// (the high 6).
constexpr int kLinguaCinese = 0x04;              // LANG_CHINESE
constexpr int kLinguaInglese = 0x09;             // LANG_ENGLISH
constexpr int kLinguaGiapponese = 0x11;          // LANG_JAPANESE
constexpr int kLinguaCoreana = 0x12;             // LANG_KOREAN
constexpr int kSubLinguaPredefinita = 1;         // SUBLANG_DEFAULT
constexpr int kSubLinguaCineseTradizionale = 1;  // SUBLANG_CHINESE_TRADITIONAL
constexpr int kSubLinguaCineseSemplificato = 2;  // SUBLANG_CHINESE_SIMPLIFIED

// A locale whose items can be read: on Windows a locale identifier read
// through GetLocaleInfoW; on Linux a C library locale whose data are mapped
// onto the same items.
class TFonteLocale {
 public:
  TFonteLocale() = default;
  TFonteLocale(const TFonteLocale&) = delete;
  TFonteLocale& operator=(const TFonteLocale&) = delete;
  virtual ~TFonteLocale() = default;

  // The locale identifier (LCID); its low 16 bits are the language
  // identifier, 0 when the language is not known.
  virtual std::uint32_t Identificatore() = 0;

  // The text of item |dato|, of any length, or false when the locale
  // cannot give it.
  virtual bool LeggiDato(std::uint32_t dato, std::u16string* testo) = 0;

  // The date |anno|-|mese|-|giorno| in the locale's alternate calendar,
  // written by |immagine|: "gg" the era's name, "yy" the year within the era
  // in at least two digits, "yyyy" that year without leading zeros. False
  // when the locale counts no eras or has none for that date.
  virtual bool DataEra(int anno, int mese, int giorno,
                       std::u16string_view immagine, std::u16string* testo) = 0;
};

// The locale whose settings the tool uses: the running thread's locale on
// Windows; on Linux the LC_TIME locale as the environment names it (LC_ALL,
// then LC_TIME, then LANG; the C locale when none is set). A locale that is
// named but not installed is still this locale, with no readable item.
std::unique_ptr<TFonteLocale> ApriLocaleDelProcesso();

// The locale named |nome| ("it_IT.UTF-8" on Linux, "it-IT" on Windows).
std::unique_ptr<TFonteLocale> ApriLocale(const std::string& nome);

}  // namespace tolbex

#endif  // TOLBEX_OS_LOCALE_H_
