// Copyright 2026 The tolbex developers.

#ifndef TOLBEX_OS_SISTEMA_H_
#define TOLBEX_OS_SISTEMA_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "os/testo.h"

namespace tolbex {

// What standard output turned out to be when the console channel opened it.
enum class TTipoUscita {
  kNonAperta,    // no usable handle: the channel stays closed
  kDispositivo,  // a character device: a terminal, a console, NUL, /dev/null
  kAltro,        // a disk file, a pipe, a socket
};

// The I/O error code of a write to a standard output that is not open.
constexpr int kCodiceNonAperta = 105;

// A local date and time as the clock gives it.
struct TMomentoLocale {
  int anno = 0, mese = 0, giorno = 0;
  int ora = 0, minuto = 0, secondo = 0, millisecondo = 0;
};

// What a folder listing says of one entry, for the existence rule of
// EsisteFile: a folder is not a file; a link (or an entry of unknown kind)
// can only be told by following it.
enum class TTipoVoce { kFile, kCartella, kDaSondare };

// Receives each entry of a listing: its name, without folders, and kind.
using TPerVoce = std::function<void(TVistaTesto nome, TTipoVoce tipo)>;

// What became of a file put in place under a name.
enum class TEsito {
  kFatto,     // it has the name
  kOccupato,  // the name is taken: nothing changed, another may be tried
  kFallito,   // it could not be done: nothing changed, and the file to be
              // placed is gone (a copy) or where it was (a move)
};

// Told how far a copy is while it runs. Whatever it does, the copy goes on.
class TAvanzamento {
 public:
  virtual ~TAvanzamento() = default;

  // |fatti| of the |totale| bytes of the copy are there: called at its
  // start, with 0, and then as it goes, a few times a second at least where
  // the file system lets the copy come back that often.
  virtual void Avanza(std::uint64_t fatti, std::uint64_t totale) = 0;

  // The data are written; the wait for them to reach stable storage begins.
  virtual void AttesaDisco() = 0;
};

// A file ready to be put in place in one folder: the complete copy, written
// beside its target and not yet named, or the source of a move. Made by
// TSistema::PreparaCopia or PreparaSpostamento; what it still holds when it
// is destroyed unplaced (a copy's data, its hidden name) goes with it.
class TFileDaCollocare {
 public:
  TFileDaCollocare() = default;
  TFileDaCollocare(const TFileDaCollocare&) = delete;
  TFileDaCollocare& operator=(const TFileDaCollocare&) = delete;
  virtual ~TFileDaCollocare() = default;

  // Gives the file the name |nome|, which is never replaced, not even by a
  // file that appears meanwhile. A taken name leaves the file ready for
  // another, without copying the data again. For a move across file
  // systems the new file keeps what a move keeps (owner, mode, extended
  // attributes, both times; a link stays a link), and the source is
  // removed once the new file is on stable storage, data and name. A copy
  // is not waited for to reach stable storage: it destroys nothing.
  // REQUIRES: |nome| is in the folder of the name the file was made for.
  virtual TEsito Colloca(const TTesto& nome) = 0;

  // Replaces the existing |nome| with the file: afterwards the target is
  // either the new file or, on failure, as it was, and the source where it
  // was. Returns true when it was replaced. One step, but for a move to a
  // file system that can neither swap two names nor make hard links, where
  // the target's name is free for a moment. A new file is on stable
  // storage, data and name, before it replaces the target. A move across
  // file systems keeps the old target aside until the source is removed,
  // and puts it back should that fail, or should the source's name no
  // longer hold the file copied (the target was the source, through a
  // mount that did not tell).
  // REQUIRES: the source and |nome| are not one file (TSistema::StessoFile),
  // and |nome| is the name the file was made for.
  virtual bool Sostituisci(const TTesto& nome) = 0;
};

// The operating-system services the tool works through. The real one talks
// to the system; tests hand the code above a fake.
class TSistema {
 public:
  TSistema() = default;
  TSistema(const TSistema&) = delete;
  TSistema& operator=(const TSistema&) = delete;
  virtual ~TSistema() = default;

