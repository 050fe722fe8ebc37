// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The tool with the number search's choice made for it, to compare the two
// ways it can search: "tolbex_ricerca sonde ARGS..." runs the tool on ARGS
// with every probe looking free, so that the search only probes;
// "tolbex_ricerca elenco ARGS..." with every probe looking dear, so that it
// lists the folder once its first probes are timed. The tool itself times
// its probes and chooses.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "frontend/console.h"
#include "frontend/flusso.h"
#include "frontend/opzioni.h"
#include "os/locale.h"
#include "os/processo.h"
#include "os/sistema.h"
#include "os/terminale.h"
#include "prova/sistema_finto.h"

namespace {

// The real system, with a clock that moves |passo| nanoseconds a reading;
// where that is 0, a question to the file system moves it a second, so
// that the probes look answered by a cache, and the search never lists.
class TOrologioScelto final : public tolbex::TSistemaInoltro {
 public:
  TOrologioScelto(tolbex::TSistema* reale, std::uint64_t passo)
      : TSistemaInoltro(reale), passo_(passo) {}
  std::uint64_t Nanosecondi() override { return adesso_ += passo_; }
  bool InterrogaVolume(const tolbex::TTesto& cartella) override {
    if (passo_ == 0) adesso_ += 1'000'000'000;
    return TSistemaInoltro::InterrogaVolume(cartella);
  }

 private:
  std::uint64_t passo_;
  std::uint64_t adesso_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string_view scelta = argc > 1 ? argv[1] : "";
  if (scelta != "sonde" && scelta != "elenco") {
    std::fputs("usage: tolbex_ricerca sonde|elenco TOLBEX_ARGS...\n", stderr);
    return 2;
  }
  tolbex::PreparaProcesso();
  std::unique_ptr<tolbex::TFonteLocale> locale =
      tolbex::ApriLocaleDelProcesso();
  const std::unique_ptr<tolbex::TSistema> reale = tolbex::SistemaReale();
  TOrologioScelto sistema(reale.get(), scelta == "elenco" ? 1'000'000'000 : 0);
  const std::unique_ptr<tolbex::TTerminale> terminale =
      tolbex::TerminaleReale();
  tolbex::TConsole console(terminale.get());
  // The choice stands where the program's name does.
  return tolbex::EseguiProcesso(&sistema, locale.get(), &console,
                                tolbex::Argomenti(argc - 1, argv + 1));
}
