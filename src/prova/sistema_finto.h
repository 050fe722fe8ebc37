// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_PROVA_SISTEMA_FINTO_H_
#define TOLBEX_PROVA_SISTEMA_FINTO_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/locale.h"
#include "os/sistema.h"
#include "os/terminale.h"
#include "os/testo.h"

namespace tolbex {

// A system and its terminal for tests. Standard output is a list of the
// blocks written to it, with a switch that makes writes fail from a given
// one on; standard error, what was written there. The file system
// is a map of names to entries, with a count of the existence probes, a log
// of the operations, switches that make them fail, folders that stand for
// other file systems, and hooks that run just before each probe and each
// operation (another process at work). The copies, moves and replacements
// are the shared sequence of collocazione.h over this system's calls.
class TSistemaFinto final : public TSistema, public TTerminale {
 public:
  struct TVoce {
    bool cartella = false;
    std::string contenuto;
    bool collegamento = false;  // a listing cannot tell what it leads to
    int file = 0;  // names with the same number here are one file; 0: none
    // Found by a probe and missed by a listing, as a name in another Unicode
    // form is where lookups fold the forms and listings do not.
    bool fuori_elenco = false;
    // Who it is, for its print (TImpronta); 0 until it is first asked for.
    std::uint64_t numero = 0;
  };

  TTipoUscita ApriUscita() override;
  int ScriviUscita(std::string_view dati) override;
  void ScriviErrore(std::string_view dati) override { errore += dati; }
  bool EsisteFile(const TTesto& nome) override;
  // A missing name is told by ENOENT's number on Linux (2), a folder as no
  // regular file.
  void PercheManca(const TTesto& nome) override;
  TEsito Rinomina(const TTesto& origine, const TTesto& nome,
                  bool sostituendo) override;
  TEsito Riserva(const TTesto& nome) override;
  TEsito GuardaRiserva(const TTesto& nome) override;
  void LasciaRiserva(const TTesto& nome, bool togli) override;
  std::unique_ptr<TNuovoFile> NuovoFile(const TTesto& origine,
                                        const TTesto& destinazione,
                                        TScopo scopo) override;
  bool RimuoviSeIntatto(const TTesto& nome, const TImpronta& impronta) override;
  void IniziaPasso() override {
    if (passi++ == 0) passo = ++ultimo_passo;
  }
  void FinisciPasso() override {
    if (--passi == 0) passo = 0;
  }
  int LarghezzaTerminale() override;
  bool MostraRiga(std::string_view riga) override;
  bool StessoFile(const TTesto& a, const TTesto& b) override;
  bool ElencaCartella(const TTesto& cartella, const TPerVoce& per_voce,
                      const TDopoParte& dopo_parte,
                      TMaiuscole* maiuscole) override;
  std::uint64_t DimensioneCartella(const TTesto& /*cartella*/) override {
    return dimensione_cartella;
  }
  bool InterrogaVolume(const TTesto& cartella) override;
  bool LeggiMomentoLocale(TMomentoLocale* momento) override;
  std::uint64_t Nanosecondi() override { return nanosecondi; }

  // All that reached standard output.
  std::string Uscita() const;

  // Adds a file (or a folder) named |nome|, given in UTF-8.
  void AggiungiFile(std::string_view nome, std::string contenuto = "");
  void AggiungiCartella(std::string_view nome);

  // Standard output.
  TTipoUscita tipo_uscita = TTipoUscita::kAltro;
  int aperture = 0;                  // calls of ApriUscita
  std::vector<std::string> blocchi;  // each accepted ScriviUscita call
  int scritture_riuscite = -1;       // writes that succeed; -1: all of them
  int codice_errore = 28;            // the code of a write that fails

  // Standard error, and its line.
  std::string errore;              // all that was written there
  int larghezza_terminale = 0;     // 0: standard error is no terminal
  int domande_terminale = 0;       // calls of LarghezzaTerminale
  std::vector<std::string> righe;  // each line shown; "" for clearing
  bool righe_riescono = true;      // whether showing them succeeds

