// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "prova/sistema_finto.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "os/ascii.h"

namespace tolbex {

// Stands in for the file system, terminal, clock and locale with in-memory fields that a test sets
// beforehand and reads afterwards. Names are looked up in one map through Trova; Rinomina, Riserva
// and a new file's Nomina first ask Prova, which logs the try and runs the hook, and then change
// the map themselves. NuovoFile returns an object that must be filled by Riempi before its data
// can be named, and that data stays out of the map until then. Such objects, and the old targets
// they set aside, hold a plain pointer to the system, so it must outlive them.
TTipoUscita TSistemaFinto::ApriUscita() {
  ++aperture;
  return tipo_uscita;
}

int TSistemaFinto::ScriviUscita(std::string_view dati) {
  // The count has three ranges: 0 fails, a positive one is used up, a negative one is never
  // touched. With 2, two writes are stored and the third returns codice_errore, leaving two
  // blocks.
  if (scritture_riuscite == 0) return codice_errore;
  if (scritture_riuscite > 0) --scritture_riuscite;
  blocchi.emplace_back(dati);
  return 0;
}

std::string TSistemaFinto::Uscita() const {
  std::string tutto;
  for (const std::string& blocco : blocchi) tutto += blocco;
  return tutto;
}

void TSistemaFinto::AggiungiFile(std::string_view nome, std::string contenuto) {
  // An existing entry is replaced whole, its number going back to 0, so a print taken of the old
  // entry no longer matches this one.
  voci[TestoUtf8(nome)] = TVoce{false, std::move(contenuto)};
}

void TSistemaFinto::AggiungiCartella(std::string_view nome) {
  voci[TestoUtf8(nome)] = TVoce{true, ""};
}

std::map<TTesto, TSistemaFinto::TVoce>::iterator TSistemaFinto::Trova(
    const TTesto& nome) {
  if (!ignora_maiuscole) return voci.find(nome);
  for (auto voce = voci.begin(); voce != voci.end(); ++voce) {
    // Giving both ends makes lengths count too, so a name that merely begins like another is no
    // match. Where several names differ only in case, the first in map order is found.
    if (std::equal(voce->first.begin(), voce->first.end(), nome.begin(),
                   nome.end(), [](TCarattere a, TCarattere b) {
                     return MinuscolaAscii(a) == MinuscolaAscii(b);
                   })) {
      return voce;
    }
  }
  return voci.end();
}

bool TSistemaFinto::EsisteFile(const TTesto& nome) {
  // The hook runs before the lookup, so a file it adds or removes is already seen by this probe.
  if (alla_sonda) alla_sonda(nome);
  ++sonde;
  nanosecondi += costo_sonda;
  auto voce = Trova(nome);
  return voce != voci.end() && !voce->second.cartella;
}

// Looks the name up without counting a probe or moving the clock. A regular file leaves the cause
// as it was.
void TSistemaFinto::PercheManca(const TTesto& nome) {
  auto voce = Trova(nome);
  if (voce == voci.end()) {
    Causa()->Annota(TFase::kAperturaOrigine, 2);
  } else if (voce->second.cartella) {
    Causa()->Rifiuta(TFase::kAperturaOrigine, TRifiuto::kNonRegolare);
  }
}

TTesto TSistemaFinto::Volume(const TTesto& nome) const {
  TTesto cartella = CartellaDi(nome);
  return altri_volumi.contains(cartella) ? cartella : TTesto();
}

TEsito TSistemaFinto::Prova(const char* operazione, const TTesto& nome,
                            bool sostituendo) {
  // Logged before anything can fail, so refused tries are in the log too. The hook then runs ahead
  // of the lookup and can still take or free the name.
  operazioni.emplace_back(operazione);
  if (prima_di_operare) prima_di_operare();
  if (operazioni_falliscono) return TEsito::kFallito;
  auto bersaglio = Trova(nome);
  // A taken name is kOccupato without replacing. When replacing, a file there is accepted and only
  // a folder gives kFallito. No entry is changed here; that is left to the caller.
  if (bersaglio != voci.end() && (!sostituendo || bersaglio->second.cartella)) {
    return sostituendo ? TEsito::kFallito : TEsito::kOccupato;
  }
  return TEsito::kFatto;
}

void TSistemaFinto::NelPasso(const char* chiamata) {
  if (passi == 0) fuori_dai_passi.emplace_back(chiamata);
}

TEsito TSistemaFinto::Rinomina(const TTesto& origine, const TTesto& nome,
                               bool sostituendo) {
  // Answered before Prova, so this refusal leaves no log entry and runs no hook. Between two
  // volumes the call goes on, to end in kAltroVolume if the name is free.
  if (!sostituendo && senza_esclusiva && Volume(origine) == Volume(nome)) {
    return TEsito::kInPiuPassi;
  }
  TEsito esito =
      Prova(sostituendo ? "sostituisci" : "sposta", nome, sostituendo);
  // The source is sought only after Prova, whose hook may have erased it; an iterator taken
  // earlier could dangle. A missing source gives kFallito even where the target is taken.
  auto sorgente = Trova(origine);
  if (sorgente == voci.end()) return TEsito::kFallito;
  if (esito == TEsito::kFatto && Volume(origine) != Volume(nome)) {
    return TEsito::kAltroVolume;
  }
  if (esito != TEsito::kFatto) return esito;
  // Taken out and erased before the new name is filled, so replacing a name with itself does not
  // lose the entry. The entry keeps its number, and so its print, across the rename.
  TVoce voce = std::move(sorgente->second);
  voci.erase(sorgente);
  voci[nome] = std::move(voce);
  return TEsito::kFatto;
}

TEsito TSistemaFinto::Riserva(const TTesto& nome) {
  NelPasso("riserva");
  const TEsito esito = Prova("riserva", nome, false);
  if (esito != TEsito::kFatto) return esito;
  // The fresh entry has number 0, so Impronta gives it a new one, by which GuardaRiserva later
  // knows it. If another entry replaces it under the same name, the numbers differ and the answer
  // is kOccupato.
  riserva_ = Impronta(&(voci[nome] = TVoce{}));
  if (dopo_la_riserva) dopo_la_riserva(nome);
  return esito;
}

TEsito TSistemaFinto::GuardaRiserva(const TTesto& nome) {
  auto voce = Trova(nome);
  return voce != voci.end() && Impronta(&voce->second) == riserva_
             ? TEsito::kFatto
             : TEsito::kOccupato;
}

void TSistemaFinto::LasciaRiserva(const TTesto& nome, bool togli) {
  // The entry goes only while it is still the reserved one; a file that has since replaced it
  // stays. The reservation is forgotten in either case.
  if (togli && GuardaRiserva(nome) == TEsito::kFatto) voci.erase(nome);
  riserva_ = TImpronta();
}

// The old target of a replacement, set aside under a hidden name.
class TSistemaFinto::TVecchioFinto final : public TVecchioBersaglio {
 public:
  TVecchioFinto(TSistemaFinto* sistema, TTesto nome, TTesto nascosto)
      : sistema_(sistema),
        nome_(std::move(nome)),
        nascosto_(std::move(nascosto)) {}

