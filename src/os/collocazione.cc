// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The order of a safe copy, move and replacement, written once over the
// calls each system gives (TSistema::Rinomina, Riserva, GuardaRiserva,
// NuovoFile, RimuoviSeIntatto, the steps, and TNuovoFile's). What each
// order keeps:
//
// - Nothing is destroyed (an old target, the source of a move) before what
//   stands in for it is on stable storage, data first, then the name.
// - A name that must not be replaced is never replaced.
// - The source of a move across file systems goes only while its name
//   still holds the file copied, unchanged since the copy began, and last:
//   should it stay, everything is put back as it was.
// - The calls that must not be cut in half are one step (TPasso), which an
//   interruption waits for: a hidden name taken and noted, a name reserved
//   and renamed over, the old target set aside and the new file named, the
//   last calls of a move across file systems. The systems' calls take no
//   step of their own, and the progress line is drawn only outside steps.

#include "os/collocazione.h"

#include <memory>
#include <utility>

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// Puts the data of |nuovo| on stable storage, telling |avanzamento| of the
// wait first.
bool DatiDurevoli(TNuovoFile* nuovo, TAvanzamento* avanzamento) {
  if (avanzamento != nullptr) avanzamento->AttesaDisco();
  return nuovo->Durevole();
}

// The new file for |scopo|, written complete: made (where it cannot be
// unnamed, under a hidden name, in one step), then filled outside any
// step, telling |avanzamento| how far it is. Null, nothing left, on
// failure.
std::unique_ptr<TNuovoFile> NuovoFileScritto(TSistema* sistema,
                                             const TTesto& origine,
                                             const TTesto& destinazione,
                                             TScopo scopo,
                                             TAvanzamento* avanzamento) {
  std::unique_ptr<TNuovoFile> nuovo =
      sistema->NuovoFile(origine, destinazione, scopo);
  if (nuovo == nullptr) return nullptr;
  if (!nuovo->Creato()) {
    TPasso passo(sistema);
    if (!nuovo->CreaNascosto()) return nullptr;
  }
  if (!nuovo->Riempi(avanzamento)) return nullptr;
  return nuovo;
}

// Gives |nome| by |nomina| (false: never replacing; true: in the place of
// what has the name), never replacing. Where the file system cannot refuse
// a taken name in one call, the name is reserved by an exclusive create,
// which those file systems honour, and renamed over, in one step: no
// signal leaves the reservation behind, but a kill or a power cut between
// the two calls leaves it, an empty file, under the name. Another program
// may rename a file onto the reservation meanwhile, or write to it: the
// reservation is looked at just before it is renamed over, and found
// changed, the name counts as taken; should the rename fail, it is removed
// only if it still is the reservation. Between the look and the call that
// follows it, no file system without an exclusive rename gives a way to
// close the gap.
template <typename TNomina>
TEsito SenzaSostituire(TSistema* sistema, const TTesto& nome,
                       const TNomina& nomina) {
  TEsito esito = nomina(false);
  if (esito != TEsito::kInPiuPassi) return esito;
  TPasso passo(sistema);
  esito = sistema->Riserva(nome);
  if (esito != TEsito::kFatto) return esito;
  esito = sistema->GuardaRiserva(nome);
  if (esito == TEsito::kFatto && nomina(true) == TEsito::kFatto) {
    sistema->LasciaRiserva(nome, false);
    return TEsito::kFatto;
  }
  // Another's now, or the rename failed: only the reservation goes.
  sistema->LasciaRiserva(nome, esito != TEsito::kOccupato);
  return esito == TEsito::kOccupato ? esito : TEsito::kFallito;
}

// Gives |nuovo| the name |nome|, never replacing.
TEsito NominaSenzaSostituire(TSistema* sistema, TNuovoFile* nuovo,
                             const TTesto& nome) {
  return SenzaSostituire(sistema, nome, [nuovo, &nome](bool sostituendo) {
    return nuovo->Nomina(nome, sostituendo);
  });
}

// The name, beside |nome|, of the old target |vecchio| that stayed aside.
TTesto NomeRimasto(const TTesto& nome, const TVecchioBersaglio& vecchio) {
  return nome.substr(0, InizioNome(nome)) + vecchio.Nascosto();
}

// Puts the old target |vecchio| back under |nome|, trying twice; where it
// stays aside, says so in |*rimasto|.
void RimettiVecchio(const TTesto& nome, TVecchioBersaglio* vecchio,
                    TTesto* rimasto) {
  if (!vecchio->Rimetti() && !vecchio->Rimetti()) {
    *rimasto = NomeRimasto(nome, *vecchio);
  }
}

