// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#ifndef TOLBEX_NAMING_SUFFISSI_H_
#define TOLBEX_NAMING_SUFFISSI_H_

#include <cstdint>

#include "os/testo.h"

namespace tolbex {

// The rules of a new name's text: the extension, a part put before it, a
// number in hexadecimal, a numbered name. Pure functions of texts; the
// search for a free number is in progressivo.h.

// The extension of |nome|: from its last delimiter to its end when that
// delimiter is a full stop, else the empty text. The delimiters are the
// full stop and kSeparatoriCartella; a NUL is never one.
TTesto EstraiEstensione(const TTesto& nome);

// |nome| without its extension, followed by |estensione| as given.
TTesto CambiaEstensione(const TTesto& nome, const TTesto& estensione);

// The stem of |nome|, "_", |parte| and the extension of |nome|.
TTesto InserisciSuffisso(const TTesto& nome, const TTesto& parte);

// |valore|, read as unsigned, in upper-case hexadecimal, with zeros in front
// up to |cifre| digits; nothing is cut.
TTesto TestoEsadecimale(std::uint32_t valore, int cifre);

// |nome| numbered |numero|: InserisciSuffisso with TestoEsadecimale of
// |numero| to at least |cifre| digits.
TTesto NomeNumerato(const TTesto& nome, std::uint32_t numero, int cifre);

}  // namespace tolbex

#endif  // TOLBEX_NAMING_SUFFISSI_H_
