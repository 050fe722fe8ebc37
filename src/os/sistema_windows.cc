// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The system on Windows (TSistema): existence, renames, the new file,
// identity, steps, the clocks.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "os/file_windows.h"
#include "os/nomi_windows.h"
#include "os/segnali_windows.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

class SistemaWindows final : public TSistema {
 public:
  TTesto NomeLetto(const TTesto& nome) override {
    return nome.substr(0, InizioNome(nome)) + TTesto(UltimaParteWindows(nome));
  }

  bool EsisteFile(const TTesto& nome) override {
    const TPosto posto = cartelle_.Posto(nome);
    const DWORD attributi = AttributiDi(posto);
    if (attributi == INVALID_FILE_ATTRIBUTES) {
      const DWORD errore = GetLastError();
      if (errore == ERROR_FILE_NOT_FOUND || errore == ERROR_PATH_NOT_FOUND ||
          errore == ERROR_INVALID_NAME) {
        return false;
      }
      // Access denied, a file held open, ...: the folder's listing decides.
      const DWORD elencati = AttributiElencati(posto);
      return elencati != INVALID_FILE_ATTRIBUTES &&
             (elencati & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
    if ((attributi & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      if ((attributi & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
      // A link counts only when what it leads to can be opened.
      return ApreCioCuiPorta(posto) ||
             GetLastError() == ERROR_SHARING_VIOLATION;
    }
    return (attributi & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // A link to nothing tells why by the opening of what it leads to.
  void PercheManca(const TTesto& nome) override {
    const TPosto posto = cartelle_.Posto(nome);
    const DWORD attributi = AttributiDi(posto);
    const bool letti = attributi != INVALID_FILE_ATTRIBUTES;
    if (letti && (attributi & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      Causa()->Rifiuta(TFase::kAperturaOrigine, TRifiuto::kNonRegolare);
    } else if (!letti || ((attributi & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                          !ApreCioCuiPorta(posto))) {
      Annota(Causa(), TFase::kAperturaOrigine);
    }
  }

  // Through the source's handle (the link itself, if it is one), renamed
  // into the folder found for |nome|.
  TEsito Rinomina(const TTesto& origine, const TTesto& nome,
                  bool sostituendo) override {
    const TPosto posto = cartelle_.Posto(origine);
    HANDLE file = ApriEsistenteRitentando(
        posto, DELETE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT);
    if (file == INVALID_HANDLE_VALUE) {
      Annota(Causa(), TFase::kRinomina);
      return TEsito::kFallito;
    }
    // A rename that replaces nothing is tried again; one that replaces is
    // not: it destroys what it replaces.
    const TPosto destinazione = cartelle_.PostoNuovo(nome);
    const bool rinominato =
        sostituendo ? RinominaFile(file, destinazione, true)
                    : Ritentando([file, &destinazione] {
                        return RinominaFile(file, destinazione, false);
                      });
    const DWORD errore = GetLastError();
    const bool collegamento = !rinominato && Collegamento(file);
    CloseHandle(file);
    if (rinominato) return TEsito::kFatto;
    if (!sostituendo && Occupato(errore)) return TEsito::kOccupato;
    if (errore != ERROR_NOT_SAME_DEVICE) {
      Annota(Causa(), TFase::kRinomina, errore);
      return TEsito::kFallito;
    }
    // A file, even one whose data a reparse point holds (a cloud
    // placeholder, a deduplicated file), is copied and its source removed
    // by the steps that check it.
    if (!collegamento) return TEsito::kAltroVolume;
    // A link: the system's own copy moves it as a link, by its paths,
    // long ones in the form that reaches past MAX_PATH.
    if (MoveFileExW(PercorsoDaAprire(origine, MAX_PATH).c_str(),
                    PercorsoDaAprire(nome, MAX_PATH).c_str(),
                    (sostituendo ? MOVEFILE_REPLACE_EXISTING : 0) |
                        MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
      return TEsito::kFatto;
    }
    const DWORD errore_copia = GetLastError();
    if (!sostituendo && Occupato(errore_copia)) return TEsito::kOccupato;
    Annota(Causa(), TFase::kRinomina, errore_copia);
    return TEsito::kFallito;
  }

  std::unique_ptr<TNuovoFile> NuovoFile(const TTesto& origine,
                                        const TTesto& destinazione,
                                        TScopo scopo) override {
    return NuovoFileWindows(&cartelle_, origine, destinazione, scopo, Causa());
  }

  // Opened for deletion, sharing with readers only: while it is looked at
  // and marked, no one can write to it, and it is not removed while
  // someone holds it open for writing. The link itself, if it is one.
  bool RimuoviSeIntatto(const TTesto& nome,
                        const TImpronta& impronta) override {
    HANDLE file = ApriIn(cartelle_.Posto(nome), DELETE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_OPEN,
                         FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD errore = GetLastError();
      if (errore == ERROR_FILE_NOT_FOUND) {
        Causa()->Rifiuta(TFase::kRimozioneOrigine, TRifiuto::kOrigineCambiata);
      } else {
        Annota(Causa(), TFase::kRimozioneOrigine, errore);
      }
      return false;
    }
    TImpronta adesso;
    const bool letta = LeggiImpronta(file, &adesso);
    bool tolto = false;
    if (letta && adesso != impronta) {
      Causa()->Rifiuta(TFase::kRimozioneOrigine, TRifiuto::kOrigineCambiata);
    } else if (letta && SegnaDaCancellare(file, true)) {
      tolto = true;
    } else {
      Annota(Causa(), TFase::kRimozioneOrigine);
    }
    CloseHandle(file);
    return tolto;
  }

  void IniziaPasso() override { IniziaPassoWindows(); }
  void FinisciPasso() override { FinisciPassoWindows(); }

  bool StessoFile(const TTesto& a, const TTesto& b) override {
    TImpronta id_a, id_b;
    return IdentitaDi(cartelle_.Posto(a), &id_a) &&
           IdentitaDi(cartelle_.Posto(b), &id_b) && id_a == id_b;
  }

  std::uint64_t Nanosecondi() override {
    LARGE_INTEGER adesso, frequenza;
    QueryPerformanceCounter(&adesso);
    QueryPerformanceFrequency(&frequenza);
    const auto f = static_cast<std::uint64_t>(frequenza.QuadPart);
    const auto t = static_cast<std::uint64_t>(adesso.QuadPart);
    return t / f * 1'000'000'000u + t % f * 1'000'000'000u / f;
  }

  bool LeggiMomentoLocale(TMomentoLocale* momento) override {
    SYSTEMTIME adesso;
    GetLocalTime(&adesso);
    momento->anno = adesso.wYear;
    momento->mese = adesso.wMonth;
    momento->giorno = adesso.wDay;
    momento->ora = adesso.wHour;
    momento->minuto = adesso.wMinute;
    momento->secondo = adesso.wSecond;
    momento->millisecondo = adesso.wMilliseconds;
    return true;
  }

 private:
  // Whether what the link |posto| leads to opens for reading; when not,
  // the last error says why.
  static bool ApreCioCuiPorta(const TPosto& posto) {
    HANDLE file = ApriIn(posto, FILE_GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                         FILE_NON_DIRECTORY_FILE);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
  }

  TCartelle cartelle_;  // the folders of the run
};

}  // namespace

std::unique_ptr<TSistema> SistemaReale() {
  return std::make_unique<SistemaWindows>();
}

}  // namespace tolbex
