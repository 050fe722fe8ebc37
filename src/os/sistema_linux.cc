// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The system on Linux (TSistema): existence, listing, renames, the new
// file, identity, steps, the clocks.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/ascii.h"
#include "os/file_linux.h"
#include "os/nomi_linux.h"
#include "os/segnali_linux.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// Whether |posto| still is the file |impronta| was taken of, unchanged
// (the link itself, if it is one): kFatto; kOccupato when it is another
// file, or none; kFallito, errno set, when it cannot be looked at. By its
// times too where |tempi| (a file rewritten to the same size); else by
// who it is and its size, which tell an empty reservation that another
// file replaced or that was written to, while some file systems set the
// times of a file they close.
TEsito Intatto(const TPosto& posto, const TImpronta& impronta, bool tempi) {
  struct stat st;
  if (fstatat(posto.cartella, posto.nome, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? TEsito::kOccupato : TEsito::kFallito;
  }
  TImpronta vista = ImprontaDi(st);
  if (!tempi) {
    vista.cambiamento = impronta.cambiamento;
    vista.scrittura = impronta.scrittura;
  }
  return vista == impronta ? TEsito::kFatto : TEsito::kOccupato;
}

bool HaLettere(std::string_view nome) {
  return std::any_of(nome.begin(), nome.end(), LetteraAscii<char>);
}

// |nome| with the case of its ASCII letters swapped.
std::string Scambiato(std::string_view nome) {
  std::string scambiato(nome);
  for (char& c : scambiato) {
    c = c == MaiuscolaAscii(c) ? MinuscolaAscii(c) : MaiuscolaAscii(c);
  }
  return scambiato;
}

// How the folder |cartella| compares names, from one of its entries that
// has an ASCII letter, with the case of its letters swapped: |scambiato|
// (empty where no entry has one), and whether the listing held that name as
// well. A folder that holds both forms tells them apart; one where the
// swapped name finds nothing does too; one where it finds an entry that was
// not listed under it (exFAT, FAT, SMB, ext4 or tmpfs with casefold)
// ignores case. False where the lookup failed otherwise.
bool Maiuscole(int cartella, const std::string& scambiato, bool listato,
               TMaiuscole* maiuscole) {
  *maiuscole = TMaiuscole::kDistinte;
  if (scambiato.empty()) {
    *maiuscole = TMaiuscole::kIgnorate;
    return true;
  }
  if (listato) return true;
  struct stat st;
  if (fstatat(cartella, scambiato.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    *maiuscole = TMaiuscole::kIgnorate;
    return true;
  }
  return errno == ENOENT;
}

class SistemaLinux final : public TSistema {
 public:
  ~SistemaLinux() override {
    if (riserva_ >= 0) close(riserva_);
  }

  bool EsisteFile(const TTesto& nome) override {
    const TPosto posto = cartelle_.Posto(nome);
    // No folder, no file (a missing folder, one that is no folder, one that
    // cannot be reached).
    if (posto.cartella < 0) return false;
    struct stat st;
    if (fstatat(posto.cartella, posto.nome, &st, 0) == 0) {
      return !S_ISDIR(st.st_mode);
    }
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
      case ENAMETOOLONG:
      case ELOOP:
        return false;
      default:
        // Cannot tell (a folder without search permission on the way of a
        // link, an I/O error): an entry that is there and is not a folder
        // counts, so that nothing is replaced by mistake.
        return fstatat(posto.cartella, posto.nome, &st, AT_SYMLINK_NOFOLLOW) ==
                   0 &&
               !S_ISDIR(st.st_mode);
    }
  }

  void PercheManca(const TTesto& nome) override {
    const TPosto posto = cartelle_.Posto(nome);
    struct stat st;
    if (posto.cartella < 0 ||
        fstatat(posto.cartella, posto.nome, &st, 0) != 0) {
      Causa()->Annota(TFase::kAperturaOrigine, errno);
    } else if (S_ISDIR(st.st_mode)) {
      Causa()->Rifiuta(TFase::kAperturaOrigine, TRifiuto::kNonRegolare);
    }
  }

  TEsito Rinomina(const TTesto& origine, const TTesto& nome,
                  bool sostituendo) override {
    const TPosto da = cartelle_.Posto(origine);
    const TPosto a = cartelle_.Posto(nome);
    const TEsito esito =
        sostituendo ? (renameat(da.cartella, da.nome, a.cartella, a.nome) == 0
                           ? TEsito::kFatto
                           : TEsito::kFallito)
                    : RinominaSenzaSostituire(da, a);
    if (esito != TEsito::kFallito) return esito;
    if (errno == EXDEV) return TEsito::kAltroVolume;
    Causa()->Annota(TFase::kRinomina, errno);
    return esito;
  }

  // Held by a descriptor that only points at it (O_PATH, reopened from
  // the one that made it): a file system is told of no open file, which
  // some (smbnetfs) would then neither rename over nor remove, while the
  // kernel keeps the file, and with it the number a FUSE file system
  // tells it by (sshfs gives a file a new one once the kernel lets it go).
  // Without /proc, by the print taken when it was made.
  TEsito Riserva(const TTesto& nome) override {
    const int fd = ApriRiserva(cartelle_.Posto(nome));
    if (fd >= 0) {
      struct stat st;
      impronta_riserva_.reset();
      if (fstat(fd, &st) == 0) {
        impronta_riserva_ = ImprontaDi(st);
        impronta_riserva_->dimensione = 0;
      }
      const std::string via = "/proc/self/fd/" + std::to_string(fd);
      const int tenuto = open(via.c_str(), O_PATH | O_CLOEXEC);
      close(fd);
      if (riserva_ >= 0) close(riserva_);
      riserva_ = tenuto;
      return TEsito::kFatto;
    }
    if (errno == EEXIST) return TEsito::kOccupato;
    Causa()->Annota(TFase::kNome, errno);
    return TEsito::kFallito;
  }

  TEsito GuardaRiserva(const TTesto& nome) override {
    const TEsito esito = Riservato(cartelle_.Posto(nome));
    if (esito == TEsito::kFallito) Causa()->Annota(TFase::kNome, errno);
    return esito;
  }

  // Two system calls apart: a file renamed onto the name between them goes.
  void LasciaRiserva(const TTesto& nome, bool togli) override {
    const TPosto posto = cartelle_.Posto(nome);
    if (togli && Riservato(posto) == TEsito::kFatto) {
      unlinkat(posto.cartella, posto.nome, 0);
    }
    if (riserva_ >= 0) close(riserva_);
    riserva_ = -1;
    impronta_riserva_.reset();
  }

  std::unique_ptr<TNuovoFile> NuovoFile(const TTesto& origine,
                                        const TTesto& destinazione,
                                        TScopo scopo) override {
    return NuovoFileLinux(&cartelle_, origine, destinazione, scopo, this);
  }

  bool RimuoviSeIntatto(const TTesto& nome,
                        const TImpronta& impronta) override {
    const TPosto posto = cartelle_.Posto(nome);
    const TEsito intatto = Intatto(posto, impronta, true);
    if (intatto == TEsito::kFallito) {
      Causa()->Annota(TFase::kRimozioneOrigine, errno);
      return false;
    }
    if (intatto == TEsito::kOccupato) {
      Causa()->Rifiuta(TFase::kRimozioneOrigine, TRifiuto::kOrigineCambiata);
      return false;
    }
    if (unlinkat(posto.cartella, posto.nome, 0) == 0) return true;
    Causa()->Annota(TFase::kRimozioneOrigine, errno);
    return false;
  }

  void IniziaPasso() override { TrattieniSegnali(); }
  void FinisciPasso() override { RilasciaSegnali(); }

  bool StessoFile(const TTesto& a, const TTesto& b) override {
    const TPosto posto_a = cartelle_.Posto(a);
    const TPosto posto_b = cartelle_.Posto(b);
    struct stat st_a, st_b;
    return fstatat(posto_a.cartella, posto_a.nome, &st_a, 0) == 0 &&
           fstatat(posto_b.cartella, posto_b.nome, &st_b, 0) == 0 &&
           st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
  }

  bool ElencaCartella(const TTesto& cartella, const TPerVoce& per_voce,
                      const TDopoParte& dopo_parte,
                      TMaiuscole* maiuscole) override {
    const int fd = openat(cartelle_.Cartella(cartella), ".",
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Three small reads, some hundreds of entries each, into the same
    // pages, so that the later ones cost what the file system asks and no
    // first touch of the buffer's memory; then large ones: a folder of
    // 100,000 entries takes a dozen calls.
    constexpr std::size_t kPiccola = std::size_t{1} << 14;
    constexpr std::size_t kDimensione = std::size_t{1} << 18;
    std::unique_ptr<char[]> buffer(new char[kDimensione]);
    bool completo = true;
    // The first name that holds an ASCII letter, with their case swapped,
    // and whether that name was listed too.
    std::string scambiato;
    bool listato = false;
    for (int parte = 0;; ++parte) {
      const long letti = syscall(SYS_getdents64, fd, buffer.get(),
                                 parte < 3 ? kPiccola : kDimensione);
      if (letti <= 0) {
        completo = letti == 0;
        break;
      }
      for (long i = 0; i < letti;) {
        const auto* voce = reinterpret_cast<const dirent64*>(buffer.get() + i);
        TTipoVoce tipo = TTipoVoce::kFile;
        if (voce->d_type == DT_DIR) {
          tipo = TTipoVoce::kCartella;
        } else if (voce->d_type == DT_LNK || voce->d_type == DT_UNKNOWN) {
          tipo = TTipoVoce::kDaSondare;
        }
        if (scambiato.empty()) {
          if (HaLettere(voce->d_name)) scambiato = Scambiato(voce->d_name);
        } else if (!listato) {
          listato = scambiato == voce->d_name;
        }
        per_voce(voce->d_name, tipo);
        i += voce->d_reclen;
      }
      if (!dopo_parte()) {
        completo = false;
        break;
      }
    }
    completo = completo && Maiuscole(fd, scambiato, listato, maiuscole);
    close(fd);
    return completo;
  }

  std::uint64_t DimensioneCartella(const TTesto& cartella) override {
    struct stat st;
    if (fstat(cartelle_.Cartella(cartella), &st) != 0 || st.st_size < 0) {
      return 0;
    }
    return static_cast<std::uint64_t>(st.st_size);
  }

  bool InterrogaVolume(const TTesto& cartella) override {
    struct statfs volume;
    return fstatfs(cartelle_.Cartella(cartella), &volume) == 0;
  }

  // CLOCK_MONOTONIC, which the vDSO reads without a system call.
  std::uint64_t Nanosecondi() override {
    timespec adesso;
    clock_gettime(CLOCK_MONOTONIC, &adesso);
    return static_cast<std::uint64_t>(adesso.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(adesso.tv_nsec);
  }

  bool LeggiMomentoLocale(TMomentoLocale* momento) override {
    timespec adesso;
    tm locale;
    if (clock_gettime(CLOCK_REALTIME, &adesso) != 0 ||
        localtime_r(&adesso.tv_sec, &locale) == nullptr ||
        locale.tm_year > 9999 - 1900) {  // the date encoding ends at 9999
      return false;
    }
    momento->anno = locale.tm_year + 1900;
    momento->mese = locale.tm_mon + 1;
    momento->giorno = locale.tm_mday;
    momento->ora = locale.tm_hour;
    momento->minuto = locale.tm_min;
    // A leap second (60, in the "right/" zones) reads as 59, the second a
    // Windows clock gives then.
    momento->secondo = std::min(locale.tm_sec, 59);
    momento->millisecondo = static_cast<int>(adesso.tv_nsec / 1'000'000);
    return true;
  }

 private:
  // Whether |posto| still is the reservation held, empty.
  TEsito Riservato(const TPosto& posto) const {
    if (!impronta_riserva_) {
      errno = EBADF;
      return TEsito::kFallito;
    }
    return Intatto(posto, *impronta_riserva_, false);
  }

  TCartelle cartelle_;  // the folders of the run
  // Who the name reserved is, empty; none while no name is reserved.
  std::optional<TImpronta> impronta_riserva_;
  int riserva_ = -1;  // a descriptor that holds it, or -1
};

}  // namespace

std::unique_ptr<TSistema> SistemaReale() {
  return std::make_unique<SistemaLinux>();
}

}  // namespace tolbex
