// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "frontend/opzioni.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "os/ascii.h"
#include "os/processo.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// Turns a command line into arguments, sorts these into one file name and a list of options, and
// looks options up in that list. Argomenti gets the arguments, through DividiRigaComando when
// LeggiRigaComando yields a line; Scansiona fills the list that TrovaOpzione, OpzioniIgnote and
// OpzioniUnite read. The functions keep no state between calls, and option letters are compared in
// ASCII lower case.
constexpr TCarattere kVirgolette = '"';

bool ESeparatore(TCarattere c) { return c >= 1 && c <= 0x20; }

// The entry of kOpzioniNote for the letter |opzione| starts with, in
// either case; null for an empty entry or a letter the tool does not know.
const TOpzioneNota* OpzioneNota(const TTesto& opzione) {
  if (opzione.empty()) return nullptr;
  const auto* trovata = std::find_if(
      std::begin(kOpzioniNote), std::end(kOpzioniNote),
      [&opzione](const TOpzioneNota& nota) {
        // Only the typed letter is folded, so the letters in the table must be lower case: a
        // capital there would never match.
        return MinuscolaAscii(opzione[0]) == TCarattere(nota.lettera);
      });
  return trovata == std::end(kOpzioniNote) ? nullptr : trovata;
}

}  // namespace

std::vector<TTesto> DividiRigaComando(const TTesto& riga) {
  std::vector<TTesto> argomenti;
  // find gives npos when there is no NUL; min turns that into the length.
  const std::size_t fine = std::min(riga.find(TCarattere(0)), riga.size());
  std::size_t i = 0;
  for (;;) {
    for (;;) {
      while (i < fine && ESeparatore(riga[i])) ++i;
      // Of the quotes in """a" the first two go here and the third opens the argument a. Blanks
      // are then skipped again, since another pair may follow.
      if (i + 1 < fine && riga[i] == kVirgolette &&
          riga[i + 1] == kVirgolette) {
        i += 2;
        continue;
      }
      break;
    }
    TTesto argomento;
    while (i < fine && !ESeparatore(riga[i])) {
      if (riga[i] != kVirgolette) {
        argomento.push_back(riga[i++]);
        continue;
      }
      for (++i; i < fine && riga[i] != kVirgolette; ++i) {
        argomento.push_back(riga[i]);
      }
      if (i < fine) ++i;  // the closing quote
    }
    // Empty only at the end of the text, or after a lone quote as its last character: prog " gives
    // just prog.
    if (argomento.empty()) return argomenti;
    argomenti.push_back(std::move(argomento));
  }
}

std::vector<TTesto> Argomenti(int argc, char** argv) {
  std::vector<TTesto> argomenti;
  TTesto riga;
  if (LeggiRigaComando(&riga)) {
    argomenti = DividiRigaComando(riga);
    // A blank line yields no program name, and erase needs an element to remove.
    if (!argomenti.empty()) argomenti.erase(argomenti.begin());
    return argomenti;
  }
  // Linux: the bytes as given (TestoUtf8 keeps them as they are).
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '\0') argomenti.push_back(TestoUtf8(argv[i]));
  }
  return argomenti;
}

void Scansiona(const std::vector<TTesto>& argomenti, TTesto* nome_file,
               TOpzioni* opzioni, std::vector<TTesto>* ignorati) {
  bool nome_visto = false;
  for (const TTesto& argomento : argomenti) {
    if (argomento[0] == '-') {
      opzioni->push_back(argomento.substr(1));
      continue;
    }
    // The name about to be replaced is saved first. nome_visto keeps out a value that *nome_file
    // held before the call.
    if (ignorati != nullptr && nome_visto) ignorati->push_back(*nome_file);
    *nome_file = argomento;
    nome_visto = true;
  }
}

TOpzioni OpzioniIgnote(const TOpzioni& opzioni) {
  TOpzioni ignote;
  for (const TTesto& opzione : opzioni) {
    if (OpzioneNota(opzione) == nullptr) ignote.push_back(opzione);
  }
  return ignote;
}

TOpzioni OpzioniUnite(const TOpzioni& opzioni) {
  TOpzioni unite;
  for (const TTesto& opzione : opzioni) {
    const TOpzioneNota* nota = OpzioneNota(opzione);
    if (opzione.size() >= 2 && nota != nullptr && !nota->valore) {
      unite.push_back(opzione);
    }
  }
  return unite;
}

TTesto TrovaOpzione(const TOpzioni& opzioni, TCarattere lettera) {
  TTesto risultato;
  // A "-" alone leaves an empty entry in the list, which is then not empty, so this default is
  // off.
  if (opzioni.empty()) {
    if (InMinuscolo(TTesto(1, lettera)) == TTesto(1, 'n')) risultato = 'n';
    return risultato;
  }
  for (const TTesto& opzione : opzioni) {
    // The blank makes an empty entry compare as a blank, matching no letter.
    if (InMinuscolo(opzione + TCarattere(' '))[0] == lettera) {
      risultato = InMinuscolo(opzione);
    }
  }
  return risultato;
}

TTesto InMinuscolo(TTesto testo) {
  for (TCarattere& c : testo) c = MinuscolaAscii(c);
  return testo;
}

}  // namespace tolbex
