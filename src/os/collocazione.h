// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_COLLOCAZIONE_H_
#define TOLBEX_OS_COLLOCAZIONE_H_

#include <memory>

#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

// The order of a safe copy, move and replacement, the same for every
// system, over the calls each gives (TSistema, TNuovoFile).

// A file ready to be put in place in one folder: the complete copy, written
// beside its target and not yet named, or the source of a move. Made by
// PreparaCopia or PreparaSpostamento; what it still holds when it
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
  // removed once the new file is on stable storage, data and name, and
  // only while its name still holds the file copied. A copy is not waited
  // for to reach stable storage: it destroys nothing.
  // REQUIRES: |nome| is in the folder of the name the file was made for.
  virtual TEsito Colloca(const TTesto& nome) = 0;

  // Replaces the existing |nome| with the file: afterwards the target is
  // either the new file or, on failure, as it was, and the source where it
  // was (but for an old target that could be neither put back nor removed:
  // Rimasto). Returns true when it was replaced. A new file is on stable
  // storage, data and name, before it replaces the target. A move across
  // file systems keeps the old target aside until the source is removed,
  // and puts it back should that fail, or should the source's name no
  // longer hold the file copied (the target was the source, through a
  // mount that did not tell). A target gone meanwhile: the name is taken
  // as Colloca takes it.
  // REQUIRES: the source and |nome| are not one file (TSistema::StessoFile),
  // and |nome| is the name the file was made for.
  virtual bool Sostituisci(const TTesto& nome) = 0;

  // After Sostituisci: the name, in the folder of |nome| as it was written,
  // under which the old target's data stayed hidden because they could be
  // neither put back (the replacement failed) nor removed (it succeeded),
  // each tried twice; empty when nothing stayed.
  const TTesto& Rimasto() const { return rimasto_; }

 protected:
  TTesto rimasto_;
};

// Makes ready, in |sistema|, the copy of |origine| for a name in the folder
// of |destinazione|: the new file written complete (TSistema::NuovoFile),
// not yet named. Null when it cannot be made, with nothing left behind.
// |avanzamento|, when not null, is told how far the copy is, and of the
// wait for stable storage; it must outlive the file.
std::unique_ptr<TFileDaCollocare> PreparaCopia(TSistema* sistema,
                                               const TTesto& origine,
                                               const TTesto& destinazione,
                                               TAvanzamento* avanzamento);

// Makes ready, in |sistema|, the move of |origine| to a name in the folder
// of |destinazione|. Nothing happens before it is put in place: on one file
// system a rename, across file systems a copy that keeps what a move
// keeps, made there and then and told to |avanzamento|, and the source
// removed. Never null.
std::unique_ptr<TFileDaCollocare> PreparaSpostamento(TSistema* sistema,
                                                     const TTesto& origine,
                                                     const TTesto& destinazione,
                                                     TAvanzamento* avanzamento);

}  // namespace tolbex

#endif  // TOLBEX_OS_COLLOCAZIONE_H_
