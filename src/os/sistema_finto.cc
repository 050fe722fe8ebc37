// Copyright 2026 The tolbex developers.

#include "os/sistema_finto.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tolbex {

// Plays an operating system in memory, its methods reading and changing public fields that a test
// sets beforehand and inspects afterwards. Putting a file in place takes two steps: PreparaCopia
// or PreparaSpostamento returns a TFileFinto, and the entry map changes when Colloca or
// Sostituisci is called on that object. It keeps a plain pointer to the system, which must outlive
// it. Probes, copies, moves and same-file checks look names up through Trova, while adding and
// listing use exact names.
TTipoUscita TSistemaFinto::ApriUscita() {
  ++aperture;
  return tipo_uscita;
}

// A negative count is never decremented, so it allows writes without end. Starting from 2, two
// writes are kept (2, 1, 0) and the third returns the error code, leaving the blocks untouched.
int TSistemaFinto::ScriviUscita(std::string_view dati) {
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
  // Replaces the whole entry, so adding a name again also resets its link, file number and listing
  // flags.
  voci[TestoUtf8(nome)] = TVoce{false, std::move(contenuto)};
}

void TSistemaFinto::AggiungiCartella(std::string_view nome) {
  voci[TestoUtf8(nome)] = TVoce{true, ""};
}

std::map<TTesto, TSistemaFinto::TVoce>::iterator TSistemaFinto::Trova(
    const TTesto& nome) {
  if (!ignora_maiuscole) return voci.find(nome);
  // Folds ASCII letters alone; accented ones still have to match exactly.
  auto minuscola = [](TCarattere c) {
    return c >= 'A' && c <= 'Z' ? static_cast<TCarattere>(c - 'A' + 'a') : c;
  };
  // Names differing only in case can coexist in the map; the first in its order wins. Passing both
  // ends of each name to std::equal keeps a mere prefix from matching.
  for (auto voce = voci.begin(); voce != voci.end(); ++voce) {
    if (std::equal(voce->first.begin(), voce->first.end(), nome.begin(),
                   nome.end(), [&](TCarattere a, TCarattere b) {
                     return minuscola(a) == minuscola(b);
                   })) {
      return voce;
    }
  }
  return voci.end();
}

bool TSistemaFinto::EsisteFile(const TTesto& nome) {
  // The hook comes before the lookup, so a file it adds or removes already counts for this probe.
  if (alla_sonda) alla_sonda(nome);
  ++sonde;
  nanosecondi += costo_sonda;
  auto voce = Trova(nome);
  return voce != voci.end() && !voce->second.cartella;
}

// A copy holds the data it read; a move reads nothing before it is placed.
class TSistemaFinto::TFileFinto final : public TFileDaCollocare {
 public:
  // A null |copia| marks a move. Otherwise the entry is copied here, and the pointer is not needed
  // afterwards.
  TFileFinto(TSistemaFinto* sistema, TTesto origine, const TVoce* copia)
      : sistema_(sistema),
        origine_(std::move(origine)),
        copia_(copia != nullptr),
        voce_(copia != nullptr ? *copia : TVoce()) {}

  TEsito Colloca(const TTesto& nome) override {
    return Metti(copia_ ? "copia" : "sposta", nome, false);
  }

  bool Sostituisci(const TTesto& nome) override {
    return Metti(copia_ ? "sostituisci copia" : "sostituisci", nome, true) ==
           TEsito::kFatto;
  }

