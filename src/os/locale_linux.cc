// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The locale on Linux: the items of glibc's locale, turned into what the
// Windows calls give.

#include <ctype.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/locale.h"
#include "os/strftime.h"
#include "os/utf.h"

namespace tolbex {

namespace {

// Windows primary-language numbers of the language codes the tool knows.
struct TLingua {
  const char* codice;
  std::uint16_t primaria;
};
constexpr TLingua kLingue[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05},
    {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A},
    {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F},
    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19},
    {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E},
    {"tr", 0x1F}, {"uk", 0x22}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26},
    {"lt", 0x27}, {"vi", 0x2A},
};

// The language identifier of a POSIX locale name (language_TERRITORY.codeset
// @modifier), 0 when the language is not in the table.
std::uint32_t IdentificatoreDaNome(std::string_view nome) {
  std::string_view lingua = nome.substr(0, nome.find_first_of("_.@"));
  std::string_view territorio;
  if (std::size_t trattino = nome.find('_');
      trattino != std::string_view::npos) {
    territorio = nome.substr(trattino + 1);
    territorio = territorio.substr(0, territorio.find_first_of(".@"));
  }
  for (const TLingua& lingua_nota : kLingue) {
    if (lingua != lingua_nota.codice) continue;
    int sub = kSubLinguaPredefinita;
    if (lingua_nota.primaria == kLinguaCinese) {
      sub = territorio == "TW" || territorio == "HK" || territorio == "MO"
                ? kSubLinguaCineseTradizionale
                : kSubLinguaCineseSemplificato;
    }
    return static_cast<std::uint32_t>(sub << 10 | lingua_nota.primaria);
  }
  return 0;
}

// True for the names of the C locale in UTF-8 ("C.UTF-8", "C.utf8", ...).
bool CUtf8(std::string_view nome) {
  if (!nome.starts_with("C.")) return false;
  std::string codeset;
  for (char c : nome.substr(2)) {
    if (c != '-') codeset.push_back(static_cast<char>(tolower(c)));
  }
  return codeset == "utf8";
}

// A locale of the C library: its LC_TIME data alone. Nothing is read before
// the first item is asked for, so that a run that needs no item costs
// nothing.
class LocaleLinux final : public TFonteLocale {
 public:
  explicit LocaleLinux(const std::string& nome)
      : nome_(nome), identificatore_(IdentificatoreDaNome(nome)) {}
  ~LocaleLinux() override {
    if (locale_ != nullptr) freelocale(locale_);
  }

  std::uint32_t Identificatore() override { return identificatore_; }

  bool LeggiDato(std::uint32_t dato, std::u16string* testo) override {
    if (!Apri()) return false;
    std::string byte;
    if (!Dato(dato, &byte)) return false;
    return Decodifica(byte, testo);
  }

  // The C library writes eras with %EC and %Ey where the locale's ERA item
  // lists them. Outside every listed era these fall back to the century
  // and the year of the century, which tells that no era holds the date.
  bool DataEra(int anno, int mese, int giorno, std::u16string_view immagine,
               std::u16string* testo) override {
    if (!Apri() || *Langinfo(ERA) == '\0') {
      return false;
    }
    tm data{};
    data.tm_year = anno - 1900;
    data.tm_mon = mese - 1;
    data.tm_mday = giorno;
    data.tm_isdst = -1;
    char era[128], secolo[16];
    if (strftime_l(era, sizeof era, "%EC", &data, locale_) == 0 ||
        strftime_l(secolo, sizeof secolo, "%C", &data, locale_) == 0 ||
        strcmp(era, secolo) == 0) {
      return false;
    }
    if (immagine == u"gg") return Decodifica(era, testo);
    char anno_era[32];
    if (strftime_l(anno_era, sizeof anno_era, "%Ey", &data, locale_) == 0) {
      return false;
    }
    char* fine;
    long numero = strtol(anno_era, &fine, 10);
    if (*fine != '\0' || numero < 0) return Decodifica(anno_era, testo);
    std::string cifre = std::to_string(numero);
    if (immagine == u"yy" && cifre.size() < 2) cifre.insert(0, 1, '0');
    testo->assign(cifre.begin(), cifre.end());
    return true;
  }

 private:
  // Reads the locale's time data, the first time; false when the locale
  // is not there.
  bool Apri() {
    if (aperto_) return locale_ != nullptr;
    aperto_ = true;
    // The C library has the C locale built in; C.UTF-8 has the same time
    // data, all ASCII, but is read from files: the built-in data serve.
    const bool c_utf8 = CUtf8(nome_);
    locale_ = newlocale(LC_TIME_MASK, c_utf8 ? "C" : nome_.c_str(), nullptr);
    if (locale_ == nullptr) return false;
    // The codeset of the time data themselves, which need not be that of
    // LC_CTYPE. ASCII is read as the UTF-8 it is a part of.
    const char* codeset = Langinfo(_NL_TIME_CODESET);
    utf8_ = c_utf8 || strcmp(codeset, "UTF-8") == 0 ||
            strcmp(codeset, "ANSI_X3.4-1968") == 0;
    const char* ampm = Langinfo(T_FMT_AMPM);
    data_ = DividiStrftime(Langinfo(D_FMT), ampm);
    orario_ = DividiStrftime(Langinfo(T_FMT), ampm);
    return true;
  }

