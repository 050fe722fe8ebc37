// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_SISTEMA_H_
#define TOLBEX_OS_SISTEMA_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "os/testo.h"

namespace tolbex {

// A local date and time as the clock gives it.
struct TMomentoLocale {
  int anno = 0, mese = 0, giorno = 0;
  int ora = 0, minuto = 0, secondo = 0, millisecondo = 0;
};

// What a folder listing says of one entry, for the existence rule of
// EsisteFile: a folder is not a file; a link (or an entry of unknown kind)
// can only be told by following it.
enum class TTipoVoce { kFile, kCartella, kDaSondare };

// How the names of a folder's listing compare with the names a probe finds
// in it.
enum class TMaiuscole {
  kDistinte,  // exactly: the folder is shown to tell upper from lower case
  kIgnorate,  // whatever the case of their ASCII letters: the folder finds
              // names so (exFAT, FAT, SMB, casefold), or its entries cannot
              // show whether it does; beyond ASCII its own rules, which
              // differ from one file system to another, compare them
};

// Receives each entry of a listing: its name, without folders, and kind.
using TPerVoce = std::function<void(TVistaTesto nome, TTipoVoce tipo)>;

// Called after each part of a listing that the system reads in one request
// to the file system; false stops the listing there.
using TDopoParte = std::function<bool()>;

// What became of a file put in place under a name.
enum class TEsito {
  kFatto,        // it has the name
  kOccupato,     // the name is taken: nothing changed, another may be tried
  kFallito,      // it could not be done: nothing changed, and the file to be
                 // placed is gone (a copy) or where it was (a move)
  kAltroVolume,  // TSistema::Rinomina only: the two names are on two file
                 // systems, which a rename cannot join; nothing changed
  kInPiuPassi,   // a name given without replacing, or a swap, that the file
                 // system cannot make in one call: nothing changed; the
                 // sequence of collocazione.cc makes it in several, one step
};

// What the run was doing when a call of the system failed: the first half
// of what a person at a terminal is told of a failure.
enum class TFase {
  kNessuna,           // nothing failed, or nothing was noted
  kAperturaOrigine,   // opening the source
  kCreazioneCopia,    // making the new file in the target's folder
  kCopiaDati,         // reading the source and writing the new file
  kSalvataggio,       // putting data or names on stable storage
  kRinomina,          // renaming the source
  kNome,              // giving the new file its name
  kSostituzione,      // putting a file in the place of the existing target
  kRimozioneOrigine,  // removing the source of a move
};

// The tool's own refusals, which no code of the system tells.
enum class TRifiuto {
  kNessuno,           // the system's code says why
  kNonRegolare,       // the source is no regular file
  kCartellaBloccata,  // the folder keeps its entries: a name made there
                      // could never be taken away again
  kOrigineCambiata,   // the source changed or went while it was copied
  kNomeOccupato,      // another file took the name meanwhile
};

// Why the last noted failure happened: its step, and the system's error
// code (errno; Windows: GetLastError) or the tool's own refusal.
struct TCausa {
  TFase fase = TFase::kNessuna;
  int codice = 0;
  TRifiuto rifiuto = TRifiuto::kNessuno;
};

// Where one run notes why a call failed: the run's system object holds it
// (TSistema::Causa) and hands it to what it makes. The call whose failure
// ends what the run was doing takes a note, not the steps that undo it; the
// last note counts.
class TRegistroCausa {
 public:
  // The call failed in |fase| with the system's |codice|.
  void Annota(TFase fase, int codice) { ultima_ = TCausa{fase, codice}; }
  // The tool refused, in |fase|, for |rifiuto|.
  void Rifiuta(TFase fase, TRifiuto rifiuto) {
    ultima_ = TCausa{fase, 0, rifiuto};
  }
  // The last note; kNessuna while there is none.
  const TCausa& Ultima() const { return ultima_; }

 private:
  TCausa ultima_;
};

// Told how far a copy is while it runs. Whatever it does, the copy goes on.
// It is never called within a step (TSistema::IniziaPasso), where drawing a
// line could wait for the step itself.
class TAvanzamento {
 public:
  virtual ~TAvanzamento() = default;

  // |fatti| of the |totale| bytes of the copy are there: called at its
  // start, with 0, and then as it goes, a few times a second at least where
  // the file system lets the copy come back that often.
  virtual void Avanza(std::uint64_t fatti, std::uint64_t totale) = 0;

  // The data are written; the wait for them to reach stable storage begins.
  virtual void AttesaDisco() = 0;