  // Looks at standard output; called once, by the first console write.
  virtual TTipoUscita ApriUscita() = 0;

  // Writes all of |dati| to standard output. Returns 0, or the system's
  // error code of the write that failed.
  virtual int ScriviUscita(std::string_view dati) = 0;

  // True when |nome| leads to an entry that is not a folder, links
  // followed. False for a folder, a missing entry, a link to nothing, a
  // name with a missing folder in its path and the empty name. Where the
  // system cannot tell, an entry that is there counts as existing, so that
  // nothing is replaced by mistake. One probe is one attribute query.
  virtual bool EsisteFile(const TTesto& nome) = 0;

  // Makes ready the copy of |origine| for a name in the folder of
  // |destinazione|: the new file written complete, with the source's
  // permission bits and modification time, under no name of its own where
  // the file system allows, else under a hidden name that an interrupting
  // signal (Windows: Ctrl+C, or the system when the process ends however it
  // ends) removes too. Null when it cannot be made, with nothing left
  // behind. |avanzamento|, when not null, is told how far the copy is, and
  // of the wait for stable storage; it must outlive the file.
  virtual std::unique_ptr<TFileDaCollocare> PreparaCopia(
      const TTesto& origine, const TTesto& destinazione,
      TAvanzamento* avanzamento) = 0;

  // Makes ready the move of |origine| to a name in the folder of
  // |destinazione|. Nothing happens before it is put in place: on one file
  // system a rename, across file systems a copy as by PreparaCopia, made
  // there and then and told to |avanzamento|, and the source removed. Never
  // null.
  virtual std::unique_ptr<TFileDaCollocare> PreparaSpostamento(
      const TTesto& origine, const TTesto& destinazione,
      TAvanzamento* avanzamento) = 0;

  // True when |a| and |b| both lead to one and the same file, links
  // followed: the same name, two hard links, a link and what it leads to,
  // or one file seen through two mounts. False when either is missing.
  virtual bool StessoFile(const TTesto& a, const TTesto& b) = 0;

  // Lists the folder |cartella| (the current folder when it is empty),
  // calling |per_voce| for each entry; false, having called it for none or
  // some, when the folder cannot be read to the end. One listing answers
  // many existence probes in the same folder at once, by comparing names
  // exactly: so it is false as well for a folder that is not shown to tell
  // upper from lower case, where a probe finds names that differ in case.
  // Systems that cannot list return false, and callers probe one name at a
  // time.
  virtual bool ElencaCartella(const TTesto& /*cartella*/,
                              const TPerVoce& /*per_voce*/) {
    return false;
  }

  // The width in columns of the terminal that standard error is, or 0 when
  // it is none (a pipe, a file, the null device, a closed descriptor). One
  // query of the system, made anew at each call.
  virtual int LarghezzaTerminale() = 0;

  // Shows |riga|, printable ASCII no wider than the terminal, on the last
  // line of standard error, in place of the one it showed before; the empty
  // text clears that line. Should the run be ended meanwhile by a signal
  // (Windows: Ctrl+C, Ctrl+Break, the console closed), the line is cleared
  // first. False when the write failed.
  virtual bool MostraRiga(std::string_view riga) = 0;

  // The local date and time now, in the time zone the user set; a leap
  // second reads as second 59. False when the clock's moment cannot be given
  // as a calendar date.
  virtual bool LeggiMomentoLocale(TMomentoLocale* momento) = 0;

  // Nanoseconds of a steady clock that starts anywhere, for telling how
  // long the system takes over something.
  virtual std::uint64_t Nanosecondi() = 0;
};

// The system of the running process.
TSistema& SistemaReale();

}  // namespace tolbex

#endif  // TOLBEX_OS_SISTEMA_H_
