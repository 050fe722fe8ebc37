// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/flusso.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "frontend/avanzamento.h"
#include "frontend/console.h"
#include "frontend/opzioni.h"
#include "naming/data_ora.h"
#include "naming/progressivo.h"
#include "os/collocazione.h"
#include "os/eccezioni.h"
#include "os/locale.h"
#include "os/sistema.h"
#include "os/terminale.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// The least number of digits of a progressive number.
constexpr int kCifreProgressivo = 3;

// How many times, at most, one run searches again for a number that
// another process took.
constexpr int kRicercheNumero = 1000;

// The number of a numbered name. It is the tool's to choose: when another
// process takes it between the search and its use, the search runs again,
// going on from where the one before found a free probe, and its answer is
// tried instead. It gives up when the search finds the very name found
// taken (a folder, say, which it does not count) and after kRicercheNumero
// searches.
class TNumero {
 public:
  // |nome| with the next number (AggiungiProgressivo).
  TTesto Primo(TSistema* sistema, const TTesto& nome) {
    senza_numero_ = nome;
    return AggiungiProgressivo(sistema, nome, kCifreProgressivo, &sondato_,
                               &salita_);
  }

  // Whether the name has a number of the tool's, and whether a probe of the
  // search has just found it free.
  bool numerato() const { return !senza_numero_.empty(); }
  bool sondato() const { return sondato_; }

  // Puts in |*nome|, found taken, the number the search gives now; false,
  // |*nome| as it was, when there is none to try.
  bool Altro(TSistema* sistema, TTesto* nome) {
    if (!numerato() || ++ricerche_ > kRicercheNumero) return false;
    TTesto altro = AggiungiProgressivo(sistema, senza_numero_,
                                       kCifreProgressivo, nullptr, &salita_);
    if (altro == *nome) return false;
    *nome = std::move(altro);
    return true;
  }

 private:
  TTesto senza_numero_;  // the name before its number
  bool sondato_ = false;
  std::int32_t salita_ = 1;  // where the last search found a free probe
  int ricerche_ = 0;
};

// Step 2: the scan; a command line without a file name is refused. What it
// passes over goes to |*da_dire|.
void LeggiArgomenti(TConsole* console, const std::vector<TTesto>& argomenti,
                    TDaDire* da_dire) {
  Scansiona(argomenti, &NomeFile, &Opzioni, &da_dire->nomi);
  da_dire->ignote = OpzioniIgnote(Opzioni);
  da_dire->unite = OpzioniUnite(Opzioni);
  if (NomeFile.empty()) {
    ScriviMessaggio(console, TMessaggio::kNomeMancante);
    Continua = false;
  }
}

// Step 3: the source must be there. Why it is not goes to |*da_dire|.
void CercaOrigine(TSistema* sistema, TConsole* console, TDaDire* da_dire) {
  if (!sistema->EsisteFile(NomeFile)) {
    sistema->PercheManca(NomeFile);
    da_dire->causa = sistema->Causa()->Ultima();
    ScriviMessaggio(console, TMessaggio::kNonTrovato, NomeFile);
    Continua = false;
  }
}

// Step 4: NuovoNome from NomeFile as the system reads it (on Windows
// without the dots and spaces that end it, which Windows drops), the date
// part first, then the number; a name that would not change is refused.
void FaiNuovoNome(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                  TNumero* numero) {
  const TTesto letto = sistema->NomeLetto(NomeFile);
  NuovoNome = letto;
  FormatoData = TrovaOpzione(Opzioni, 'd');
  if (!FormatoData.empty()) {
    InserisciData(sistema, locale, &FormatoData, &NuovoNome);
  }
  FormatoData = TrovaOpzione(Opzioni, 'n');
  if (!FormatoData.empty()) NuovoNome = numero->Primo(sistema, NuovoNome);
  if (letto == NuovoNome) {
    ScriviMessaggio(console, TMessaggio::kStessoNome, NomeFile);
    Continua = false;
  }
}

// Step 5: an existing target is replaced only with -s, and then in one
// step, so that it is either replaced or left as it was (|*sostituisci|).
// A target that is the source itself under another name (a link, a hard
// link, another mount) is no other file: replacing it would lose the data.
// A numbered name is never replaced: the search was to find a free one,
// and one it finds taken again is another's. One that a probe of the
// search has just found free is not looked up again: one taken since is
// refused when the file is put in place.
void GuardaBersaglio(TSistema* sistema, TConsole* console, TNumero* numero,
                     bool* sostituisci) {
  bool esiste = !numero->sondato() && sistema->EsisteFile(NuovoNome);
  while (esiste && numero->Altro(sistema, &NuovoNome)) {
    esiste = sistema->EsisteFile(NuovoNome);
  }
  if (!esiste) return;
  if (numero->numerato() || TrovaOpzione(Opzioni, 's').empty()) {
    ScriviMessaggio(console, TMessaggio::kEsisteGia, NuovoNome);
    Continua = false;
  } else if (sistema->StessoFile(NomeFile, NuovoNome)) {
    ScriviMessaggio(console, TMessaggio::kStessoNome, NomeFile);
    Continua = false;
  } else {
    *sostituisci = true;
  }
}

