// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The new file on Windows: made hidden and marked for deletion, written from
// its source, named through its handle, an old target set aside; who a file
// is.

#include "os/file_windows.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "os/copia_windows.h"
#include "os/nascosti.h"
#include "os/nomi_windows.h"
#include "os/regole_windows.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// Who the open |file| is: the 128-bit file identifier where the file
// system gives one (NTFS, ReFS), else the 64-bit one of the older call.
bool LeggiIdentita(HANDLE file, TImpronta* impronta) {
  *impronta = TImpronta();
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
    impronta->volume = id.VolumeSerialNumber;
    std::memcpy(impronta->file, id.FileId.Identifier,
                sizeof id.FileId.Identifier);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  impronta->volume = info.dwVolumeSerialNumber;
  impronta->file[0] = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 |
                      info.nFileIndexLow;
  return true;
}

// A source open for reading, with what a copy takes from it: its times,
// attributes and size (not its volume's serial number, which Wine asks a
// service of its own for: only a move needs it, for its print). Shared with
// writers, as the system's own copy shares it: a log being written can be
// copied.
class TOrigine {
 public:
  TOrigine(const TPosto& posto, TRegistroCausa* causa) {
    file_ = ApriEsistenteRitentando(
        posto, FILE_GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY);
    if (file_ == INVALID_HANDLE_VALUE ||
        !GetFileInformationByHandleEx(file_, FileBasicInfo, &info_,
                                      sizeof info_) ||
        !GetFileSizeEx(file_, &dimensione_)) {
      Annota(causa, TFase::kAperturaOrigine);
      Chiudi();
    }
  }
  ~TOrigine() { Chiudi(); }
  TOrigine(const TOrigine&) = delete;
  TOrigine& operator=(const TOrigine&) = delete;

  bool aperta() const { return file_ != INVALID_HANDLE_VALUE; }
  const FILE_BASIC_INFO& info() const { return info_; }
  bool Impronta(TImpronta* impronta) const {
    return LeggiImpronta(file_, impronta);
  }

  // Writes the data of the source, up to the size it had when opened, to
  // |file|, a sparse source's holes left holes, telling |avanzamento| (when
  // not null) how far it is.
  bool CopiaIn(HANDLE file, TAvanzamento* avanzamento) {
    const auto totale = static_cast<std::uint64_t>(dimensione_.QuadPart);
    if ((info_.FileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) != 0) {
      return CopiaRada(file_, file, totale, avanzamento);
    }
    return CopiaDati(file_, file, totale, avanzamento);
  }

  HANDLE handle() const { return file_; }

  void Chiudi() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  FILE_BASIC_INFO info_ = {};
  LARGE_INTEGER dimensione_ = {};
};

// The old target of a replacement, set aside, open.
class TVecchioWindows final : public TVecchioBersaglio {
 public:
  TVecchioWindows(HANDLE file, HANDLE cartella, TTesto nome, TNuovoFile* nuovo)
      : file_(file),
        cartella_(cartella),
        nome_(std::move(nome)),
        nuovo_(nuovo) {}

  // Once it has its hidden name.
  void Nascondi(TTesto nascosto) { nascosto_ = std::move(nascosto); }
  ~TVecchioWindows() override { CloseHandle(file_); }

  // The new file goes first: its name cannot be replaced while it is open.
  bool Rimetti() override {
    nuovo_->Togli();
    return RinominaFile(file_, TPosto{cartella_, nome_}, false);
  }

  // It goes as its handle closes. Its attributes are left as they are:
  // they are those of its other hard links too, and a read-only one, which
  // no replacement sets aside, has become so meanwhile: it stays aside.
  bool Elimina() override { return SegnaDaCancellare(file_, true); }

  TTesto Nascosto() const override { return nascosto_; }

 private:
  HANDLE file_;
  HANDLE cartella_;    // its folder, the run's
  TTesto nome_;        // its own name there
  TNuovoFile* nuovo_;  // the file that took its name
  TTesto nascosto_;    // its hidden name there
};

