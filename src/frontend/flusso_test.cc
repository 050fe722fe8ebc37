// Copyright 2026 The tolbex developers.

#include "frontend/flusso.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/console.h"
#include "os/eccezioni.h"
#include "os/sistema_finto.h"
#include "os/testo.h"

namespace tolbex {
namespace {

// Runs the main flow on |sistema| and returns all it wrote.
std::string Esegui(TSistemaFinto* sistema,
                   const std::vector<std::string>& argomenti) {
  TConsole console(sistema);
  std::vector<TTesto> testi;
  for (const std::string& a : argomenti) testi.push_back(TestoUtf8(a));
  EseguiFlusso(sistema, &console, testi);
  console.Svuota();
  return sistema->Uscita();
}

std::string Usage() {
  TSistemaFinto sistema;
  TConsole console(&sistema);
  ScriviUsage(&console);
  console.Svuota();
  return sistema.Uscita();
}

TEST(FlussoTest, UsageWithFewerThanTwoArguments) {
  for (const auto& argomenti : std::vector<std::vector<std::string>>{
           {}, {"questo.txt"}, {"-n"}, {"-n questo.txt"}}) {
    TSistemaFinto sistema;
    std::string uscita = Esegui(&sistema, argomenti);
    EXPECT_EQ(uscita, Usage() + "\r\n");
    std::size_t righe = 0;
    for (std::size_t i = uscita.find("\r\n"); i != std::string::npos;
         i = uscita.find("\r\n", i + 2)) {
      ++righe;
    }
    EXPECT_EQ(righe, 16u);
    // Line 14, then the usage text's own empty line and the closing one.
    EXPECT_EQ(uscita.substr(uscita.size() - 10), "ve. \r\n\r\n\r\n");
    EXPECT_FALSE(Continua);
  }
}

TEST(FlussoTest, OptionsWithoutAFileName) {
  TSistemaFinto sistema;
  EXPECT_EQ(Esegui(&sistema, {"-n", "-c"}),
            "Errore: Nome file non indicato.\r\n\r\n");
  EXPECT_FALSE(Continua);
  EXPECT_TRUE(Opzioni.empty());  // emptied after the closing line
  EXPECT_TRUE(NomeFile.empty());
}

TEST(FlussoTest, FailedWriteEndsTheRun) {
  TSistemaFinto sistema;
  sistema.tipo_uscita = TTipoUscita::kDispositivo;
  sistema.scritture_riuscite = 0;
  EXPECT_THROW(Esegui(&sistema, {"-n", "-c"}), EInOutError);
}

}  // namespace
}  // namespace tolbex
