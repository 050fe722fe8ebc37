// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// What a copy carries on Windows: the data, the named streams, the extended
// attributes, the times and attributes.

#include "os/copia_windows.h"

#include <windows.h>
#include <winioctl.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "os/regole_windows.h"
#include "os/sistema.h"
#include "os/testo.h"

// The system's own calls for a file's extended attributes.
extern "C" NTSTATUS NTAPI NtQueryEaFile(HANDLE file, PIO_STATUS_BLOCK stato,
                                        PVOID attributi, ULONG dimensione,
                                        BOOLEAN uno_solo, PVOID elenco,
                                        ULONG lunghezza_elenco, PULONG indice,
                                        BOOLEAN da_capo);
extern "C" NTSTATUS NTAPI NtSetEaFile(HANDLE file, PIO_STATUS_BLOCK stato,
                                      PVOID attributi, ULONG dimensione);

namespace tolbex {

namespace {

// Copies |lunghezza| bytes from where |da| stands to where |a| stands,
// through |blocco|, telling |avanzamento| (when not null) how far the copy
// of |totale| bytes is, |gia| of them behind. |*letti| is told how many were
// read: fewer where the source ends sooner.
bool CopiaTratto(HANDLE da, HANDLE a, std::uint64_t lunghezza,
                 std::vector<char>* blocco, std::uint64_t gia,
                 std::uint64_t totale, TAvanzamento* avanzamento,
                 std::uint64_t* letti) {
  *letti = 0;
  while (*letti < lunghezza) {
    const std::uint64_t resto = lunghezza - *letti;
    const DWORD volere = resto < blocco->size()
                             ? static_cast<DWORD>(resto)
                             : static_cast<DWORD>(blocco->size());
    DWORD presi = 0;
    if (!ReadFile(da, blocco->data(), volere, &presi, nullptr)) return false;
    if (presi == 0) break;
    DWORD scritti = 0;
    if (!WriteFile(a, blocco->data(), presi, &scritti, nullptr) ||
        scritti != presi) {
      return false;
    }
    *letti += presi;
    if (avanzamento != nullptr) avanzamento->Avanza(gia + *letti, totale);
  }
  return true;
}

constexpr std::size_t kBlocco = std::size_t{1} << 20;

// The stretches of the open |da| that hold data, in order, up to |totale|
// bytes; false where its file system does not tell.
bool TrattiAllocati(HANDLE da, std::uint64_t totale,
                    std::vector<TTratto>* allocati) {
  FILE_ALLOCATED_RANGE_BUFFER chiesto;
  chiesto.FileOffset.QuadPart = 0;
  chiesto.Length.QuadPart = static_cast<LONGLONG>(totale);
  std::vector<FILE_ALLOCATED_RANGE_BUFFER> risposta(64);
  for (;;) {
    DWORD dimensione = 0;
    const bool tutti = DeviceIoControl(
        da, FSCTL_QUERY_ALLOCATED_RANGES, &chiesto, sizeof chiesto,
        risposta.data(),
        static_cast<DWORD>(risposta.size() * sizeof risposta[0]), &dimensione,
        nullptr);
    if (!tutti && GetLastError() != ERROR_MORE_DATA) return false;
    const std::size_t n = dimensione / sizeof risposta[0];
    for (std::size_t i = 0; i < n; ++i) {
      allocati->push_back(
          {static_cast<std::uint64_t>(risposta[i].FileOffset.QuadPart),
           static_cast<std::uint64_t>(risposta[i].Length.QuadPart)});
    }
    if (tutti) return true;
    if (n == 0) return false;
    // More than fit: asked again from the end of the last one.
    const std::uint64_t fine =
        allocati->back().inizio + allocati->back().lunghezza;
    if (fine >= totale) return true;
    chiesto.FileOffset.QuadPart = static_cast<LONGLONG>(fine);
    chiesto.Length.QuadPart = static_cast<LONGLONG>(totale - fine);
  }
}

bool Sposta(HANDLE file, std::uint64_t dove) {
  LARGE_INTEGER posizione;
  posizione.QuadPart = static_cast<LONGLONG>(dove);
  return SetFilePointerEx(file, posizione, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

bool CopiaDati(HANDLE da, HANDLE a, std::uint64_t totale,
               TAvanzamento* avanzamento) {
  if (avanzamento != nullptr) avanzamento->Avanza(0, totale);
  std::vector<char> blocco(kBlocco);
  std::uint64_t letti = 0;
  return CopiaTratto(da, a, totale, &blocco, 0, totale, avanzamento, &letti);
}

bool CopiaRada(HANDLE da, HANDLE a, std::uint64_t totale,
               TAvanzamento* avanzamento) {
  std::vector<TTratto> allocati;
  DWORD niente = 0;
  if (!DeviceIoControl(a, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &niente,
                       nullptr) ||
      !TrattiAllocati(da, totale, &allocati)) {
    return CopiaDati(da, a, totale, avanzamento);
  }
  return CopiaTratti(da, a, TrattiDaCopiare(allocati, totale), totale,
                     avanzamento);
}

bool CopiaTratti(HANDLE da, HANDLE a, const std::vector<TTratto>& tratti,
                 std::uint64_t totale, TAvanzamento* avanzamento) {
  if (avanzamento != nullptr) avanzamento->Avanza(0, totale);
  std::vector<char> blocco(kBlocco);
  // The size it ends with: the source's, or where its reading ended.
  std::uint64_t fine = totale;
  for (const TTratto& tratto : tratti) {
    std::uint64_t letti = 0;
    if (!Sposta(da, tratto.inizio) || !Sposta(a, tratto.inizio) ||
        !CopiaTratto(da, a, tratto.lunghezza, &blocco, tratto.inizio, totale,
                     avanzamento, &letti)) {
      return false;
    }
    if (letti < tratto.lunghezza) {
      fine = tratto.inizio + letti;
      break;
    }
  }
  FILE_END_OF_FILE_INFO dimensione;
  dimensione.EndOfFile.QuadPart = static_cast<LONGLONG>(fine);
  if (!SetFileInformationByHandle(a, FileEndOfFileInfo, &dimensione,
                                  sizeof dimensione)) {
    return false;
  }
  if (avanzamento != nullptr) avanzamento->Avanza(totale, totale);
  return true;
}

std::vector<TFlusso> FlussiNominati(HANDLE file) {
  std::vector<TFlusso> flussi;
  constexpr auto kFileStreamInformation =
      static_cast<FILE_INFORMATION_CLASS>(22);
  // Grown until the list fits, up to a size no file's streams reach.
  std::vector<ULONGLONG> spazio(std::size_t{1} << 10);
  IO_STATUS_BLOCK stato;
  NTSTATUS esito;
  for (;;) {
    esito = NtQueryInformationFile(
        file, &stato, spazio.data(),
        static_cast<ULONG>(spazio.size() * sizeof(ULONGLONG)),
        kFileStreamInformation);
    constexpr auto kTroppoPoco = static_cast<NTSTATUS>(0x80000005L);
    constexpr auto kTroppoPiccolo = static_cast<NTSTATUS>(0xC0000023L);
    // Doubling goes from 8 KiB to 16 MiB; an answer that still does not fit there ends the loop
    // with its failing status.
    if ((esito != kTroppoPoco && esito != kTroppoPiccolo) ||
        spazio.size() >= (std::size_t{1} << 21)) {
      break;
    }
    spazio.resize(spazio.size() * 2);
  }
  // Both "too small" statuses are negative, so NT_SUCCESS refuses them and a list cut short is
  // never read. With no bytes written there is not even a first entry to look at.
  if (!NT_SUCCESS(esito) || stato.Information == 0) return flussi;
  const auto* voce = reinterpret_cast<const unsigned char*>(spazio.data());
  for (;;) {
    const auto* info = reinterpret_cast<const FILE_STREAM_INFORMATION*>(voce);
    // StreamNameLength counts bytes and the name has no terminator: 14 bytes make the 7 characters
    // of "::$DATA".
    const std::wstring_view flusso(info->StreamName,
                                   info->StreamNameLength / sizeof(wchar_t));
    // The unnamed stream is the file's ordinary data, which CopiaDati copies.
    if (flusso != L"::$DATA") {
      flussi.push_back(TFlusso{TTesto(flusso), static_cast<std::uint64_t>(
                                                   info->StreamSize.QuadPart)});
    }
    if (info->NextEntryOffset == 0) break;
    // The offset counts from this entry, not from the start of the list.
    voce += info->NextEntryOffset;
  }
  return flussi;
}

void CopiaAttributiEstesi(HANDLE sorgente, HANDLE nuovo) {
  constexpr auto kFileEaInformation = static_cast<FILE_INFORMATION_CLASS>(7);
  IO_STATUS_BLOCK stato;
  ULONG dimensione = 0;  // FILE_EA_INFORMATION
  // The size only tells whether there is anything to carry; the buffer below does not depend on
  // it.
  if (NtQueryInformationFile(sorgente, &stato, &dimensione, sizeof dimensione,
                             kFileEaInformation) != 0 ||
      dimensione == 0) {
    return;
  }
  // A file's attributes take 64 KiB at most, somewhat more once aligned.
  std::vector<unsigned char> attributi(std::size_t{1} << 17);
  // FALSE asks for as many entries as fit, not just one; the final TRUE starts from the first.
  if (NtQueryEaFile(sorgente, &stato, attributi.data(),
                    static_cast<ULONG>(attributi.size()), FALSE, nullptr, 0,
                    nullptr, TRUE) != 0) {
    return;
  }
  // Kept now, because the next call writes its own result into |stato|.
  const auto dimensione_elenco = static_cast<ULONG>(stato.Information);
  if (NtSetEaFile(nuovo, &stato, attributi.data(), dimensione_elenco) == 0) {
    return;
  }
  // All or nothing: one that a program may not set (the kernel's own,
  // $KERNEL.*) refuses the list. Then one at a time, each on its own.
  std::size_t inizio = 0;
  while (inizio + sizeof(FILE_FULL_EA_INFORMATION) <= dimensione_elenco) {
    auto* voce =
        reinterpret_cast<FILE_FULL_EA_INFORMATION*>(attributi.data() + inizio);
    // Read before it is cleared below, as it is also the way to the next entry.
    const ULONG prossima = voce->NextEntryOffset;
    // The last entry has no offset to give its size, so it is added up: a name of 5 bytes and a
    // value of 10 make 8 + 5 + 1 + 10 = 24, the 1 being the name's terminator.
    const std::size_t dimensione_voce =
        prossima != 0 ? prossima
                      : offsetof(FILE_FULL_EA_INFORMATION, EaName) +
                            voce->EaNameLength + 1 + voce->EaValueLength;
    // An entry that would run past the bytes received ends the work, before the system is handed
    // memory beyond them.
    if (inizio + dimensione_voce > dimensione_elenco) return;
    // Makes the entry a list of one; with its old offset it would point to a next entry outside
    // the size passed.
    voce->NextEntryOffset = 0;
    // The result is dropped so that one refused attribute does not keep back those after it.
    static_cast<void>(
        NtSetEaFile(nuovo, &stato, voce, static_cast<ULONG>(dimensione_voce)));
    if (prossima == 0) return;
    inizio += prossima;
  }
}

bool ScriviAttributi(HANDLE file, FILE_BASIC_INFO info) {
  // The system takes zero attributes as "leave unchanged", so a source without any would let the
  // new file keep its own, the archive bit say. |info| is a copy, so the caller's stays as it was.
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info) !=
         0;
}

}  // namespace tolbex
