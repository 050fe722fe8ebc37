// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_FRONTEND_CONSOLE_H_
#define TOLBEX_FRONTEND_CONSOLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/eccezioni.h"
#include "os/sistema.h"
#include "os/terminale.h"
#include "os/testo.h"

namespace tolbex {

// The standard output channel: lines go through a 128-byte buffer, which is
// written out whenever it fills and, when standard output is a character
// device, at every line end. Each line ends with CR LF. A write that fails
// ends the run: the line's I/O check raises EInOutError.
class TConsole {
 public:
  static constexpr std::size_t kDimensioneBuffer = 128;

  explicit TConsole(TTerminale* terminale) : terminale_(terminale) {}
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  // Writes |testo| in the ANSI code page, then the line end. An empty text
  // writes only the line end. Raises EInOutError if the line failed. With
  // |svuota| false, a character device too keeps the line in the buffer, to
  // go out with the next one.
  void ScriviRiga(const TTesto& testo, bool svuota = true);

  // Writes TestoOem(|testo|), then the line end, as ScriviRiga.
  void ScriviRigaOem(const TTesto& testo, bool svuota = true);

  // Writes out what is left in the buffer: at the normal end of the run,
  // which ignores a failure, and before an error report. Returns 0, or the
  // error code of the write that failed.
  int Svuota();

  // The terminal whose standard output it is.
  TTerminale* terminale() const { return terminale_; }

 private:
  // Writes |byte|, then the line end, and checks the line went out.
  void ScriviRigaDiByte(std::string_view byte, bool svuota);
  void Scrivi(std::string_view byte);
  void ScriviBuffer();

  TTerminale* terminale_;
  bool aperta_ = false;
  bool svuota_a_fine_riga_ = false;
  char buffer_[kDimensioneBuffer];
  std::size_t pieno_ = 0;
  int errore_ = 0;  // the code recorded since the last I/O check
};

// |testo| converted to code page 850, for the lines that show a file name:
// always that page, whatever the system's own OEM code page (kOemSistema).
std::string TestoOem(const TTesto& testo);

// Writes the usage text: 15 lines, the last one empty.
void ScriviUsage(TConsole* console);

// The outcome messages of a run, at most one per run.
enum class TMessaggio {
  kNomeMancante = 1,  // no file name given
  kNonTrovato,        // the source is missing (shows the source name)
  kStessoNome,        // the name would not change (shows the source name)
  kEsisteGia,         // the target exists
  kCopiato,           // copy done
  kErroreCopia,       // copy failed
  kRinominato,        // rename done
  kErroreRinomina,    // rename failed
};

// Writes message |messaggio| with |nome|, the name it shows (ignored by
// kNomeMancante, the one message written in the ANSI code page). The line
// stays in the buffer, even for a character device, to go out in one write
// with the empty line that closes every run after its message.
void ScriviMessaggio(TConsole* console, TMessaggio messaggio,
                     const TTesto& nome = TTesto());

// The error report: "Exception <class> in module <modulo> at <position>."
// CR LF, the message with a full stop unless it is empty or ends with one,
// CR LF; the position in 8 upper-case hexadecimal digits.
TTesto TestoRapporto(const Exception& e, const TTesto& modulo,
                     std::uint32_t posizione);

// The line that tells why a run failed, |causa|, without its line end:
// "Errore <step>: <reason>.", the reason being the system's text of its
// code (TestoDelSistema) or a sentence of the tool's for its own refusals.
TTesto TestoCausa(const TCausa& causa);

// The lines of the standard error of |terminale| for a person at a
// terminal, after the outcome; standard output is not touched. Each writes
// one line and its CR LF. ScriviCausa writes TestoCausa(|causa|) in the OEM
// code page; ScriviRimasto, that the data of an old target stayed under |nome|;
// ScriviNomiIgnorati, that the file names |nomi| before the last were
// ignored; ScriviOpzioniIgnote, that the options |opzioni| (as Scansiona
// gives them) are unknown and were ignored; ScriviOpzioniUnite, that the
// options |opzioni| were read by their first letter only (OpzioniUnite);
// these four in code page 850, which shows a name as the outcome line does.
void ScriviCausa(TTerminale* terminale, const TCausa& causa);
void ScriviRimasto(TTerminale* terminale, const TTesto& nome);
void ScriviNomiIgnorati(TTerminale* terminale, const std::vector<TTesto>& nomi);
void ScriviOpzioniIgnote(TTerminale* terminale,
                         const std::vector<TTesto>& opzioni);
void ScriviOpzioniUnite(TTerminale* terminale,
                        const std::vector<TTesto>& opzioni);

// Ends a run after |e|, which nothing handled: writes out the buffer (if
// that fails, the new failure is the one reported), then writes the report
// in the OEM code page and one more CR LF on standard error. The caller
// ends the process with exit code 1.
void RiportaErrore(TConsole* console, const Exception& e);

}  // namespace tolbex

#endif  // TOLBEX_FRONTEND_CONSOLE_H_
