// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/flusso.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "frontend/avanzamento.h"
#include "frontend/console.h"
#include "frontend/opzioni.h"
#include "naming/data_ora.h"
#include "naming/impostazioni_locali.h"
#include "naming/progressivo.h"
#include "naming/suffissi.h"
#include "os/eccezioni.h"
#include "os/locale.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// The least number of digits of a progressive number.
constexpr int kCifreProgressivo = 3;

// How many times, at most, one run searches again for a number that
// another process took.
constexpr int kRicercheNumero = 1000;

// The date step: FormatoData, the option text of -d, becomes the format
// of the local date and time now, which goes into NuovoNome as it comes.
// Only this step uses the locale's settings, so they are read here, once,
// and only when the format has a token that needs them: a run without -d,
// or with a format of digits and literal text, opens no locale data at all.
void InserisciData(TSistema* sistema, TFonteLocale* locale) {
  if (FormatoData.size() == 1) FormatoData = TestoUtf8("dyyyymmdd");  // -d
  std::u16string formato = InUtf16(FormatoData.substr(1));
  DateTimeValue adesso = CurrentLocalDateTime(sistema);
  const TLeggiImpostazioni impostazioni = [locale]() -> const TFormatSettings& {
    if (locale != nullptr) InitLocaleSettings(locale);
    return ProcessFormatSettings;
  };
  const TLocaleLanguage lingua =
      locale != nullptr ? GetLocaleLanguage(locale) : LocaleLanguage;
  NuovoNome = InserisciSuffisso(
      NuovoNome, DaUtf16(FormatDateTimeText(formato, adesso, impostazioni,
                                            locale, lingua)));
}

}  // namespace

bool Continua = false;
TTesto NomeFile;
TTesto NuovoNome;
TTesto FormatoData;
TOpzioni Opzioni;
TTesto Rimasto;