  // Whether it still wants to be told: false once it knows that nothing
  // will be shown (standard error is no terminal), so that the copy need
  // not come back to tell it.
  virtual bool Ascolta() const { return true; }
};

// How a file stood when it was seen: who it is, whatever its name (the
// file system and the file's number there: Linux device and inode; Windows
// the volume's serial number and the file identifier), its size, when it
// last changed (Linux: the inode's change time; Windows: ChangeTime, which
// FAT never sets) and when it was last written (the modification time,
// which every file system keeps, if only to two seconds). Two prints of one
// file that nobody wrote to meanwhile are equal.
struct TImpronta {
  std::uint64_t volume = 0;
  std::uint64_t file[2] = {0, 0};
  std::uint64_t dimensione = 0;
  std::int64_t cambiamento = 0;  // in the system's own units
  std::int64_t scrittura = 0;    // in the system's own units

  friend bool operator==(const TImpronta&, const TImpronta&) = default;
};

// The old target of a replacement across file systems, set aside under a
// hidden name of the tool's by TNuovoFile::Scambia while the new file has
// its name. Destroyed untouched, it stays aside.
class TVecchioBersaglio {
 public:
  TVecchioBersaglio() = default;
  TVecchioBersaglio(const TVecchioBersaglio&) = delete;
  TVecchioBersaglio& operator=(const TVecchioBersaglio&) = delete;
  virtual ~TVecchioBersaglio() = default;

  // Puts it back under its name, in place of the new file, which goes.
  // False when it stays, whole, under its hidden name.
  virtual bool Rimetti() = 0;

  // Removes it, read-only or not. False when it stays under its hidden
  // name.
  virtual bool Elimina() = 0;

  // Its hidden name: the last part only, in the folder of its own name.
  virtual TTesto Nascosto() const = 0;
};

// What one system gives for a copy: the new file, written complete in the
// target's folder under no name (Linux, where the file system has unnamed
// files) or under a hidden name of the tool's that goes however the run
// ends (a signal's handler; Windows: the system, the file being marked for
// deletion). Destroyed before it is named, it goes. Each call does one
// thing the system gives; where that takes more than one system call, it
// says so. Which of them form one step, and in which order they come, is
// the sequence's of collocazione.cc, the same for both systems: a call that
// says "within a step" is made only there.
class TNuovoFile {
 public:
  TNuovoFile() = default;
  TNuovoFile(const TNuovoFile&) = delete;
  TNuovoFile& operator=(const TNuovoFile&) = delete;
  virtual ~TNuovoFile() = default;

  // Whether it is made already: false where the file system has no unnamed
  // files, and for a link, until CreaNascosto.
  virtual bool Creato() const = 0;

  // Makes it under a hidden name of the tool's, which the run takes away
  // should it end before the file is named: the name taken and the run
  // told of it in one step (Linux: the name, then the note to the signals'
  // handler). REQUIRES: within a step; not Creato().
  virtual bool CreaNascosto() = 0;

  // Writes it complete from its source, telling |avanzamento| (when not
  // null) how far it is: the data and what it keeps (see TScopo); a link,
  // the link's owner, attributes and times. REQUIRES: Creato().
  virtual bool Riempi(TAvanzamento* avanzamento) = 0;

  // Puts its data on stable storage; true at once when they are there.
  // REQUIRES: it has no name yet.
  virtual bool Durevole() = 0;

  // Gives it a name of its own where the system needs one to put it in the
  // place of another by a rename (Linux: a hidden name, for an unnamed
  // file), and ends the writing. Nothing where it has one (Windows).
  // REQUIRES: within a step.
  virtual bool Nascondi() = 0;

  // Gives it |nome|: never replacing, so that a taken name (kOccupato)
  // leaves it as it was, ready for another, in one call where the file
  // system can (Linux: RENAME_NOREPLACE, a link of an unnamed file, else a
  // hard link and its own name removed; Windows: a rename through its
  // handle, its mark for deletion taken back after or, where the file
  // system refuses to rename a marked file, before), else kInPiuPassi; or,
  // |sostituendo|, in the place of the file that has the name, in one
  // rename (Windows: its mark taken back, then the rename, the mark put
  // back should that fail).
  // REQUIRES, |sostituendo|: within a step, after Nascondi.
  virtual TEsito Nomina(const TTesto& nome, bool sostituendo) = 0;

  // Makes the name it has durable: its folder's entries on stable storage
  // (Windows: the file flushed again, its rename written through).
  virtual bool NomeDurevole() = 0;

  // Takes the place of the existing |nome| and sets the old target aside
  // in |*vecchio|, the name never free: an exchange of the two names, else
  // (two calls) a hard link that keeps the old target and a rename over
  // it. kFatto, with |*vecchio| null and nothing changed, when |nome| is
  // gone; kInPiuPassi where the file system has neither (exFAT through
  // FUSE, SMB; Windows always); kFallito, nothing changed.
  // REQUIRES: within a step, after Nascondi.
  virtual TEsito Scambia(const TTesto& nome,
                         std::unique_ptr<TVecchioBersaglio>* vecchio) = 0;

