// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_OS_PROCESSO_H_
#define TOLBEX_OS_PROCESSO_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "os/testo.h"

namespace tolbex {

// The services of the running process that are neither the system's
// (TSistema) nor the terminal's (TTerminale): start-up, the command line, the
// console's encodings, the error report's parts. They have no fake; their
// tests run them for real (sistema_test.cc, console_test.cc, and the end-to-
// end runs). Each system implements them in processo_linux.cc and
// processo_windows.cc.

// Start-up work, once, before anything else. Linux: a closed descriptor 0, 1
// or 2 is opened on /dev/null so that no file the tool opens can take its
// number (a closed standard output still counts as not open); SIGPIPE and
// SIGXFSZ are ignored, so that a reader that went away or a file-size limit
// is an ordinary write failure.
// Windows: reads the ANSI code page.
void PreparaProcesso();

// Windows: the process's command line as one text, and true. Linux: false;
// the arguments arrive already split in argv.
bool LeggiRigaComando(TTesto* riga);

// The narrow encodings of the console.
enum class TPaginaCodice {
  kAnsi,        // the process's ANSI code page, read at start-up
  k850,         // code page 850, for lines that show a file name
  kOemSistema,  // the system's OEM code page, for the error report
};

// |testo| in |pagina|. Windows converts with the system's best-fit and
// default characters. Linux stands UTF-8 in for every code page and passes
// the bytes through, except that for k850 each ill-formed part of the UTF-8,
// each control character and each character that turns or breaks the
// text's direction or lines (U+061C, U+200E-U+200F, U+202A-U+202E,
// U+2066-U+2069, U+2028-U+2029) becomes one "?", so that a name can neither
// garble nor drive the terminal.
std::string InPaginaCodice(const TTesto& testo, TPaginaCodice pagina);

// |nome| with what InPaginaCodice turns into "?" for a line that shows a
// name (k850) so turned already, in native text: for a name that goes into
// a line written in another code page (the error report's), which then
// can neither garble nor drive the terminal either. Windows: |nome| as it
// is, as its names hold no control characters.
TTesto NomeMostrabile(const TTesto& nome);

// True when |codice|, an error code of a console write, means that access
// was denied (Windows: 5; Linux: EACCES, EPERM).
bool CodiceAccessoNegato(int codice);

// The running program's file name, without its folders.
TTesto NomeProgramma();

// |indirizzo|, a code address, as an offset in the program image.
std::uint32_t PosizioneNelProgramma(std::uintptr_t indirizzo);

// What the system says of its error code |codice| (errno; Windows:
// GetLastError), in the user's language where it has one (Linux: the
// messages locale of the environment, read at this call; Windows:
// FormatMessageW), without a full stop or line end of its own.
TTesto TestoDelSistema(int codice);

}  // namespace tolbex

#endif  // TOLBEX_OS_PROCESSO_H_