 private:
  TEsito Metti(const char* operazione, const TTesto& nome, bool sostituendo) {
    // Logged ahead of every check, so failed tries appear too.
    sistema_->operazioni.emplace_back(operazione);
    if (sistema_->prima_di_operare) sistema_->prima_di_operare();
    // Looked up after the hook, which may have erased or added entries; an iterator taken earlier
    // could be dangling. A copy goes on without its source, a move cannot.
    auto sorgente = sistema_->Trova(origine_);
    if (sistema_->operazioni_falliscono ||
        (!copia_ && sorgente == sistema_->voci.end())) {
      return TEsito::kFallito;
    }
    auto bersaglio = sistema_->Trova(nome);
    // Colloca stops at any existing entry with kOccupato; Sostituisci stops only at a folder, with
    // kFallito.
    if (bersaglio != sistema_->voci.end() &&
        (!sostituendo || bersaglio->second.cartella)) {
      return sostituendo ? TEsito::kFallito : TEsito::kOccupato;
    }
    if (!copia_) {
      // The entry is saved before the erase invalidates |sorgente|, and stored after it, so a move
      // replacing its own name keeps the entry.
      voce_ = sorgente->second;
      sistema_->voci.erase(sorgente);
    }
    sistema_->voci[nome] = voce_;
    return TEsito::kFatto;
  }

  TSistemaFinto* sistema_;
  TTesto origine_;
  bool copia_;
  TVoce voce_;  // a copy's data
};

std::unique_ptr<TFileDaCollocare> TSistemaFinto::PreparaCopia(
    const TTesto& origine, const TTesto& /*destinazione*/,
    TAvanzamento* avanzamento) {
  auto sorgente = Trova(origine);
  // A folder can be renamed, not copied.
  if (sorgente == voci.end() || sorgente->second.cartella) return nullptr;
  const std::uint64_t totale = sorgente->second.contenuto.size();
  // For 5 bytes the progress is 0, 2, then 5 of 5, with half the duration added before each of the
  // last two. An empty file reports 0 of 0 three times and takes no time.
  for (std::uint64_t fatti : {std::uint64_t{0}, totale / 2, totale}) {
    if (fatti != 0) nanosecondi += durata_copia / 2;
    if (avanzamento != nullptr) avanzamento->Avanza(fatti, totale);
  }
  return std::make_unique<TFileFinto>(this, origine, &sorgente->second);
}

std::unique_ptr<TFileDaCollocare> TSistemaFinto::PreparaSpostamento(
    const TTesto& origine, const TTesto& /*destinazione*/,
    TAvanzamento* /*avanzamento*/) {
  // The source is not checked here: if missing, it shows as kFallito on placement.
  return std::make_unique<TFileFinto>(this, origine, nullptr);
}

int TSistemaFinto::LarghezzaTerminale() {
  ++domande_terminale;
  return larghezza_terminale;
}

bool TSistemaFinto::MostraRiga(std::string_view riga) {
  if (!righe_riescono) return false;
  righe.emplace_back(riga);
  return true;
}

bool TSistemaFinto::StessoFile(const TTesto& a, const TTesto& b) {
  auto voce_a = Trova(a);
  auto voce_b = Trova(b);
  if (voce_a == voci.end() || voce_b == voci.end()) return false;
  // Number 0 is excluded, or any two unnumbered files would pass for the same one.
  return a == b || (voce_a->second.file != 0 &&
                    voce_a->second.file == voce_b->second.file);
}

bool TSistemaFinto::ElencaCartella(const TTesto& cartella,
                                   const TPerVoce& per_voce) {
  ++elenchi;
  // A listing is compared by exact names: not where case is ignored.
  if (!elenca || ignora_maiuscole) return false;
  for (const auto& [nome, voce] : voci) {
    if (CartellaDi(nome) != cartella || voce.fuori_elenco) continue;
    // Runs while the map is being walked, so the callback must not erase the entry it is given.
    // The link test comes first: a folder marked as a link is still reported as kDaSondare.
    per_voce(TVistaTesto(nome).substr(InizioNome(nome)),
             voce.collegamento ? TTipoVoce::kDaSondare
             : voce.cartella   ? TTipoVoce::kCartella
                               : TTipoVoce::kFile);
  }
  // A folder with no entries, even one never added, also gives true, without any callback.
  return true;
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
  // Recorded before the lookup, so a request that fails leaves its date as well.
  anno_era = anno;
  mese_era = mese;
  giorno_era = giorno;
  auto trovata = ere.find(immagine);
  if (trovata == ere.end()) return false;
  *testo = trovata->second;
  return true;
}

}  // namespace tolbex
