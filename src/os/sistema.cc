// Copyright 2026 The tolbex developers.
//
// The order of a safe copy, move and replacement, written once over the
// calls each system gives (TSistema::Rinomina, NuovoFile,
// RimuoviSeIntatto, the steps, and TNuovoFile's). What each order keeps:
//
// - Nothing is destroyed (an old target, the source of a move) before what
//   stands in for it is on stable storage, data first, then the name.
// - A name that must not be replaced is never replaced.
// - The source of a move across file systems goes only while its name
//   still holds the file copied, unchanged since the copy began, and last:
//   should it stay, everything is put back as it was.
// - Those last steps are one step (TPasso), which an interruption waits
//   for; the progress line is drawn only outside steps.

#include "os/sistema.h"

#include <memory>
#include <utility>

#include "os/testo.h"

namespace tolbex {

namespace {

// Puts the data of |nuovo| on stable storage, telling |avanzamento| of the
// wait first.
bool DatiDurevoli(TNuovoFile* nuovo, TAvanzamento* avanzamento) {
  if (avanzamento != nullptr) avanzamento->AttesaDisco();
  return nuovo->Durevole();
}

// A copy, written complete when it is made.
class TCopia final : public TFileDaCollocare {
 public:
  TCopia(std::unique_ptr<TNuovoFile> nuovo, TAvanzamento* avanzamento)
      : nuovo_(std::move(nuovo)), avanzamento_(avanzamento) {}

  // A copy destroys nothing: it is not waited for.
  TEsito Colloca(const TTesto& nome) override {
    const TEsito esito = nuovo_->Nomina(nome, false);
    if (esito == TEsito::kFatto) nuovo_->Finisci();
    return esito;
  }

  bool Sostituisci(const TTesto& nome) override {
    if (!DatiDurevoli(nuovo_.get(), avanzamento_) ||
        nuovo_->Nomina(nome, true) != TEsito::kFatto) {
      return false;
    }
    nuovo_->Finisci();
    return true;
  }

 private:
  std::unique_ptr<TNuovoFile> nuovo_;
  TAvanzamento* avanzamento_;  // may be null
};

// A move: a rename; to another file system a new file put in place, then
// the source removed.
class TSpostamento final : public TFileDaCollocare {
 public:
  TSpostamento(TSistema* sistema, TTesto origine, TTesto destinazione,
               TAvanzamento* avanzamento)
      : sistema_(sistema),
        origine_(std::move(origine)),
        destinazione_(std::move(destinazione)),
        avanzamento_(avanzamento) {}

  TEsito Colloca(const TTesto& nome) override {
    if (nuovo_ == nullptr) {
      const TEsito esito = sistema_->Rinomina(origine_, nome, false);
      if (esito != TEsito::kAltroVolume) return esito;
      if (!PreparaAltrove()) return TEsito::kFallito;
    }
    {
      TPasso passo(sistema_);
      const TEsito esito = nuovo_->Nomina(nome, false);
      if (esito != TEsito::kFatto) return esito;
      if (!nuovo_->NomeDurevole() || !TogliOrigine()) {
        nuovo_->Togli();
        return TEsito::kFallito;
      }
    }
    nuovo_->Finisci();
    return TEsito::kFatto;
  }

  bool Sostituisci(const TTesto& nome) override {
    const TEsito esito = sistema_->Rinomina(origine_, nome, true);
    if (esito != TEsito::kAltroVolume) return esito == TEsito::kFatto;
    if (!PreparaAltrove()) return false;
    {
      TPasso passo(sistema_);
      // The old target stays aside until the source is gone.
      std::unique_ptr<TVecchioBersaglio> vecchio;
      if (!nuovo_->Scambia(nome, &vecchio)) return false;
      // Gone meanwhile: the free name is taken, never replacing.
      if (vecchio == nullptr && nuovo_->Nomina(nome, false) != TEsito::kFatto) {
        return false;
      }
      if (!nuovo_->NomeDurevole() || !TogliOrigine()) {
        if (vecchio != nullptr) {
          vecchio->Rimetti();
        } else {
          nuovo_->Togli();
        }
        return false;
      }
      if (vecchio != nullptr) vecchio->Elimina();
    }
    nuovo_->Finisci();
    return true;
  }

 private:
  // Writes the new file on the other file system, on stable storage.
  bool PreparaAltrove() {
    nuovo_ = sistema_->NuovoFile(origine_, destinazione_, TScopo::kSpostamento,
                                 avanzamento_);
    if (nuovo_ != nullptr && DatiDurevoli(nuovo_.get(), avanzamento_)) {
      return true;
    }
    nuovo_.reset();
    return false;
  }

  // Removes the source, if its name still holds the file copied, as it was
  // when the copy began: what another program wrote to it meanwhile would
  // be lost with it. A source seen through two paths (a network mount of
  // its own folder) can be the target itself, which the system did not
  // tell: then the new file has taken its name, and it must not be removed.
  bool TogliOrigine() {
    return sistema_->RimuoviSeIntatto(origine_, nuovo_->Origine());
  }

  TSistema* sistema_;
  TTesto origine_;
  TTesto destinazione_;                // the name the new file is made beside
  TAvanzamento* avanzamento_;          // may be null
  std::unique_ptr<TNuovoFile> nuovo_;  // across file systems
};

}  // namespace

std::unique_ptr<TFileDaCollocare> TSistema::PreparaCopia(
    const TTesto& origine, const TTesto& destinazione,
    TAvanzamento* avanzamento) {
  std::unique_ptr<TNuovoFile> nuovo =
      NuovoFile(origine, destinazione, TScopo::kCopia, avanzamento);
  if (nuovo == nullptr) return nullptr;
  return std::make_unique<TCopia>(std::move(nuovo), avanzamento);
}

std::unique_ptr<TFileDaCollocare> TSistema::PreparaSpostamento(
    const TTesto& origine, const TTesto& destinazione,
    TAvanzamento* avanzamento) {
  return std::make_unique<TSpostamento>(this, origine, destinazione,
                                        avanzamento);
}

}  // namespace tolbex