// Puts |nuovo| in the place of the existing |nome|, the old target set
// aside in |*vecchio|: swapped in where the file system can, the name never
// free; else the old target set aside and the new file named, the name
// free for that moment, and the old target put back should the naming
// fail (where it cannot be, |*rimasto| names it). A target gone meanwhile
// leaves |*vecchio| null and the name free, which the new file takes, never
// replacing. False, nothing changed, when it could not be done.
// REQUIRES: within a step, after TNuovoFile::Nascondi.
bool Scambia(TSistema* sistema, TNuovoFile* nuovo, const TTesto& nome,
             std::unique_ptr<TVecchioBersaglio>* vecchio, TTesto* rimasto) {
  TEsito esito = nuovo->Scambia(nome, vecchio);
  if (esito == TEsito::kInPiuPassi) {
    esito = nuovo->MettiDaParte(nome, vecchio);
    if (esito == TEsito::kFatto && *vecchio != nullptr) {
      TEsito nominato = nuovo->Nomina(nome, false);
      // Where the file system cannot refuse a taken name, the new file
      // takes the name as it stands: it was freed an instant ago.
      if (nominato == TEsito::kInPiuPassi) nominato = nuovo->Nomina(nome, true);
      if (nominato != TEsito::kFatto) {
        RimettiVecchio(nome, vecchio->get(), rimasto);
        vecchio->reset();
        return false;
      }
    }
  }
  if (esito != TEsito::kFatto) return false;
  return *vecchio != nullptr ||
         NominaSenzaSostituire(sistema, nuovo, nome) == TEsito::kFatto;
}

// A copy, written complete when it is made.
class TCopia final : public TFileDaCollocare {
 public:
  TCopia(TSistema* sistema, std::unique_ptr<TNuovoFile> nuovo,
         TAvanzamento* avanzamento)
      : sistema_(sistema),
        nuovo_(std::move(nuovo)),
        avanzamento_(avanzamento) {}

  // A copy destroys nothing: it is not waited for.
  TEsito Colloca(const TTesto& nome) override {
    const TEsito esito = NominaSenzaSostituire(sistema_, nuovo_.get(), nome);
    if (esito == TEsito::kFatto) nuovo_->Finisci();
    return esito;
  }

  // A rename, which needs a name of the file's own, made durable before
  // the rename destroys the old target: a power cut leaves the new file
  // under one name or the other. A kill within the step leaves it, whole,
  // under its hidden name.
  bool Sostituisci(const TTesto& nome) override {
    if (!DatiDurevoli(nuovo_.get(), avanzamento_)) return false;
    {
      TPasso passo(sistema_);
      if (!nuovo_->Nascondi() || !nuovo_->NomeDurevole() ||
          nuovo_->Nomina(nome, true) != TEsito::kFatto) {
        return false;
      }
    }
    nuovo_->Finisci();
    return true;
  }

 private:
  TSistema* sistema_;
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
      const TEsito esito =
          SenzaSostituire(sistema_, nome, [this, &nome](bool sostituendo) {
            return sistema_->Rinomina(origine_, nome, sostituendo);
          });
      if (esito != TEsito::kAltroVolume) return esito;
      if (!PreparaAltrove()) return TEsito::kFallito;
    }
    {
      TPasso passo(sistema_);
      const TEsito esito = NominaSenzaSostituire(sistema_, nuovo_.get(), nome);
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
      if (!nuovo_->Nascondi() ||
          !Scambia(sistema_, nuovo_.get(), nome, &vecchio, &rimasto_)) {
        return false;
      }
      if (!nuovo_->NomeDurevole() || !TogliOrigine()) {
        if (vecchio != nullptr) {
          RimettiVecchio(nome, vecchio.get(), &rimasto_);
        } else {
          nuovo_->Togli();
        }
        return false;
      }
      // Replaced: an old target that will not go is told of, not undone.
      if (vecchio != nullptr && !vecchio->Elimina() && !vecchio->Elimina()) {
        rimasto_ = NomeRimasto(nome, *vecchio);
      }
    }
    nuovo_->Finisci();
    return true;
  }

 private:
  // Writes the new file on the other file system, on stable storage.
  bool PreparaAltrove() {
    nuovo_ = NuovoFileScritto(sistema_, origine_, destinazione_,
                              TScopo::kSpostamento, avanzamento_);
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

std::unique_ptr<TFileDaCollocare> PreparaCopia(TSistema* sistema,
                                               const TTesto& origine,
                                               const TTesto& destinazione,
                                               TAvanzamento* avanzamento) {
  std::unique_ptr<TNuovoFile> nuovo = NuovoFileScritto(
      sistema, origine, destinazione, TScopo::kCopia, avanzamento);
  if (nuovo == nullptr) return nullptr;
  return std::make_unique<TCopia>(sistema, std::move(nuovo), avanzamento);
}

std::unique_ptr<TFileDaCollocare> PreparaSpostamento(
    TSistema* sistema, const TTesto& origine, const TTesto& destinazione,
    TAvanzamento* avanzamento) {
  return std::make_unique<TSpostamento>(sistema, origine, destinazione,
                                        avanzamento);
}

}  // namespace tolbex