  // The file system.
  std::map<TTesto, TVoce> voci;
  int sonde = 0;                      // calls of EsisteFile
  std::uint64_t nanosecondi = 0;      // the steady clock
  std::uint64_t costo_sonda = 1'000;  // how far each probe moves it
  // How far a copy moves it: half before its middle, half after.
  std::uint64_t durata_copia = 0;
  // Runs before each probe, with the name probed.
  std::function<void(const TTesto& nome)> alla_sonda;
  // Each try to put a file in place under a name, those that found it
  // taken or failed among them: "sposta" and "sostituisci" (a rename),
  // "copia" and "sostituisci copia" (a new file named), "riserva" (a name
  // reserved), "scambia" (a new file in the place of an old target, set
  // aside), "da parte" (an old target set aside, its name left free).
  std::vector<std::string> operazioni;
  bool operazioni_falliscono = false;  // no file is put in place
  // The other calls that fail: "durevole" (a new file's data), "nome
  // durevole", "scambia", "da parte", "rimuovi".
  std::set<std::string> guasti;
  // What the file system cannot do in one call, which it answers with
  // kInPiuPassi: give a name without replacing (Rinomina, Nomina), swap
  // two names (Scambia). And whether it has unnamed files.
  bool senza_esclusiva = false;
  bool senza_scambio = false;
  bool senza_anonimi = false;
  // The calls that must be made within a step and were not: "nome
  // nascosto" (CreaNascosto), "nascondi", "sostituisci copia", "scambia",
  // "da parte", "riserva".
  std::vector<std::string> fuori_dai_passi;
  // Folders on a file system of their own: a rename to or from one fails
  // with kAltroVolume.
  std::set<TTesto> altri_volumi;
  int nuovi_file = 0;    // new files written (Riempi)
  int passi = 0;         // steps under way (IniziaPasso)
  int passo = 0;         // the outermost step under way, by number, or 0
  int ultimo_passo = 0;  // the number of the last step begun
  // The step (its number, 0 for none) of the last new file named ("copia",
  // "sostituisci copia") and of the last source removed ("rimuovi").
  std::map<std::string, int> passo_di;
  int righe_nei_passi = 0;        // calls of MostraRiga with a step under way
  bool elenca = false;            // whether folders can be listed
  bool elenco_inverso = false;    // listed last name first, as tmpfs lists
  bool ignora_maiuscole = false;  // names are found whatever their case
  int elenchi = 0;                // calls of ElencaCartella
  // A listing's parts: how many entries each holds, how far each entry
  // moves the clock, and how far each part besides, by its place (none past
  // the end).
  int voci_per_parte = 4;
  std::uint64_t costo_voce = 0;
  std::vector<std::uint64_t> costo_parti;
  int parti = 0;                          // parts listed
  std::uint64_t dimensione_cartella = 0;  // DimensioneCartella's answer
  // How far a question to the file system (InterrogaVolume) moves the
  // clock; it is not answered when 0.
  std::uint64_t costo_volume = 0;
  int domande_volume = 0;                  // calls of InterrogaVolume
  std::function<void()> prima_di_operare;  // before each name is tried
  // Runs once a name is reserved, with that name.
  std::function<void(const TTesto& nome)> dopo_la_riserva;

  // The clock: this moment, or none when |momento_valido| is false.
  TMomentoLocale momento_locale{2007, 8, 31, 16, 55, 7, 45};
  bool momento_valido = true;

 private:
  class TNuovoFileFinto;
  class TVecchioFinto;

