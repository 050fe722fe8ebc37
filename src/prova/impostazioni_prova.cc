// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "prova/impostazioni_prova.h"

#include "naming/impostazioni_locali.h"
#include "prova/sistema_finto.h"

namespace tolbex {

TFormatSettings ImpostazioniDiProva() {
  TFormatSettings s;
  TFonteLocaleFinta vuota;  // nothing readable: the English names
  FillFormatSettings(&vuota, &s);
  s.ShortDateFormat = u"dd/mm/yyyy";
  s.LongDateFormat = u"dddd d mmmm yyyy";
  s.ShortTimeFormat = u"hh:mm";
  s.LongTimeFormat = u"hh:mm:ss";
  return s;
}

}  // namespace tolbex