  // Each fails on demand, its first try only ("rimetti una volta") or
  // every one.
  bool Rimetti() override {
    if (Fallisce("rimetti")) return false;
    // Overwrites whatever holds the name now, including a new file put there by Scambia. The copy
    // carries the old number, so the restored target has its earlier print.
    sistema_->voci[nome_] = sistema_->voci[nascosto_];
    sistema_->voci.erase(nascosto_);
    return true;
  }
  bool Elimina() override {
    if (Fallisce("elimina")) return false;
    sistema_->voci.erase(nascosto_);
    return true;
  }
  TTesto Nascosto() const override {
    return nascosto_.substr(InizioNome(nascosto_));
  }

 private:
  bool Fallisce(const std::string& chiamata) {
    // A lasting fault is tested first and does not use up the single one. Erasing "rimetti una
    // volta" returns 1 at the first try, which fails, and 0 at the next, which goes through.
    if (sistema_->Guasto(chiamata.c_str())) return true;
    return sistema_->guasti.erase(chiamata + " una volta") > 0;
  }

  TSistemaFinto* sistema_;
  TTesto nome_;
  TTesto nascosto_;
};

// A new file holds the data of its source, read when it is written; it
// has no entry before it is named.
class TSistemaFinto::TNuovoFileFinto final : public TNuovoFile {
 public:
  TNuovoFileFinto(TSistemaFinto* sistema, TTesto origine, bool creato)
      : sistema_(sistema), origine_(std::move(origine)), creato_(creato) {}

  bool Creato() const override { return creato_; }

  bool CreaNascosto() override {
    sistema_->NelPasso("nome nascosto");
    creato_ = true;
    return true;
  }

  bool Riempi(TAvanzamento* avanzamento) override {
    auto sorgente = sistema_->Trova(origine_);
    // A folder can be renamed, not copied.
    if (!creato_ || sorgente == sistema_->voci.end() ||
        sorgente->second.cartella) {
      return false;
    }
    // Taken before the copy, so that Origine gives the print of the source as it was read, which
    // RimuoviSeIntatto can compare with the source later.
    impronta_ = sistema_->Impronta(&sorgente->second);
    voce_ = sorgente->second;
    voce_.file = 0;  // another file, with a number of its own
    // Without this the copy would share its source's number, and with equal sizes their prints
    // would be the same.
    voce_.numero = 0;
    const std::uint64_t totale = voce_.contenuto.size();
    // A size of 5 reports 0, 2 and 5, with half the duration added before each of the last two. An
    // empty source reports 0 three times and leaves the clock still.
    for (std::uint64_t fatti : {std::uint64_t{0}, totale / 2, totale}) {
      if (fatti != 0) sistema_->nanosecondi += sistema_->durata_copia / 2;
      if (avanzamento != nullptr) avanzamento->Avanza(fatti, totale);
    }
    ++sistema_->nuovi_file;
    return true;
  }