  std::map<TTesto, TVoce>::iterator Trova(const TTesto& nome);
  // Logs a try of |operazione| to give |nome|, runs the hook, and tells
  // whether the name can be given.
  TEsito Prova(const char* operazione, const TTesto& nome, bool sostituendo);
  // Notes |chiamata| in fuori_dai_passi when no step is under way.
  void NelPasso(const char* chiamata);
  // The folder of |nome| where it is one of |altri_volumi|, else empty.
  TTesto Volume(const TTesto& nome) const;
  // The print of the entry |voce|: its number, given now if it has none,
  // and its size.
  TImpronta Impronta(TVoce* voce);
  bool Guasto(const char* chiamata) const { return guasti.contains(chiamata); }

  std::uint64_t ultimo_numero_ = 0;
  TImpronta riserva_;  // the name reserved, held
};

// Passes every call on to another system. A test derives from it and
// overrides the calls it watches or changes, the rest going to |reale|.
class TSistemaInoltro : public TSistema {
 public:
  explicit TSistemaInoltro(TSistema* reale) : reale_(reale) {}

  TTesto NomeLetto(const TTesto& nome) override {
    return reale_->NomeLetto(nome);
  }
  bool EsisteFile(const TTesto& nome) override {
    return reale_->EsisteFile(nome);
  }
  void PercheManca(const TTesto& nome) override { reale_->PercheManca(nome); }
  TEsito Rinomina(const TTesto& origine, const TTesto& nome,
                  bool sostituendo) override {
    return reale_->Rinomina(origine, nome, sostituendo);
  }
  TEsito Riserva(const TTesto& nome) override { return reale_->Riserva(nome); }
  TEsito GuardaRiserva(const TTesto& nome) override {
    return reale_->GuardaRiserva(nome);
  }
  void LasciaRiserva(const TTesto& nome, bool togli) override {
    reale_->LasciaRiserva(nome, togli);
  }
  std::unique_ptr<TNuovoFile> NuovoFile(const TTesto& origine,
                                        const TTesto& destinazione,
                                        TScopo scopo) override {
    return reale_->NuovoFile(origine, destinazione, scopo);
  }
  bool RimuoviSeIntatto(const TTesto& nome,
                        const TImpronta& impronta) override {
    return reale_->RimuoviSeIntatto(nome, impronta);
  }
  void IniziaPasso() override { reale_->IniziaPasso(); }
  void FinisciPasso() override { reale_->FinisciPasso(); }
  bool StessoFile(const TTesto& a, const TTesto& b) override {
    return reale_->StessoFile(a, b);
  }
  bool ElencaCartella(const TTesto& cartella, const TPerVoce& per_voce,
                      const TDopoParte& dopo_parte,
                      TMaiuscole* maiuscole) override {
    return reale_->ElencaCartella(cartella, per_voce, dopo_parte, maiuscole);
  }
  std::uint64_t DimensioneCartella(const TTesto& cartella) override {
    return reale_->DimensioneCartella(cartella);
  }
  bool InterrogaVolume(const TTesto& cartella) override {
    return reale_->InterrogaVolume(cartella);
  }
  bool LeggiMomentoLocale(TMomentoLocale* momento) override {
    return reale_->LeggiMomentoLocale(momento);
  }
  std::uint64_t Nanosecondi() override { return reale_->Nanosecondi(); }

 private:
  TSistema* reale_;
};

// A locale for tests: the items it holds can be read, the others cannot.
class TFonteLocaleFinta final : public TFonteLocale {
 public:
  std::uint32_t Identificatore() override { return identificatore; }
  bool LeggiDato(std::uint32_t dato, std::u16string* testo) override;
  bool DataEra(int anno, int mese, int giorno, std::u16string_view immagine,
               std::u16string* testo) override;

  std::uint32_t identificatore = 0;
  std::map<std::uint32_t, std::u16string> dati;
  // The era texts by picture ("gg", "yy", "yyyy"), whatever the date; the
  // date of the last request.
  std::map<std::u16string, std::u16string, std::less<>> ere;
  int anno_era = 0, mese_era = 0, giorno_era = 0;
};

}  // namespace tolbex

#endif  // TOLBEX_PROVA_SISTEMA_FINTO_H_
