// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// Micro-benchmarks of the two parts of a run that do real work: the date
// formatter and the search for a free progressive number.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "naming/data_ora.h"
#include "naming/impostazioni_locali.h"
#include "naming/progressivo.h"
#include "naming/suffissi.h"
#include "os/testo.h"
#include "prova/impostazioni_prova.h"
#include "prova/sistema_finto.h"

namespace tolbex {
namespace {

// English names and the usual pictures; 31 August 2007, 16:55:07.045.
struct TAmbiente {
  TAmbiente() : impostazioni(ImpostazioniDiProva()) {
    DateTimeValue tempo = 0;
    TryEncodeDate(2007, 8, 31, &valore);
    TryEncodeTime(16, 55, 7, 45, &tempo);
    valore += tempo;
  }
  TFormatSettings impostazioni;
  DateTimeValue valore = 0;
};

void Formatta(benchmark::State& state, const std::u16string& formato) {
  static const TAmbiente ambiente;
  std::size_t unita = 0;
  for (auto _ : state) {
    std::u16string testo =
        FormatDateTimeText(formato, ambiente.valore, ambiente.impostazioni,
                           nullptr, TLocaleLanguage());
    unita += testo.size();
    benchmark::DoNotOptimize(testo);
  }
  state.counters["units"] = benchmark::Counter(
      static_cast<double>(unita), benchmark::Counter::kAvgIterations);
}

std::u16string Ripeti(std::u16string_view pezzo, int volte) {
  std::u16string testo;
  for (int i = 0; i < volte; ++i) testo += pezzo;
  return testo;
}

BENCHMARK_CAPTURE(Formatta, yyyymmdd, u"yyyymmdd");
BENCHMARK_CAPTURE(Formatta, ddhhnn, u"ddhhnn");
BENCHMARK_CAPTURE(Formatta, ddd, u"ddd");
BENCHMARK_CAPTURE(Formatta, long_with_names,
                  u"dddd d mmmm yyyy, hh:nn:ss.zzz am/pm 'week' c tt");
// Names and expansions until the 256-unit area is full, then more.
BENCHMARK_CAPTURE(Formatta, worst_case_256, Ripeti(u"dddd mmmm ddddd tt ", 20));

// The search for a free number with |state.range(0)| numbered names taken.
void Numera(benchmark::State& state) {
  const auto presenti = static_cast<std::uint32_t>(state.range(0));
  TSistemaFinto sistema;
  const TTesto nome = TestoUtf8("questo.txt");
  for (std::uint32_t n = 1; n <= presenti; ++n) {
    sistema.voci[InserisciSuffisso(nome, TestoEsadecimale(n, 3))] = {};
  }
  sistema.sonde = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AggiungiProgressivo(&sistema, nome, 3));
  }
  state.counters["probes"] = benchmark::Counter(
      static_cast<double>(sistema.sonde), benchmark::Counter::kAvgIterations);
}
BENCHMARK(Numera)->Arg(10)->Arg(1000)->Arg(1000000)->Unit(
    benchmark::kMicrosecond);

}  // namespace
}  // namespace tolbex