  // Sets the existing |nome| aside in |*vecchio|, under a hidden name of
  // the tool's, leaving the name free for this file (Linux: two calls, the
  // hidden name reserved, then the old target renamed over it). kFatto,
  // with |*vecchio| null, when |nome| is gone; kFallito, nothing changed.
  // REQUIRES: within a step.
  virtual TEsito MettiDaParte(const TTesto& nome,
                              std::unique_ptr<TVecchioBersaglio>* vecchio) = 0;

  // Takes the name it was given away again, and the file goes.
  virtual void Togli() = 0;

  // Last touches once it is in place for good: Windows gives it the
  // read-only attribute of its source here, as a read-only file cannot be
  // removed again, and a move its source's creation time again, which a
  // file system that tunnels names may have changed at the naming. Nothing
  // on Linux.
  virtual void Finisci() = 0;

  // The source as it was when its copy began.
  virtual const TImpronta& Origine() const = 0;
};

// What a new file is made for: a copy carries the data, the permission bits
// (Windows: the attributes) and the modification time; a move keeps what a
// move keeps (owner, the whole mode, extended attributes, both times; a
// link stays a link).
enum class TScopo { kCopia, kSpostamento };

// The operating-system services the tool works through, but for the
// console's (TTerminale): the files, the steps and the clocks. The real
// one talks to the system; tests hand the code above a fake.
//
// One object serves one run. The names its calls take are paths as the
// user wrote them, or made from them; each folder they lead into is
// resolved once, the first time a name in it comes, and every later call
// acts in the folder found then (Linux: its descriptor and the *at calls;
// Windows: its handle, as the root of the names opened and renamed), so
// that a folder of the path swapped meanwhile (a link or junction of the
// path changed by another user, in a folder that all may write) changes
// nothing for the run. Where a call cannot, it says so.
class TSistema {
 public:
  TSistema() = default;
  TSistema(const TSistema&) = delete;
  TSistema& operator=(const TSistema&) = delete;
  virtual ~TSistema() = default;

  // |nome| as the system reads it: where the system drops what ends a
  // name's last part (Windows: its final dots and spaces, but in a name
  // taken as written, \\?\), without it, so that a name made from it names
  // the file the system finds; elsewhere |nome| itself.
  virtual TTesto NomeLetto(const TTesto& nome) { return nome; }

  // True when |nome| leads to an entry that is not a folder, links
  // followed. False for a folder, a missing entry, a link to nothing, a
  // name with a missing folder in its path and the empty name. Where the
  // system cannot tell, an entry that is there counts as existing, so that
  // nothing is replaced by mistake. One probe is one attribute query.
  virtual bool EsisteFile(const TTesto& nome) = 0;

  // Notes in Causa() why |nome| leads to no file, as EsisteFile found, for
  // the source of a run (TFase::kAperturaOrigine): the system's code of the
  // look that failed (the name or a folder of its path missing, no right
  // to look, a link to nothing), or kNonRegolare for a folder. Nothing
  // where it leads to a file by now.
  virtual void PercheManca(const TTesto& nome) = 0;

  // --- the calls each system gives, for the order of a safe copy, move
  // and replacement in collocazione.cc

  // Renames |origine| to |nome|: never replacing (kOccupato when the name
  // is taken, even by a file that appears meanwhile), in one call where the
  // file system can (Linux: RENAME_NOREPLACE, else a hard link and the old
  // name removed), else kInPiuPassi (exFAT through FUSE, SMB, SFTP without
  // hard links); or, |sostituendo|, replacing what has the name, in one
  // call. kAltroVolume when the names are on two file systems. Windows
  // moves a link to another volume with the system's own copy, which
  // follows both paths anew.
  virtual TEsito Rinomina(const TTesto& origine, const TTesto& nome,
                          bool sostituendo) = 0;

  // Makes |nome|, a new empty file, only where there is none (kOccupato
  // otherwise): a name reserved, which a rename then replaces, held until
  // LasciaRiserva (Linux: by a descriptor that only points at it, so that
  // a FUSE file system keeps telling who it is). One at a time. Needed
  // only where Rinomina or TNuovoFile::Nomina answer kInPiuPassi (not on
  // Windows, where this fails).
  virtual TEsito Riserva(const TTesto& /*nome*/) { return TEsito::kFallito; }