  bool Durevole() override { return !sistema_->Guasto("durevole"); }

  bool Nascondi() override {
    sistema_->NelPasso("nascondi");
    return true;
  }

  TEsito Nomina(const TTesto& nome, bool sostituendo) override {
    if (sostituendo) {
      sistema_->NelPasso("sostituisci copia");
    } else if (sistema_->senza_esclusiva) {
      // Returned before Prova, so the try is neither logged nor shown to the hook.
      return TEsito::kInPiuPassi;
    }
    const TEsito esito = sistema_->Prova(
        sostituendo ? "sostituisci copia" : "copia", nome, sostituendo);
    if (esito == TEsito::kFatto) {
      sistema_->passo_di[sostituendo ? "sostituisci copia" : "copia"] =
          sistema_->passo;
      // Copied rather than moved, so this object keeps its data after being named.
      sistema_->voci[nome] = voce_;
      nome_ = nome;
    }
    return esito;
  }

  bool NomeDurevole() override { return !sistema_->Guasto("nome durevole"); }

  TEsito Scambia(const TTesto& nome,
                 std::unique_ptr<TVecchioBersaglio>* vecchio) override {
    sistema_->NelPasso("scambia");
    if (sistema_->senza_scambio) return TEsito::kInPiuPassi;
    return DaParte("scambia", nome, vecchio, true);
  }

  TEsito MettiDaParte(const TTesto& nome,
                      std::unique_ptr<TVecchioBersaglio>* vecchio) override {
    sistema_->NelPasso("da parte");
    return DaParte("da parte", nome, vecchio, false);
  }

  void Togli() override {
    sistema_->voci.erase(nome_);
    nome_.clear();
  }

  void Finisci() override {}

  const TImpronta& Origine() const override { return impronta_; }

 private:
  // Sets the old target |nome| aside in |*vecchio| by |chiamata|, a call
  // that may fail on demand, and, |scambiando|, puts this file in its
  // place at once.
  TEsito DaParte(const char* chiamata, const TTesto& nome,
                 std::unique_ptr<TVecchioBersaglio>* vecchio, bool scambiando) {
    sistema_->operazioni.emplace_back(chiamata);
    if (sistema_->prima_di_operare) sistema_->prima_di_operare();
    auto bersaglio = sistema_->Trova(nome);
    // With no target, the result is kFatto but |*vecchio| is untouched and this file is not put in
    // place, even when |scambiando|.
    if (bersaglio == sistema_->voci.end()) return TEsito::kFatto;
    if (sistema_->operazioni_falliscono || sistema_->Guasto(chiamata) ||
        bersaglio->second.cartella) {
      return TEsito::kFallito;
    }
    const TTesto nascosto = Nascosto(nome);
    // Inserting into a map leaves its iterators valid, so |bersaglio| can still be used below.
    sistema_->voci[nascosto] = bersaglio->second;
    if (scambiando) {
      bersaglio->second = voce_;
      nome_ = nome;
    } else {
      sistema_->voci.erase(bersaglio);
    }
    *vecchio = std::make_unique<TVecchioFinto>(sistema_, nome, nascosto);
    return TEsito::kFatto;
  }

  // The hidden name an old target is set aside under, beside |nome|.
  static TTesto Nascosto(const TTesto& nome) {
    TTesto nascosto = CartellaDi(nome);
    // A name without a folder gets no slash, which would otherwise place the hidden name at the
    // root.
    if (!nascosto.empty()) nascosto += TestoUtf8("/");
    return nascosto + TestoUtf8(".tolbex-vecchio");
  }