void EseguiFlusso(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                  const std::vector<TTesto>& argomenti) {
  Continua = true;
  Opzioni.clear();
  NomeFile.clear();
  NuovoNome.clear();
  Rimasto.clear();
  FormatoData.clear();
  DimenticaCausa();

  if (argomenti.size() < 2) {
    ScriviUsage(console);
    Continua = false;
  }

  if (Continua) {
    Scansiona(argomenti, &NomeFile, &Opzioni);
    if (NomeFile.empty()) {
      ScriviMessaggio(console, TMessaggio::kNomeMancante);
      Continua = false;
    }
  }

  if (Continua && !sistema->EsisteFile(NomeFile)) {
    ScriviMessaggio(console, TMessaggio::kNonTrovato, NomeFile);
    Continua = false;
  }

  // The name before its number, when -n asks for one, and whether the
  // search found that number free by a probe.
  TTesto senza_numero;
  bool sondato = false;
  if (Continua) {
    NuovoNome = NomeFile;
    FormatoData = InMinuscolo(TrovaOpzione(Opzioni, 'd'));
    if (!FormatoData.empty()) InserisciData(sistema, locale);
    FormatoData = InMinuscolo(TrovaOpzione(Opzioni, 'n'));
    if (!FormatoData.empty()) {
      senza_numero = NuovoNome;
      NuovoNome =
          AggiungiProgressivo(sistema, NuovoNome, kCifreProgressivo, &sondato);
    }
    if (NomeFile == NuovoNome) {
      ScriviMessaggio(console, TMessaggio::kStessoNome, NomeFile);
      Continua = false;
    }
  }

  // The number is the tool's to choose: when another process takes it
  // between the search and its use, the search runs again from the start
  // and its answer is tried instead. It gives up when the search finds the
  // very name found taken (a folder, say, which it does not count) and
  // after kRicercheNumero searches.
  int ricerche = 0;
  const auto altro_numero = [&](TTesto* nome) {
    if (senza_numero.empty() || ++ricerche > kRicercheNumero) return false;
    TTesto altro =
        AggiungiProgressivo(sistema, senza_numero, kCifreProgressivo);
    if (altro == *nome) return false;
    *nome = std::move(altro);
    return true;
  };

  // An existing target is replaced only with -s, and then in one step, so
  // that it is either replaced or left as it was. A target that is the
  // source itself under another name (a link, a hard link, another mount)
  // is no other file: replacing it would lose the data. A numbered name is
  // never replaced: the search was to find a free one, and one it finds
  // taken again is another's. One that a probe of the search has just
  // found free is not looked up again: one taken since is refused when the
  // file is put in place, as below.
  bool sostituisci = false;
  bool esiste = Continua && !sondato && sistema->EsisteFile(NuovoNome);
  while (esiste && altro_numero(&NuovoNome)) {
    esiste = sistema->EsisteFile(NuovoNome);
  }
  if (esiste) {
    if (!senza_numero.empty() || TrovaOpzione(Opzioni, 's').empty()) {
      ScriviMessaggio(console, TMessaggio::kEsisteGia, NuovoNome);
      Continua = false;
    } else if (sistema->StessoFile(NomeFile, NuovoNome)) {
      ScriviMessaggio(console, TMessaggio::kStessoNome, NomeFile);
      Continua = false;
    } else {
      sostituisci = true;
    }
  }

  if (Continua) {
    // A copy is made once, whatever names it is then offered; a name taken
    // meanwhile is searched for again, as above. A long copy shows its
    // progress, cleared before the message; what is left of a copy that
    // found no place goes with |file|, before the message too.
    const bool copia = !TrovaOpzione(Opzioni, 'c').empty();
    TAvanzamentoConsole avanzamento(sistema);
    bool riuscita = false;
    if (const std::unique_ptr<TFileDaCollocare> file =
            copia ? sistema->PreparaCopia(NomeFile, NuovoNome, &avanzamento)
                  : sistema->PreparaSpostamento(NomeFile, NuovoNome,
                                                &avanzamento);
        file == nullptr) {
      riuscita = false;
    } else if (sostituisci) {
      riuscita = file->Sostituisci(NuovoNome);
      Rimasto = file->Rimasto();
    } else {
      TEsito esito = file->Colloca(NuovoNome);
      while (esito == TEsito::kOccupato && altro_numero(&NuovoNome)) {
        esito = file->Colloca(NuovoNome);
      }
      riuscita = esito == TEsito::kFatto;
      if (esito == TEsito::kOccupato) {
        AnnotaRifiuto(TFase::kNome, TRifiuto::kNomeOccupato);
      }
    }
    // What a failure noted is for the person at a terminal, and only when
    // the run failed.
    if (riuscita) DimenticaCausa();
    avanzamento.Chiudi();
    // The operation's own result decides. A target that was there anyway
    // (not replaced, or made by another process) is no proof of success,
    // and a link that was moved is a success even where it now leads
    // nowhere.
    if (copia) {
      ScriviMessaggio(
          console, riuscita ? TMessaggio::kCopiato : TMessaggio::kErroreCopia,
          NuovoNome);
    } else {
      ScriviMessaggio(
          console,
          riuscita ? TMessaggio::kRinominato : TMessaggio::kErroreRinomina,
          NuovoNome);
    }
  }

  console->ScriviRiga(TTesto());
  Opzioni.clear();
}

int EseguiProcesso(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                   const std::vector<TTesto>& argomenti) {
  const std::uintptr_t qui = IndirizzoDi(&EseguiFlusso);
  try {
    EseguiFlusso(sistema, locale, console, argomenti);
  } catch (const Exception& e) {
    RiportaErrore(console, e);
    return 1;
  } catch (const std::bad_alloc&) {
    RiportaErrore(console, EOutOfMemory(qui));
    return 1;
  } catch (const std::exception& e) {
    RiportaErrore(console, Exception("Exception", e.what(), qui));
    return 1;
  }
  console->Svuota();  // a failure of this last write-out is ignored
  // Standard output holds the outcome line, which scripts read; a
  // person at a terminal is told, after it, what it leaves unsaid: where
  // the data of an old target that could not be put back or removed are,
  // why the run failed, and what of the command line it ignored. The
  // terminal is asked for only when there is something to say.
  std::vector<TTesto> nomi;
  TOpzioni opzioni;
  if (argomenti.size() >= 2) Ignorati(argomenti, &nomi, &opzioni);
  const TCausa& causa = UltimaCausa();
  if ((!Rimasto.empty() || causa.fase != TFase::kNessuna || !nomi.empty() ||
       !opzioni.empty()) &&
      sistema->LarghezzaTerminale() > 0) {
    if (!Rimasto.empty()) ScriviRimasto(Rimasto);
    if (causa.fase != TFase::kNessuna) ScriviCausa(causa);
    if (!nomi.empty()) ScriviNomiIgnorati(nomi);
    if (!opzioni.empty()) ScriviOpzioniIgnote(opzioni);
  }
  return 0;
}

}  // namespace tolbex