// A new file in the folder of a name, under a hidden name of the tool's,
// open for writing and marked for deletion: should the run end before it is
// named, by an error, a Ctrl+C or a kill, the system removes it. What it
// keeps of its source: a copy the data, attributes and modification time; a
// move its creation and access times too. The read-only attribute waits for
// Finisci, as a file that has it cannot be removed again.
class TNuovoFileWindows final : public TNuovoFile {
 public:
  // The new file is made in |cartella|, the run's, and the named streams
  // of |origine| on it before it is marked: a file marked for deletion
  // opens no more.
  TNuovoFileWindows(TCartelle* cartelle, TRegistroCausa* causa,
                    std::unique_ptr<TOrigine> origine, HANDLE cartella,
                    bool spostamento)
      : cartelle_(cartelle),
        causa_(causa),
        cartella_(cartella),
        origine_(std::move(origine)),
        spostamento_(spostamento) {
    // Encrypted as its source is (EFS), with the user's key.
    const DWORD cifrato =
        origine_->info().FileAttributes & FILE_ATTRIBUTE_ENCRYPTED;
    nascosto_ = tolbex::CreaNascosto(
        TTesto(), [this, cartella, cifrato](const TTesto& n) {
          file_ = ApriIn(TPosto{cartella, n},
                         FILE_GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0,
                         FILE_CREATE, FILE_NON_DIRECTORY_FILE,
                         FILE_ATTRIBUTE_HIDDEN | cifrato);
          if (file_ != INVALID_HANDLE_VALUE) return TEsito::kFatto;
          if (Occupato(GetLastError())) return TEsito::kOccupato;
          Annota(causa_, TFase::kCreazioneCopia);
          return TEsito::kFallito;
        });
    if (file_ == INVALID_HANDLE_VALUE) return;
    // Opened relative to the file's handle. Where the file system holds no
    // streams, they are left behind, as the system's own copy leaves them.
    for (TFlusso& flusso : FlussiNominati(origine_->handle())) {
      HANDLE aperto =
          ApriIn(TPosto{file_, flusso.nome}, FILE_GENERIC_WRITE,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 FILE_CREATE, FILE_NON_DIRECTORY_FILE);
      if (aperto != INVALID_HANDLE_VALUE) {
        flussi_.emplace_back(std::move(flusso), aperto);
      }
    }
    // Where the mark cannot be set, nothing could remove the file after a
    // kill: it is not written, and goes now, by the older way of deleting
    // on close, should the file system know only that.
    if (!SegnaDaCancellare(file_, true)) {
      Annota(causa_, TFase::kCreazioneCopia);
      Chiudi();
      HANDLE vuoto = ApriIn(TPosto{cartella, nascosto_}, DELETE, 0, FILE_OPEN,
                            FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE);
      if (vuoto != INVALID_HANDLE_VALUE) CloseHandle(vuoto);
    } else if (cifrato != 0 && !Cifrato()) {
      // Marked: it goes as it closes, empty.
      Annota(causa_, TFase::kCreazioneCopia, ERROR_ENCRYPTION_FAILED);
      Chiudi();
    }
  }
  ~TNuovoFileWindows() override { Chiudi(); }

  // Made when it is opened, marked for deletion.
  bool Creato() const override { return file_ != INVALID_HANDLE_VALUE; }
  bool CreaNascosto() override { return false; }

  // The data, the named streams, the extended attributes, the times and
  // attributes.
  bool Riempi(TAvanzamento* avanzamento) override {
    TOrigine& sorgente = *origine_;
    if (file_ == INVALID_HANDLE_VALUE) return false;
    const FILE_BASIC_INFO& info = sorgente.info();
    FILE_BASIC_INFO copia = {};
    if (spostamento_) {
      copia.CreationTime = info.CreationTime;
      copia.LastAccessTime = info.LastAccessTime;
    }
    copia.LastWriteTime = info.LastWriteTime;
    attributi_ = info.FileAttributes;
    copia.FileAttributes = AttributiNominato() | FILE_ATTRIBUTE_HIDDEN;
    if ((spostamento_ && !sorgente.Impronta(&impronta_)) ||
        !sorgente.CopiaIn(file_, avanzamento) || !ScriviFlussi()) {
      Annota(causa_, TFase::kCopiaDati);
      return false;
    }
    CopiaAttributiEstesi(sorgente.handle(), file_);
    if (ScriviAttributi(file_, copia)) return true;
    Annota(causa_, TFase::kCopiaDati);
    return false;
  }

  bool Durevole() override { return Salvato(); }

  // It has its hidden name, and keeps its handle, through which it is
  // renamed.
  bool Nascondi() override { return true; }

