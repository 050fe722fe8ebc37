// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_FRONTEND_OPZIONI_H_
#define TOLBEX_FRONTEND_OPZIONI_H_

#include <vector>

#include "os/testo.h"

namespace tolbex {

// The option arguments in command-line order, each without its leading "-"
// and in the case it was typed; an entry may be empty ("-" alone).
using TOpzioni = std::vector<TTesto>;

// Splits a Windows command line into its arguments, the program's own name
// first. Arguments are separated by code units 1 to 32 outside quotes; a
// double quote opens a stretch that runs to the next one (or to the end),
// and the quotes themselves are dropped; there is no escape character. A
// pair of double quotes where an argument would begin is skipped, and the
// split stops at the first argument that comes out empty, so no argument is
// ever empty. The text ends at its first NUL.
std::vector<TTesto> DividiRigaComando(const TTesto& riga);

// The arguments after the program's name: on Windows the process's command
// line split by DividiRigaComando, elsewhere |argv| with empty elements
// dropped.
std::vector<TTesto> Argomenti(int argc, char** argv);

// The options the tool knows, each by its letter: whether it reads the
// text after the letter as its value (the others ignore that text), and
// what it does. The usage text, the manual pages and the shells'
// completions offer these and no others; their tests check them against
// this table.
struct TOpzioneNota {
  char lettera;
  bool valore;
  const char* cosa;
};
inline constexpr TOpzioneNota kOpzioniNote[] = {
    {'n', false, "inserts the next progressive number"},
    {'d', true, "inserts the date and time, in the format that follows"},
    {'c', false, "copies instead of renaming"},
    {'s', false, "replaces a target that exists"},
};

// Sorts |argomenti|: each one that begins with "-" appends the rest of it to
// |*opzioni|; each other one replaces |*nome_file|, so the last file name
// counts, and those before it go to |*ignorati| when given.
void Scansiona(const std::vector<TTesto>& argomenti, TTesto* nome_file,
               TOpzioni* opzioni, std::vector<TTesto>* ignorati = nullptr);

// The entries of |opzioni| whose letter is none of kOpzioniNote, passed
// over without a word on standard output; "" (a "-" alone) among them.
TOpzioni OpzioniIgnote(const TOpzioni& opzioni);

// The entries of |opzioni| of a known letter that reads no value but that
// go on after it ("nc": the "c" is passed over, options do not join).
TOpzioni OpzioniUnite(const TOpzioni& opzioni);

// The lower-cased text of the last option whose first character, lower-cased,
// is |lettera| (compared as given); the empty text when there is none. With
// an empty list: "n" when |lettera| lower-cased is "n", else the empty text,
// so that a command line of file names alone asks for a number.
TTesto TrovaOpzione(const TOpzioni& opzioni, TCarattere lettera);

// |testo| with A to Z replaced by a to z; nothing else changes.
TTesto InMinuscolo(TTesto testo);

}  // namespace tolbex

#endif  // TOLBEX_FRONTEND_OPZIONI_H_
