// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_SISTEMA_FINTO_H_
#define TOLBEX_OS_SISTEMA_FINTO_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/locale.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// A system for tests. Standard output is a list of the blocks written to it,
// with a switch that makes writes fail from a given one on. The file system
// is a map of names to entries, with a count of the existence probes, a log
// of the operations, a switch that makes them fail and hooks that run just
// before each probe and each operation (another process at work).
class TSistemaFinto final : public TSistema {
 public:
  struct TVoce {
    bool cartella = false;
    std::string contenuto;
    bool collegamento = false;  // a listing cannot tell what it leads to
    int file = 0;  // names with the same number here are one file; 0: none
    // Found by a probe and missed by a listing, as a name in another Unicode
    // form is where lookups fold the forms and listings do not.
    bool fuori_elenco = false;
  };

  TTipoUscita ApriUscita() override;
  int ScriviUscita(std::string_view dati) override;
  bool EsisteFile(const TTesto& nome) override;
  std::unique_ptr<TFileDaCollocare> PreparaCopia(
      const TTesto& origine, const TTesto& destinazione,
      TAvanzamento* avanzamento) override;
  std::unique_ptr<TFileDaCollocare> PreparaSpostamento(
      const TTesto& origine, const TTesto& destinazione,
      TAvanzamento* avanzamento) override;
  int LarghezzaTerminale() override;
  bool MostraRiga(std::string_view riga) override;
  bool StessoFile(const TTesto& a, const TTesto& b) override;
  bool ElencaCartella(const TTesto& cartella,
                      const TPerVoce& per_voce) override;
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

  // Standard error's line.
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
  // taken or failed among them: "sposta", "copia", "sostituisci",
  // "sostituisci copia".
  std::vector<std::string> operazioni;
  bool operazioni_falliscono = false;  // no file is put in place
  bool elenca = false;                 // whether folders can be listed
  bool ignora_maiuscole = false;       // names are found whatever their case
  int elenchi = 0;                     // calls of ElencaCartella
  std::function<void()> prima_di_operare;  // before each name is tried

  // The clock: this moment, or none when |momento_valido| is false.
  TMomentoLocale momento_locale{2007, 8, 31, 16, 55, 7, 45};
  bool momento_valido = true;

 private:
  class TFileFinto;

  std::map<TTesto, TVoce>::iterator Trova(const TTesto& nome);
};

// Passes every call on to another system. A test derives from it and
// overrides the calls it watches or changes, the rest going to |reale|.
class TSistemaInoltro : public TSistema {
 public:
  explicit TSistemaInoltro(TSistema* reale) : reale_(reale) {}

  TTipoUscita ApriUscita() override { return reale_->ApriUscita(); }
  int ScriviUscita(std::string_view dati) override {
    return reale_->ScriviUscita(dati);
  }
  bool EsisteFile(const TTesto& nome) override {
    return reale_->EsisteFile(nome);
  }
  std::unique_ptr<TFileDaCollocare> PreparaCopia(
      const TTesto& origine, const TTesto& destinazione,
      TAvanzamento* avanzamento) override {
    return reale_->PreparaCopia(origine, destinazione, avanzamento);
  }
  std::unique_ptr<TFileDaCollocare> PreparaSpostamento(
      const TTesto& origine, const TTesto& destinazione,
      TAvanzamento* avanzamento) override {
    return reale_->PreparaSpostamento(origine, destinazione, avanzamento);
  }
  int LarghezzaTerminale() override { return reale_->LarghezzaTerminale(); }
  bool MostraRiga(std::string_view riga) override {
    return reale_->MostraRiga(riga);
  }
  bool StessoFile(const TTesto& a, const TTesto& b) override {
    return reale_->StessoFile(a, b);
  }
  bool ElencaCartella(const TTesto& cartella,
                      const TPerVoce& per_voce) override {
    return reale_->ElencaCartella(cartella, per_voce);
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

#endif  // TOLBEX_OS_SISTEMA_FINTO_H_