  TSistemaFinto* sistema_;
  TTesto origine_;
  bool creato_;
  TVoce voce_;  // the data, once written
  TImpronta impronta_;
  TTesto nome_;  // the name it was given
};

std::unique_ptr<TNuovoFile> TSistemaFinto::NuovoFile(
    const TTesto& origine, const TTesto& /*destinazione*/, TScopo /*scopo*/) {
  auto sorgente = Trova(origine);
  // A folder can be renamed, not copied.
  if (sorgente == voci.end() || sorgente->second.cartella) return nullptr;
  // Where unnamed files exist the new file counts as created at once; otherwise Riempi fails until
  // CreaNascosto has been called.
  return std::make_unique<TNuovoFileFinto>(this, origine, !senza_anonimi);
}

TImpronta TSistemaFinto::Impronta(TVoce* voce) {
  // Numbers start at 1 and stay with the entry, so asking again gives the same print as long as
  // the size is unchanged.
  if (voce->numero == 0) voce->numero = ++ultimo_numero_;
  TImpronta impronta;
  impronta.file[0] = voce->numero;
  impronta.dimensione = voce->contenuto.size();
  return impronta;
}

bool TSistemaFinto::RimuoviSeIntatto(const TTesto& nome,
                                     const TImpronta& impronta) {
  auto voce = Trova(nome);
  // The end of the map is ruled out before the entry is read for its print. The step is recorded
  // only for a removal that happened.
  if (Guasto("rimuovi") || voce == voci.end() ||
      Impronta(&voce->second) != impronta) {
    return false;
  }
  voci.erase(voce);
  passo_di["rimuovi"] = passo;
  return true;
}

int TSistemaFinto::LarghezzaTerminale() {
  ++domande_terminale;
  return larghezza_terminale;
}

bool TSistemaFinto::MostraRiga(std::string_view riga) {
  if (passi > 0) ++righe_nei_passi;
  if (!righe_riescono) return false;
  righe.emplace_back(riga);
  return true;
}

bool TSistemaFinto::StessoFile(const TTesto& a, const TTesto& b) {
  auto voce_a = Trova(a);
  auto voce_b = Trova(b);
  if (voce_a == voci.end() || voce_b == voci.end()) return false;
  // Equal names suffice for an existing entry, even with file number 0; different names need the
  // same number other than 0.
  return a == b || (voce_a->second.file != 0 &&
                    voce_a->second.file == voce_b->second.file);
}

bool TSistemaFinto::ElencaCartella(const TTesto& cartella,
                                   const TPerVoce& per_voce,
                                   const TDopoParte& dopo_parte,
                                   TMaiuscole* maiuscole) {
  ++elenchi;
  if (!elenca) return false;
  *maiuscole = ignora_maiuscole ? TMaiuscole::kIgnorate : TMaiuscole::kDistinte;
  int nella_parte = 0;
  std::size_t parte = 0;
  std::vector<const std::pair<const TTesto, TVoce>*> in_ordine;
  // These pointers stay valid if a callback adds entries, which this listing then does not show,
  // but a callback must not erase an entry still to be visited.
  for (const auto& voce : voci) in_ordine.push_back(&voce);
  if (elenco_inverso) std::reverse(in_ordine.begin(), in_ordine.end());
  for (const auto* elencata : in_ordine) {
    const auto& [nome, voce] = *elencata;
    if (CartellaDi(nome) != cartella || voce.fuori_elenco) continue;
    // Charged with a part's first entry, so an empty folder costs nothing. With 4 entries a part,
    // |costo_parti| {100} and |costo_voce| 10, ten entries move the clock by 200, in parts of 4, 4
    // and 2.
    if (nella_parte == 0 && parte < costo_parti.size()) {
      nanosecondi += costo_parti[parte];
    }
    nanosecondi += costo_voce;
    per_voce(TVistaTesto(nome).substr(InizioNome(nome)),
             voce.collegamento ? TTipoVoce::kDaSondare
             : voce.cartella   ? TTipoVoce::kCartella
                               : TTipoVoce::kFile);
    if (++nella_parte == voci_per_parte) {
      nella_parte = 0;
      ++parte;
      ++parti;
      if (!dopo_parte()) return false;
    }
  }
  // Closes a part left short. Eight entries in parts of 4 leave nothing here, and an empty folder
  // returns true without any call of |dopo_parte|.
  if (nella_parte > 0) {
    ++parti;
    if (!dopo_parte()) return false;
  }
  return true;
}

bool TSistemaFinto::InterrogaVolume(const TTesto& /*cartella*/) {
  ++domande_volume;
  nanosecondi += costo_volume;
  // A cost of 0 means no answer, yet the question has been counted.
  return costo_volume != 0;
}

bool TSistemaFinto::LeggiMomentoLocale(TMomentoLocale* momento) {
  if (!momento_valido) return false;
  *momento = momento_locale;
  return true;
}

bool TFonteLocaleFinta::LeggiDato(std::uint32_t dato, std::u16string* testo) {
  auto trovata = dati.find(dato);
  if (trovata == dati.end()) return false;
  *testo = trovata->second;
  return true;
}

bool TFonteLocaleFinta::DataEra(int anno, int mese, int giorno,
                                std::u16string_view immagine,
                                std::u16string* testo) {
  // Stored before the lookup, so the date of a request is kept even when its picture is not found;
  // |*testo| is then left unchanged.
  anno_era = anno;
  mese_era = mese;
  giorno_era = giorno;
  auto trovata = ere.find(immagine);
  if (trovata == ere.end()) return false;
  *testo = trovata->second;
  return true;
}

}  // namespace tolbex