  // A name that replaces nothing is given while the file is still marked
  // for deletion, and the mark taken back after, where the system allows
  // it (Wine does): a kill in between takes the new file away, named, and
  // nothing is left under a hidden name. Where it does not (a file system
  // that refuses to rename a file marked for deletion), and for a name
  // that replaces a file, which a kill must not leave free, the mark goes
  // first, and a kill between these two calls leaves the whole file under
  // its hidden name. Either way the name is given in one call that refuses
  // a taken one: it is never reserved.
  TEsito Nomina(const TTesto& nome, bool sostituendo) override {
    // Shown once named: hidden while under its hidden name, which Windows,
    // unlike Wine, does not hide by its dot.
    if (!MostraNome()) {
      Annota(causa_, TFase::kNome);
      return TEsito::kFallito;
    }
    if (!sostituendo) {
      auto rinomina = [this, &nome] {
        return Ritentando([this, &nome] {
          return RinominaFile(file_, cartelle_->PostoNuovo(nome), false);
        });
      };
      if (rinomina()) {
        if (MarchioTolto(file_)) return TEsito::kFatto;
        // Still marked, it would go with its handle, named: it takes its
        // hidden name back, marked, and the run fails. Where it cannot, the
        // name is let go with it.
        Annota(causa_, TFase::kNome);
        if (!SegnaDaCancellare(file_, true) ||
            !RinominaFile(file_, TPosto{cartella_, nascosto_}, false)) {
          Chiudi();
        }
        return TEsito::kFallito;
      }
      DWORD errore = GetLastError();
      if (errore == ERROR_ACCESS_DENIED && MarchioTolto(file_)) {
        if (rinomina()) return TEsito::kFatto;
        errore = GetLastError();
        SegnaDaCancellare(file_, true);
      }
      if (Occupato(errore)) return TEsito::kOccupato;
      Annota(causa_, TFase::kNome, errore);
      return TEsito::kFallito;
    }
    if (!MarchioTolto(file_) ||
        !RinominaFile(file_, cartelle_->PostoNuovo(nome), true)) {
      Annota(causa_, TFase::kSostituzione);
      SegnaDaCancellare(file_, true);
      return TEsito::kFallito;
    }
    return TEsito::kFatto;
  }

  bool NomeDurevole() override { return Salvato(); }

  // Windows can neither swap two names nor rename over a file held open.
  TEsito Scambia(const TTesto& /*nome*/,
                 std::unique_ptr<TVecchioBersaglio>* /*vecchio*/) override {
    return TEsito::kInPiuPassi;
  }

  // Through the old target's handle (the link itself, if it is one): it
  // stays open, ready to be put back or removed.
  TEsito MettiDaParte(const TTesto& nome,
                      std::unique_ptr<TVecchioBersaglio>* vecchio) override {
    const TPosto posto = cartelle_->Posto(nome);
    HANDLE file = ApriEsistenteRitentando(
        posto, DELETE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) {
      // Gone: nothing to set aside.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return TEsito::kFatto;
      Annota(causa_, TFase::kSostituzione);
      return TEsito::kFallito;
    }
    auto da_parte = std::make_unique<TVecchioWindows>(file, posto.cartella,
                                                      TTesto(posto.nome), this);
    TTesto nascosto =
        tolbex::CreaNascosto(TTesto(), [this, file, &posto](const TTesto& n) {
          if (RinominaFile(file, TPosto{posto.cartella, n}, false)) {
            return TEsito::kFatto;
          }
          if (Occupato(GetLastError())) return TEsito::kOccupato;
          Annota(causa_, TFase::kSostituzione);
          return TEsito::kFallito;
        });
    if (nascosto.empty()) return TEsito::kFallito;
    da_parte->Nascondi(std::move(nascosto));
    *vecchio = std::move(da_parte);
    return TEsito::kFatto;
  }

  // Through its handle: no other file that took the name meanwhile can be
  // hit. It takes its hidden name back first: a file marked for deletion
  // keeps its name until the last handle on it closes, and another
  // program (an indexer, an antivirus) may hold one, while the old target
  // must have the name back at once.
  void Togli() override {
    RinominaFile(file_, TPosto{cartella_, nascosto_}, false);
    if (SegnaDaCancellare(file_, true)) Chiudi();
  }

  // Once named, a move's creation time is written again: NTFS and FAT give
  // a file named where another was a moment ago (the old target, just set
  // aside) that one's creation time. A copy keeps what they give, as the
  // system's own copy over a file does. Then the read-only attribute.
  void Finisci() override {
    const bool sola_lettura = (attributi_ & FILE_ATTRIBUTE_READONLY) != 0;
    if (!spostamento_ && !sola_lettura) return;
    FILE_BASIC_INFO copia = {};
    if (spostamento_) copia.CreationTime = origine_->info().CreationTime;
    copia.FileAttributes =
        sola_lettura ? attributi_ & kAttributiCopiati : AttributiNominato();
    ScriviAttributi(file_, copia);
  }

