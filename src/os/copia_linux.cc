// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The data of a copy on Linux, over two descriptors: by the kernel or
// through a buffer, holes kept, paced while someone listens.

#include "os/copia_linux.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "os/sistema.h"

namespace tolbex {

namespace {

// The most one kernel copy is asked for; where someone is told how far the
// copy is, the first step, and the least.
constexpr off_t kPassoCopia = off_t{1} << 30;
constexpr off_t kPrimoPasso = off_t{16} << 20;
constexpr off_t kPassoMinimo = off_t{1} << 20;
// How far the copy goes, at most, before it is told again.
constexpr std::uint64_t kOgniDetto = std::uint64_t{1} << 20;
// The end of a source whose size does not say where it ends.
constexpr off_t kSenzaFine = std::numeric_limits<off_t>::max();
// How long, about, a kernel step takes where someone is told.
constexpr std::uint64_t kQuarto = 250'000'000;  // ns

// One copy under way.
class TCopiaDati {
 public:
  TCopiaDati(int sorgente, int destinazione, off_t dimensione,
             TAvanzamento* avanzamento, TSistema* orologio)
      : sorgente_(sorgente),
        destinazione_(destinazione),
        dimensione_(dimensione),
        avanzamento_(avanzamento),
        orologio_(orologio),
        passo_(avanzamento != nullptr ? kPrimoPasso : kPassoCopia) {}

  bool Copia() {
    Avanza(0);
    // A size of 0 that gives data (a file of /proc): all that it gives.
    if (dimensione_ == 0) return CopiaTratto(0, kSenzaFine);
    off_t inizio = 0;
    while (inizio < dimensione_ && !finita_) {
      const off_t dati = lseek(sorgente_, inizio, SEEK_DATA);
      if (dati < 0) {
        if (errno == ENXIO) break;  // no data past |inizio|
        // No map of the data here: all of it, to the end.
        return inizio == 0 && CopiaTratto(0, dimensione_) && Fine();
      }
      if (dati >= dimensione_) break;  // only what was appended meanwhile
      const off_t buco =
          std::min(lseek(sorgente_, dati, SEEK_HOLE), dimensione_);
      if (buco < 0 || !CopiaTratto(dati, buco)) return false;
      inizio = buco;
    }
    return Fine();
  }

 private:
  // The copy ends where its reading ended: a read that found the source's
  // end short of the size the copy began with (a source that shrank, a file
  // of /sys whose size says more than it holds) ends it there, and nothing
  // is added. Only a hole at the end, which the source's map showed, gives
  // the copy a size beyond its data: the one it began with, or less should
  // the source have shrunk.
  bool Fine() {
    if (finita_) return true;
    const off_t fine = std::min(lseek(sorgente_, 0, SEEK_END), dimensione_);
    return fine >= 0 &&
           (fine <= scritto_ || ftruncate(destinazione_, fine) == 0);
  }

  // Copies the bytes from |da| to |a| (or to the source's end, if that comes
  // first) to the same place of the new file.
  bool CopiaTratto(off_t da, off_t a) {
    off_t dentro = da, fuori = da;
    while (dentro < a) {
      const auto passo =
          static_cast<std::size_t>(std::min<off_t>(a - dentro, passo_));
      if (!con_buffer_) {
        const std::uint64_t prima =
            avanzamento_ != nullptr ? orologio_->Nanosecondi() : 0;
        ssize_t n = copy_file_range(sorgente_, &dentro, destinazione_, &fuori,
                                    passo, 0);
        // The end, or a file system whose files do not tell their size
        // (some kernels answer 0 for /proc and /sys): a read decides.
        if (n == 0) {
          con_buffer_ = true;
          continue;
        }
        if (n > 0) {
          Misura(static_cast<std::uint64_t>(n), prima);
          Avanza(fuori);
          continue;
        }
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP &&
            errno != EINVAL) {
          return false;
        }
        con_buffer_ = true;  // not between these two: a buffer from now on
      }
      static char buffer[1 << 17];
      ssize_t letti =
          pread(sorgente_, buffer, std::min(passo, sizeof buffer), dentro);
      if (letti == 0) {
        finita_ = true;  // the source's end: the copy ends here
        break;
      }
      if (letti < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      for (ssize_t scritti = 0; scritti < letti;) {
        ssize_t n =
            pwrite(destinazione_, buffer + scritti,
                   static_cast<std::size_t>(letti - scritti), fuori + scritti);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        scritti += n;
      }
      dentro += letti;
      fuori += letti;
      Avanza(fuori);
    }
    scritto_ = std::max(scritto_, fuori);
    return true;
  }

  // Once no one listens any more, the copy goes on in the largest steps,
  // telling no one.
  void Ascolta() {
    if (avanzamento_ == nullptr || avanzamento_->Ascolta()) return;
    avanzamento_ = nullptr;
    passo_ = kPassoCopia;
  }

  // Tells how far the copy is, where someone is told: at the start, at the
  // end, and each MiB at most between, so that the buffer's steps do not
  // each read the clock.
  void Avanza(off_t fatti) {
    Ascolta();
    if (avanzamento_ == nullptr) return;
    const auto adesso = static_cast<std::uint64_t>(fatti);
    // A source of no size tells how much it holds as it is read.
    const auto totale =
        std::max(static_cast<std::uint64_t>(dimensione_), adesso);
    if (adesso != 0 && adesso != totale && adesso - detto_ < kOgniDetto) {
      return;
    }
    detto_ = adesso;
    avanzamento_->Avanza(adesso, totale);
  }

  // Where someone is told how far the copy is, sizes the kernel's next
  // step to take about a quarter of a second at the pace of the one just
  // made, |copiati| bytes since |prima|: the copy comes back often enough
  // to be told, and not much more often than that.
  void Misura(std::uint64_t copiati, std::uint64_t prima) {
    if (avanzamento_ == nullptr) return;
    const std::uint64_t durata =
        std::max<std::uint64_t>(orologio_->Nanosecondi() - prima, 1);
    const std::uint64_t passo = durata >= kQuarto
                                    ? copiati / (durata / kQuarto)
                                    : copiati * (kQuarto / durata);
    passo_ = std::clamp<off_t>(
        static_cast<off_t>(std::min<std::uint64_t>(passo, kPassoCopia)),
        kPassoMinimo, kPassoCopia);
  }

  const int sorgente_;
  const int destinazione_;
  const off_t dimensione_;     // the bytes to copy
  TAvanzamento* avanzamento_;  // told how far the copy is; may be null
  TSistema* orologio_;
  off_t passo_;              // what the kernel's next copy is asked for
  bool con_buffer_ = false;  // the kernel cannot copy between these two
  bool finita_ = false;      // a read found the source's end
  off_t scritto_ = 0;        // where the data written so far end
  std::uint64_t detto_ = 0;  // how far the copy was when last told
};

}  // namespace

bool CopiaDati(int sorgente, int destinazione, off_t dimensione,
               TAvanzamento* avanzamento, TSistema* orologio) {
  return TCopiaDati(sorgente, destinazione, dimensione, avanzamento, orologio)
      .Copia();
}

}  // namespace tolbex