  // nl_langinfo_l(item, locale_). The static C library answers
  // nl_langinfo_l from the C locale whatever the locale object, so the item
  // is read by nl_langinfo with the object made the thread's locale.
  const char* Langinfo(nl_item item) const {
    locale_t prima = uselocale(locale_);
    const char* valore = nl_langinfo(item);
    uselocale(prima);
    return valore;
  }

  bool Dato(std::uint32_t dato, std::string* byte) {
    auto langinfo = [&](nl_item item) {
      *byte = Langinfo(item);
      return true;
    };
    if (dato >= kDatoNomeGiorno1 && dato < kDatoNomeGiorno1 + 7) {
      // Windows counts from Monday, the C library from Sunday.
      return langinfo(
          static_cast<nl_item>(DAY_1 + (dato - kDatoNomeGiorno1 + 1) % 7));
    }
    if (dato >= kDatoNomeGiornoBreve1 && dato < kDatoNomeGiornoBreve1 + 7) {
      return langinfo(static_cast<nl_item>(
          ABDAY_1 + (dato - kDatoNomeGiornoBreve1 + 1) % 7));
    }
    // The plain month names, not the genitive forms that MON and ABMON
    // hold in some languages.
    if (dato >= kDatoNomeMese1 && dato < kDatoNomeMese1 + 12) {
#ifdef ALTMON_1
      return langinfo(static_cast<nl_item>(ALTMON_1 + (dato - kDatoNomeMese1)));
#else
      return langinfo(static_cast<nl_item>(MON_1 + (dato - kDatoNomeMese1)));
#endif
    }
    if (dato >= kDatoNomeMeseBreve1 && dato < kDatoNomeMeseBreve1 + 12) {
#ifdef ALTMON_1
      return langinfo(
          static_cast<nl_item>(_NL_ABALTMON_1 + (dato - kDatoNomeMeseBreve1)));
#else
      return langinfo(
          static_cast<nl_item>(ABMON_1 + (dato - kDatoNomeMeseBreve1)));
#endif
    }
    switch (dato) {
      case kDatoSeparatoreData:
        return SeparatoreStrftime(data_, true, byte);
      case kDatoSeparatoreOrario:
        return SeparatoreStrftime(orario_, false, byte);
      case kDatoDataBreve:
        *byte = ImmagineStrftime(data_);
        return true;
      case kDatoAm:
        return langinfo(AM_STR);
      case kDatoPm:
        return langinfo(PM_STR);
      case kDatoFormatoOrario:
      case kDatoZeroOra:
      case kDatoPosizioneAmPm:
        return NumeroOrario(dato, byte);
      case kDatoTipoCalendario:
        *byte = "1";  // no alternate calendars here
        return true;
      default:
        return false;  // among them the long date picture, which POSIX lacks
    }
  }

  // The three numbers of the time pictures, read off the time format.
  bool NumeroOrario(std::uint32_t dato, std::string* byte) {
    if (orario_.empty()) return false;
    TOrarioStrftime orario = OrarioStrftime(orario_);
    bool valore = dato == kDatoFormatoOrario ? !orario.dodici_ore
                  : dato == kDatoZeroOra     ? orario.zero
                                             : orario.segno_prima;
    byte->assign(1, valore ? '1' : '0');
    return true;
  }

  // The locale's text in UTF-16; false when it is not valid UTF-8. Text in
  // another codeset stays in its own bytes, as lone surrogates that become
  // those bytes again in a name: a date part written under
  // it_IT.ISO-8859-1 is in Latin-1, as date(1) writes it.
  bool Decodifica(std::string_view byte, std::u16string* testo) const {
    testo->clear();
    if (utf8_) return DecodificaUtf8(byte, testo);
    *testo = ByteComeSono(byte);
    return true;
  }

  static bool DecodificaUtf8(std::string_view byte, std::u16string* testo) {
    while (!byte.empty()) {
      char32_t punto;
      int n = LeggiUtf8(byte, &punto);
      if (n < 0) return false;
      AggiungiUtf16(punto, testo);
      byte.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  std::string nome_;
  std::uint32_t identificatore_;
  bool aperto_ = false;
  locale_t locale_ = nullptr;
  bool utf8_ = false;
  std::vector<TPezzoStrftime> data_;    // D_FMT
  std::vector<TPezzoStrftime> orario_;  // T_FMT, T_FMT_AMPM in place of %r
};

}  // namespace

std::unique_ptr<TFonteLocale> ApriLocaleDelProcesso() {
  const char* nome = nullptr;
  for (const char* variabile : {"LC_ALL", "LC_TIME", "LANG"}) {
    nome = getenv(variabile);
    if (nome != nullptr && nome[0] != '\0') break;
    nome = nullptr;
  }
  return ApriLocale(nome != nullptr ? nome : "C");
}

std::unique_ptr<TFonteLocale> ApriLocale(const std::string& nome) {
  return std::make_unique<LocaleLinux>(nome);
}

}  // namespace tolbex