  const TImpronta& Origine() const override { return impronta_; }

 private:
  // Whether it was made as encrypted as its source: a volume without EFS
  // makes it plain.
  bool Cifrato() const {
    FILE_BASIC_INFO info;
    return GetFileInformationByHandleEx(file_, FileBasicInfo, &info,
                                        sizeof info) &&
           CifraturaMantenuta(origine_->info().FileAttributes,
                              info.FileAttributes);
  }

  // The attributes it keeps once named, but the read-only one (Finisci).
  DWORD AttributiNominato() const {
    return attributi_ & kAttributiCopiati &
           ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  }

  // Flushes it to stable storage; a failure is noted.
  bool Salvato() {
    if (FlushFileBuffers(file_)) return true;
    Annota(causa_, TFase::kSalvataggio);
    return false;
  }

  // Takes away the hidden attribute it was made with, unless its source
  // has it.
  bool MostraNome() {
    if (mostrato_) return true;
    FILE_BASIC_INFO copia = {};
    copia.FileAttributes = AttributiNominato();
    mostrato_ = ScriviAttributi(file_, copia);
    return mostrato_;
  }

  // Copies each named stream of the source made on the new file, and lets
  // it go.
  bool ScriviFlussi() {
    bool scritti = true;
    for (auto& [flusso, aperto] : flussi_) {
      HANDLE sorgente =
          ApriIn(TPosto{origine_->handle(), flusso.nome}, FILE_GENERIC_READ,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY);
      scritti = scritti && sorgente != INVALID_HANDLE_VALUE &&
                CopiaDati(sorgente, aperto, flusso.dimensione, nullptr);
      if (sorgente != INVALID_HANDLE_VALUE) CloseHandle(sorgente);
      CloseHandle(aperto);
    }
    flussi_.clear();
    return scritti;
  }

  void Chiudi() {
    for (auto& [flusso, aperto] : flussi_) CloseHandle(aperto);
    flussi_.clear();
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

  TCartelle* const cartelle_;                // the run's folders
  TRegistroCausa* const causa_;              // where a failure is noted
  HANDLE cartella_;                          // its own, the run's
  TTesto nascosto_;                          // its hidden name there
  const std::unique_ptr<TOrigine> origine_;  // open since the file was made
  const bool spostamento_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::vector<std::pair<TFlusso, HANDLE>> flussi_;  // made, not yet written
  DWORD attributi_ = 0;                             // the source's
  bool mostrato_ = false;  // its hidden attribute taken away
  TImpronta impronta_;
};

}  // namespace

bool LeggiImpronta(HANDLE file, TImpronta* impronta) {
  FILE_BASIC_INFO info;
  LARGE_INTEGER dimensione;
  if (!LeggiIdentita(file, impronta) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) ||
      !GetFileSizeEx(file, &dimensione)) {
    return false;
  }
  impronta->dimensione = static_cast<std::uint64_t>(dimensione.QuadPart);
  impronta->cambiamento = info.ChangeTime.QuadPart;
  impronta->scrittura = info.LastWriteTime.QuadPart;
  return true;
}

bool IdentitaDi(const TPosto& posto, TImpronta* impronta) {
  // Its attributes only, which take no part in sharing: any file can be
  // looked at, even one held open. Where the file system has no 128-bit
  // identifier (FAT, exFAT, older SMB servers), the older query that takes
  // its place reads the file's basic information, which needs them.
  HANDLE file = ApriIn(posto, FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool letta = LeggiIdentita(file, impronta);
  CloseHandle(file);
  return letta;
}

std::unique_ptr<TNuovoFile> NuovoFileWindows(TCartelle* cartelle,
                                             const TTesto& origine,
                                             const TTesto& destinazione,
                                             TScopo scopo,
                                             TRegistroCausa* causa) {
  auto sorgente = std::make_unique<TOrigine>(cartelle->Posto(origine), causa);
  HANDLE cartella = cartelle->Posto(destinazione).cartella;
  if (!sorgente->aperta()) return nullptr;  // noted
  if (cartella == nullptr) {
    Annota(causa, TFase::kCreazioneCopia);
    return nullptr;
  }
  auto nuovo = std::make_unique<TNuovoFileWindows>(
      cartelle, causa, std::move(sorgente), cartella,
      scopo == TScopo::kSpostamento);
  if (!nuovo->Creato()) return nullptr;
  return nuovo;
}

}  // namespace tolbex