// Step 6, the file operation: NomeFile copied (|copia|) or moved to
// NuovoNome, in place of the target when |sostituisci|. A copy is made
// once, whatever names it is then offered; a name taken meanwhile is
// searched for again, as in step 5. The operation's own result decides: a
// target that was there anyway (not replaced, or made by another process)
// is no proof of success, and a link that was moved is a success even
// where it now leads nowhere. What is left of a copy that found no place
// goes before it returns. Where an old target stayed, and why it failed,
// go to |*da_dire|.
bool CopiaOSposta(TSistema* sistema, bool copia, bool sostituisci,
                  TNumero* numero, TAvanzamento* avanzamento,
                  TDaDire* da_dire) {
  const std::unique_ptr<TFileDaCollocare> file =
      copia ? PreparaCopia(sistema, NomeFile, NuovoNome, avanzamento)
            : PreparaSpostamento(sistema, NomeFile, NuovoNome, avanzamento);
  bool riuscita = false;
  if (file != nullptr && sostituisci) {
    riuscita = file->Sostituisci(NuovoNome);
    da_dire->rimasto = file->Rimasto();
  } else if (file != nullptr) {
    TEsito esito = file->Colloca(NuovoNome);
    while (esito == TEsito::kOccupato && numero->Altro(sistema, &NuovoNome)) {
      esito = file->Colloca(NuovoNome);
    }
    riuscita = esito == TEsito::kFatto;
    if (esito == TEsito::kOccupato) {
      sistema->Causa()->Rifiuta(TFase::kNome, TRifiuto::kNomeOccupato);
    }
  }
  if (!riuscita) da_dire->causa = sistema->Causa()->Ultima();
  return riuscita;
}

// Step 6 with its message: a long copy shows its progress, cleared before
// the message.
void OperazioneEMessaggio(TSistema* sistema, TConsole* console, TNumero* numero,
                          bool sostituisci, TDaDire* da_dire) {
  const bool copia = !TrovaOpzione(Opzioni, 'c').empty();
  TAvanzamentoConsole avanzamento(console->terminale(), sistema);
  const bool riuscita =
      CopiaOSposta(sistema, copia, sostituisci, numero, &avanzamento, da_dire);
  avanzamento.Chiudi();
  TMessaggio messaggio =
      riuscita ? TMessaggio::kRinominato : TMessaggio::kErroreRinomina;
  if (copia) {
    messaggio = riuscita ? TMessaggio::kCopiato : TMessaggio::kErroreCopia;
  }
  ScriviMessaggio(console, messaggio, NuovoNome);
}

// After the outcome line, what it left unsaid, for a person at a terminal:
// where the data of an old target that could not be put back or removed
// are, why the run failed, and what of the command line it ignored. The
// terminal is asked for only when there is something to say.
void DiAlTerminale(TTerminale* terminale, const TDaDire& da_dire) {
  const bool niente =
      da_dire.rimasto.empty() && da_dire.causa.fase == TFase::kNessuna &&
      da_dire.nomi.empty() && da_dire.ignote.empty() && da_dire.unite.empty();
  if (niente || terminale->LarghezzaTerminale() <= 0) return;
  if (!da_dire.rimasto.empty()) ScriviRimasto(terminale, da_dire.rimasto);
  if (da_dire.causa.fase != TFase::kNessuna) {
    ScriviCausa(terminale, da_dire.causa);
  }
  if (!da_dire.nomi.empty()) ScriviNomiIgnorati(terminale, da_dire.nomi);
  if (!da_dire.ignote.empty()) ScriviOpzioniIgnote(terminale, da_dire.ignote);
  if (!da_dire.unite.empty()) ScriviOpzioniUnite(terminale, da_dire.unite);
}

}  // namespace

bool Continua = false;
TTesto NomeFile;
TTesto NuovoNome;
TTesto FormatoData;
TOpzioni Opzioni;

TDaDire EseguiFlusso(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                     const std::vector<TTesto>& argomenti) {
  Continua = true;
  Opzioni.clear();
  NomeFile.clear();
  NuovoNome.clear();
  FormatoData.clear();
  TDaDire da_dire;
  TNumero numero;
  bool sostituisci = false;
  if (argomenti.size() < 2) {
    ScriviUsage(console);
    Continua = false;
  }
  if (Continua) LeggiArgomenti(console, argomenti, &da_dire);
  if (Continua) CercaOrigine(sistema, console, &da_dire);
  if (Continua) FaiNuovoNome(sistema, locale, console, &numero);
  if (Continua) GuardaBersaglio(sistema, console, &numero, &sostituisci);
  if (Continua)
    OperazioneEMessaggio(sistema, console, &numero, sostituisci, &da_dire);
  console->ScriviRiga(TTesto());
  Opzioni.clear();
  return da_dire;
}

int EseguiProcesso(TSistema* sistema, TFonteLocale* locale, TConsole* console,
                   const std::vector<TTesto>& argomenti) {
  const std::uintptr_t qui = IndirizzoDi(&EseguiFlusso);
  TDaDire da_dire;
  try {
    da_dire = EseguiFlusso(sistema, locale, console, argomenti);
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
  DiAlTerminale(console->terminale(), da_dire);
  return 0;
}

}  // namespace tolbex