  // Whether |nome| still is the reservation held, empty: kFatto; kOccupato
  // when another program has renamed a file onto it, written to it or
  // removed it; kFallito when it cannot be looked at.
  virtual TEsito GuardaRiserva(const TTesto& /*nome*/) {
    return TEsito::kFallito;
  }

  // Lets the reservation held go, removing |nome| first, when |togli|, if
  // it still is the reservation, empty.
  virtual void LasciaRiserva(const TTesto& /*nome*/, bool /*togli*/) {}

  // The new file for |scopo| from |origine|, in the folder of
  // |destinazione|: the source opened, and the new file made where it can
  // be unnamed (TNuovoFile::Creato). Only regular files are copied (and,
  // for a move, links); null, with nothing left behind, when it cannot be
  // made.
  virtual std::unique_ptr<TNuovoFile> NuovoFile(const TTesto& origine,
                                                const TTesto& destinazione,
                                                TScopo scopo) = 0;

  // Removes |nome| if it still is the file that |impronta| was taken of,
  // unchanged since. False, nothing changed, when it is not or cannot be
  // removed. Windows keeps writers out while it looks and removes, so that
  // a file that another program holds open for writing is not removed;
  // Linux cannot: a write that comes between its look and the removal, two
  // system calls apart, goes with the file.
  virtual bool RimuoviSeIntatto(const TTesto& nome,
                                const TImpronta& impronta) = 0;

  // A step that must not be cut in half begins or ends: until it ends, an
  // interruption (Linux: a signal that would end the run; Windows: Ctrl+C,
  // Ctrl+Break, the console closed) waits. Steps may nest; the outermost
  // counts. Use TPasso.
  virtual void IniziaPasso() = 0;
  virtual void FinisciPasso() = 0;

  // True when |a| and |b| both lead to one and the same file, links
  // followed: the same name, two hard links, a link and what it leads to,
  // or one file seen through two mounts. False when either is missing.
  virtual bool StessoFile(const TTesto& a, const TTesto& b) = 0;

  // Lists the folder |cartella| (the current folder when it is empty),
  // calling |per_voce| for each entry and |dopo_parte| after each part read
  // in one request, and says in |maiuscole| how its names compare with
  // those a probe finds; false, having called it for none or some, when the
  // folder cannot be read to the end, |dopo_parte| stopped it or that cannot
  // be told. The first three parts are small (a few hundred entries), so
  // that timing them costs little. One listing answers many existence probes in
  // the same folder at once. Systems that cannot list return false, and
  // callers probe one name at a time.
  virtual bool ElencaCartella(const TTesto& /*cartella*/,
                              const TPerVoce& /*per_voce*/,
                              const TDopoParte& /*dopo_parte*/,
                              TMaiuscole* /*maiuscole*/) {
    return false;
  }

  // The size of the folder |cartella| (the current folder when it is
  // empty) in bytes, as its own attributes give it: what its entries take
  // on a local file system, so that it foretells how many there are. 0
  // where it is not known.
  virtual std::uint64_t DimensioneCartella(const TTesto& /*cartella*/) {
    return 0;
  }

  // Asks the file system that holds the folder |cartella| (the current
  // folder when it is empty) how much room it has: a question that only the
  // file system answers, which no cache in front of it keeps, so that timing
  // it tells what one request to the file system costs (a network share's
  // server, a FUSE daemon, a disk's own). False when it could not be asked;
  // systems that cannot list folders need not answer.
  virtual bool InterrogaVolume(const TTesto& /*cartella*/) { return false; }

  // The local date and time now, in the time zone the user set; a leap
  // second reads as second 59. False when the clock's moment cannot be given
  // as a calendar date.
  virtual bool LeggiMomentoLocale(TMomentoLocale* momento) = 0;

  // Nanoseconds of a steady clock that starts anywhere, for telling how
  // long the system takes over something.
  virtual std::uint64_t Nanosecondi() = 0;

  // Why the run's last call that failed failed, as far as it was noted.
  TRegistroCausa* Causa() { return &causa_; }

 private:
  TRegistroCausa causa_;
};

// Holds a step of |sistema| (TSistema::IniziaPasso) for its lifetime.
class TPasso {
 public:
  explicit TPasso(TSistema* sistema) : sistema_(sistema) {
    sistema_->IniziaPasso();
  }
  ~TPasso() { sistema_->FinisciPasso(); }
  TPasso(const TPasso&) = delete;
  TPasso& operator=(const TPasso&) = delete;

 private:
  TSistema* sistema_;
};

// The system of the running process, for one run: a new object resolves
// its folders anew.
std::unique_ptr<TSistema> SistemaReale();

}  // namespace tolbex

#endif  // TOLBEX_OS_SISTEMA_H_
