// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT

#include "naming/sonde.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <ratio>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "naming/suffissi.h"
#include "os/ascii.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// --- when one listing answers the probes still to come
//
// The search probes one name at a time: 1, 11, 21, ... while they are
// taken, then down from the first free one to the last taken. Where a
// probe costs more than reading the ten entries of the folder that it
// stands for, one listing of the folder answers the probes still to come at
// once; their answers are the same. After kSondeDiMisura probes, the median
// of the times they took (the first kSondeNonMisurate untimed), p, decides, so
// that one probe the system happened to hold up does not:
// - What a probe and a listed entry cost depends on where they are
//   answered, which the probes' time tells against the time of one request
//   that the file system must answer itself (TSistema::InterrogaVolume), r.
//   A probe that a cache in front of the file system answers (the
//   kernel's, a FUSE daemon's, a network client's) costs a fraction of r
//   (p below r / kDivisoreRichiesta, a half), while a listing of a folder
//   that has changed since (a number was added) goes to the file system
//   again and pays its price for every entry: the search goes on probing.
// - Where the file system answered the probes itself, a listing brings
//   many entries a request. In a large folder, as its own size foretells
//   (kVociGrande entries of kByteVoce bytes; the more entries, the more
//   probes a search may need), the search reads the listing's first three
//   parts, some hundreds of entries each, and goes on where the second or
//   the third cost less an entry than a tenth of p (kParteCara aside): the
//   price of an entry in this folder on this machine, 0.07 (xfs) to 0.3 us
//   (tmpfs) locally, and next to nothing on a network share, where the
//   first part fetched the whole folder (sshfs, SMB: 13 to 28 us an entry).
//   The first part is not timed, as what going on costs is the later
//   ones': it may have paid for all. Of the two timed, the quicker counts:
//   chance can only slow a part. Elsewhere the listing stops there and the
//   search probes; what those parts cost is a few hundred entries' price,
//   against the thousands of probes such a folder may ask.
// - In a smaller folder, or one whose size is not known, the listing is
//   read whole once p passes ten entries at kNanosecondiPerVoce, the least
//   a listed entry costs on the machines measured (bench/README.md): there
//   either way costs little, and a network share's probes, 165 to 760 us
//   where the server answers them, always pass it.
// - The probes that the run before made too may be answered by a cache and
//   the next ones not: the search looks at the median of each further
//   kSondeDiMisura probes, and decides again where it has grown kVolteCara
//   times the first, as no chance delay makes a median of several grow so.
//   A folder read late is read mostly for the names already probed, so
//   this is for probes that turned dear, not for those that were near the
//   price of a listing from the start.
constexpr int kSondeDiMisura = 8;
// The first probes are not timed: a search among up to ten numbered names
// makes three, and need not read the clock, whose first reading costs the
// process two pages more (the vDSO's code and data). The first look then
// takes the median of the other five, so that it comes as early as ever: on
// a share each probe before it costs a request to the server.
constexpr int kSondeNonMisurate = 3;
constexpr std::uint64_t kVolteCara = 4;
constexpr std::uint64_t kNanosecondiPerVoce = 300;
constexpr std::uint64_t kSondaCara =
    static_cast<std::uint64_t>(kPassoSonde) * kNanosecondiPerVoce;
constexpr std::uint64_t kDivisoreRichiesta = 2;
constexpr std::uint64_t kByteVoce = 32;
constexpr std::uint64_t kVociGrande = 16384;
// An entry of the first parts, small reads, costs more than one of the
// large reads that follow them: on the machine measured 1.0 to 1.3 times
// (tmpfs), 1.2 to 2.5 (ext4, with what the kernel's memory holds), 1.8
// (xfs), the listing's start being cold. The rule takes a third off their
// price.
using kParteCara = std::ratio<3, 2>;

// What one request that the file system holding |cartella| answers itself
// costs, in ns; 0 where it cannot be asked, so that the probes' time alone
// decides. Timed twice, and the quicker counts: chance can only slow it.
std::uint64_t CostoRichiesta(TSistema* sistema, const TTesto& cartella) {
  std::uint64_t costo = std::numeric_limits<std::uint64_t>::max();
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t prima = sistema->Nanosecondi();
    if (!sistema->InterrogaVolume(cartella)) return 0;
    costo = std::min(costo, sistema->Nanosecondi() - prima);
  }
  return costo;
}

// What the rule above tells the search to do next.
enum class TScelta {
  kSondare,   // go on probing
  kElencare,  // read the listing
  kProvare,   // read the listing, unless its first parts cost too much
};

// What a search has measured of its probes in one folder, and the rule
// above, which tells from it when a listing should answer the rest.
class TMisuraSonde {
 public:
  TMisuraSonde(TSistema* sistema, TTesto cartella)
      : sistema_(sistema), cartella_(std::move(cartella)) {}

  // The time one probe took.
  void Nota(std::uint64_t nanosecondi) {
    tempi_[static_cast<std::size_t>(sonde_++)] = nanosecondi;
  }

  // Whether, by what the probes noted so far tell, the probes still to come
  // are cheaper answered by one listing of the folder. It looks once every
  // kSondeDiMisura probes, the first time after those of them that are
  // timed.
  TScelta Scegli() {
    const bool prima_volta = prima_mediana_ == 0;
    const int dovute =
        prima_volta ? kSondeDiMisura - kSondeNonMisurate : kSondeDiMisura;
    if (sonde_ < dovute) return TScelta::kSondare;
    auto* mezzo = tempi_.begin() + sonde_ / 2;
    std::nth_element(tempi_.begin(), mezzo, tempi_.begin() + sonde_);
    mediana_ = *mezzo;
    sonde_ = 0;
    if (prima_volta) {
      prima_mediana_ = std::max<std::uint64_t>(mediana_, 1);
      grande_ =
          sistema_->DimensioneCartella(cartella_) / kByteVoce >= kVociGrande;
    } else if (mediana_ < kVolteCara * prima_mediana_) {
      return TScelta::kSondare;
    }
    if (!grande_ && mediana_ <= kSondaCara) return TScelta::kSondare;
    if (richiesta_ == kNonChiesta) {
      richiesta_ = CostoRichiesta(sistema_, cartella_);
    }
    if (kDivisoreRichiesta * mediana_ < richiesta_) return TScelta::kSondare;
    return grande_ ? TScelta::kProvare : TScelta::kElencare;
  }

  // Whether a listing whose part read |voci| entries in |nanosecondi| costs
  // less an entry than the probes do for each kPassoSonde numbers, the large
  // reads that follow the first parts costing kParteCara less an entry.
  bool ConvieneElencare(std::uint64_t voci, std::uint64_t nanosecondi) const {
    return kParteCara::den * static_cast<std::uint64_t>(kPassoSonde) *
               nanosecondi <
           kParteCara::num * mediana_ * voci;
  }

 private:
  static constexpr std::uint64_t kNonChiesta =
      std::numeric_limits<std::uint64_t>::max();

  TSistema* sistema_;
  TTesto cartella_;
  // The times of the probes since the last look, and how many there are.
  std::array<std::uint64_t, kSondeDiMisura> tempi_{};
  int sonde_ = 0;
  // The median the first look saw; 0 before.
  std::uint64_t prima_mediana_ = 0;
  // The median of those the last look saw.
  std::uint64_t mediana_ = 0;
  // Whether the folder's size foretells many entries, asked at the first
  // look.
  bool grande_ = false;
  // What a request the file system answers itself costs (CostoRichiesta),
  // asked once, when first needed.
  std::uint64_t richiesta_ = kNonChiesta;
};

// The numbered names of one name that a listing of its folder holds, each
// with what the listing says of it.
class TNumerati {
 public:
  // Lists the folder of |nome|; false when it cannot be listed, or when its
  // names cannot be compared as a probe compares them: a folder that
  // ignores case, where an entry has other than ASCII characters.
  bool Leggi(TSistema* sistema, const TTesto& nome, int cifre,
             const TDopoParte& dopo_parte) {
    const std::size_t punto = nome.size() - EstraiEstensione(nome).size();
    const std::size_t inizio = InizioNome(nome);
    prima_ = nome.substr(inizio, punto - inizio) + TCarattere('_');
    dopo_ = nome.substr(punto);
    cifre_ = static_cast<std::size_t>(cifre);
    TMaiuscole maiuscole = TMaiuscole::kDistinte;
    if (!sistema->ElencaCartella(
            CartellaDi(nome),
            [this](TVistaTesto voce, TTipoVoce tipo) { Aggiungi(voce, tipo); },
            dopo_parte, &maiuscole)) {
      return false;
    }
    ignora_maiuscole_ = maiuscole == TMaiuscole::kIgnorate;
    return !ignora_maiuscole_ || !fuori_ascii_;
  }

  // How many entries the listing has read so far.
  std::uint64_t Voci() const { return voci_; }

  // Makes room for numbers up to twice the largest read so far, so that
  // what the listing's next entries cost is not that of the room they need:
  // a folder lists its names in an order of its own (a hash's, the newest
  // first), and a few hundred entries have most often shown the largest.
  void FaiPosto() { file_.resize(std::min(kMassimoFile, 2 * file_.size())); }

  // What the listing says of number |n|: absent, a file, a folder, or an
  // entry to be probed.
  bool Presente(std::int32_t n, TTipoVoce* tipo) const {
    if (static_cast<std::size_t>(n) < file_.size() &&
        file_[static_cast<std::size_t>(n)]) {
      *tipo = TTipoVoce::kFile;
      return true;
    }
    std::uint8_t voce = kAssente;
    if (auto altra = altre_.find(n); altra != altre_.end()) {
      voce = altra->second;
    }
    // A name that differs from the number's only by case is another name
    // where case is told apart.
    if (voce == kAssente || (voce & kAltroCaso && !ignora_maiuscole_)) {
      return false;
    }
    *tipo = static_cast<TTipoVoce>(voce & ~kAltroCaso);
    return true;
  }

 private:
  // Keeps |voce| when it is the numbered name of some n, the case of its
  // ASCII letters aside: prefix, hexadecimal digits as TestoEsadecimale
  // writes them, suffix; marked kAltroCaso where that case differs.
  void Aggiungi(TVistaTesto voce, TTipoVoce tipo) {
    ++voci_;
    using TSenzaSegno = std::make_unsigned_t<TCarattere>;
    fuori_ascii_ =
        fuori_ascii_ || std::any_of(voce.begin(), voce.end(), [](TCarattere c) {
          return static_cast<TSenzaSegno>(c) >= 0x80;
        });
    if (voce.size() < prima_.size() + cifre_ + dopo_.size()) return;
    bool esatto = true;
    if (!Uguali(voce.substr(0, prima_.size()), prima_, &esatto) ||
        !Uguali(voce.substr(voce.size() - dopo_.size()), dopo_, &esatto)) {
      return;
    }
    const TCarattere* c = voce.data() + prima_.size();
    const TCarattere* fine = voce.data() + voce.size() - dopo_.size();
    const auto lunghezza = static_cast<std::size_t>(fine - c);
    // No zeros in front beyond the least number of digits, and no more
    // digits than a positive 32-bit number needs.
    if (lunghezza > cifre_ && *c == '0') return;
    if (lunghezza > std::max<std::size_t>(cifre_, 8)) return;
    std::uint64_t n = 0;
    for (; c < fine; ++c) {
      const TCarattere maiuscola = MaiuscolaAscii(*c);
      esatto = esatto && maiuscola == *c;
      auto cifra = static_cast<unsigned>(maiuscola - '0');
      if (cifra > 9) {
        cifra = static_cast<unsigned>(maiuscola - 'A') + 10;
        if (cifra < 10 || cifra > 15) return;
      }
      n = n * 16 + cifra;
    }
    if (n >
        static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return;
    }
    // Numbers run from 1 up with few gaps, and nearly all are files named
    // exactly so: those go in a table of one bit a number, small enough
    // for the processor's cache whatever the order the folder lists them
    // in; the rest in a map. The name itself, where both are listed, wins
    // over one in another case.
    const auto indice = static_cast<std::size_t>(n);
    if (esatto && tipo == TTipoVoce::kFile && indice < kMassimoFile) {
      if (indice >= file_.size()) {
        file_.resize(std::max(indice + 1, file_.size() * 2));
      }
      file_[indice] = true;
      return;
    }
    const auto valore = static_cast<std::uint8_t>(
        static_cast<std::uint8_t>(tipo) | (esatto ? 0 : kAltroCaso));
    std::uint8_t& posto =
        altre_.try_emplace(static_cast<std::int32_t>(n), kAssente)
            .first->second;
    if (posto == kAssente || posto & kAltroCaso) posto = valore;
  }

  // Whether |a| and |b| are equal, the case of their ASCII letters aside;
  // |esatto| turns false where that case differs.
  static bool Uguali(TVistaTesto a, TVistaTesto b, bool* esatto) {
    if (a == b) return true;
    if (!std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](TCarattere x, TCarattere y) {
                      return MaiuscolaAscii(x) == MaiuscolaAscii(y);
                    })) {
      return false;
    }
    *esatto = false;
    return true;
  }

  static constexpr std::uint8_t kAssente = 0xFF;
  static constexpr std::uint8_t kAltroCaso = 0x40;  // beside a TTipoVoce
  static constexpr std::size_t kMassimoFile = std::size_t{1} << 25;

  TTesto prima_;  // the name's stem without folders, and "_"
  TTesto dopo_;   // the name's extension
  std::size_t cifre_ = 0;
  bool ignora_maiuscole_ = false;
  bool fuori_ascii_ = false;  // some entry has other than ASCII characters
  std::uint64_t voci_ = 0;    // entries read
  std::vector<bool> file_;    // by number: a file of exactly that name
  // The other entries by number: a TTipoVoce, kAltroCaso beside it where
  // the case differs.
  std::unordered_map<std::int32_t, std::uint8_t> altre_;
};

}  // namespace

// What TSonde holds: the probes' measure and, once read, the listing.
class TStatoSonde {
 public:
  TStatoSonde(TSistema* sistema, const TTesto& nome, int cifre, bool elenca)
      : sistema_(sistema),
        nome_(nome),
        cifre_(cifre),
        misura_(sistema, CartellaDi(nome)),
        provata_(!elenca) {}

  bool Esiste(std::int32_t n) {
    if (!provata_) {
      if (const TScelta scelta = misura_.Scegli();
          scelta != TScelta::kSondare) {
        provata_ = true;
        elencata_ = Elenca(scelta == TScelta::kProvare);
      }
    }
    TTipoVoce tipo = TTipoVoce::kDaSondare;
    if (elencata_ &&
        (!numerati_.Presente(n, &tipo) || tipo != TTipoVoce::kDaSondare)) {
      const bool c_e = tipo == TTipoVoce::kFile;
      if (!c_e) libero_sondato_ = false;
      return c_e;
    }
    const TTesto candidato =
        NomeNumerato(nome_, static_cast<std::uint32_t>(n), cifre_);
    bool c_e;
    if (provata_ || ++sonde_ <= kSondeNonMisurate) {
      c_e = sistema_->EsisteFile(candidato);
    } else {
      const std::uint64_t prima = sistema_->Nanosecondi();
      c_e = sistema_->EsisteFile(candidato);
      misura_.Nota(sistema_->Nanosecondi() - prima);
    }
    if (!c_e) libero_sondato_ = true;
    return c_e;
  }

  // Whether the last number found free was found so by a probe, not read
  // from the listing.
  bool LiberoSondato() const { return libero_sondato_; }

 private:
  // Reads the listing; where |provando|, stops it after its third part
  // should neither that part nor the second cost less an entry than the
  // probes.
  bool Elenca(bool provando) {
    int parti = 0;
    std::uint64_t inizio = 0;
    std::uint64_t voci = 0;
    bool conviene = false;
    return numerati_.Leggi(sistema_, nome_, cifre_, [&]() {
      if (!provando || ++parti > 3) return true;
      if (parti == 1) {
        numerati_.FaiPosto();
      } else {
        conviene = conviene ||
                   misura_.ConvieneElencare(numerati_.Voci() - voci,
                                            sistema_->Nanosecondi() - inizio);
        if (parti == 3) return conviene;
      }
      voci = numerati_.Voci();
      inizio = sistema_->Nanosecondi();
      return true;
    });
  }

  TSistema* sistema_;
  const TTesto& nome_;
  const int cifre_;
  TMisuraSonde misura_;
  int sonde_ = 0;                // probes made
  bool libero_sondato_ = false;  // see LiberoSondato
  bool provata_;                 // the listing was tried: no more timing
  bool elencata_ = false;        // and it answers
  TNumerati numerati_;
};

TSonde::TSonde(TSistema* sistema, const TTesto& nome, int cifre, bool elenca)
    : stato_(std::make_unique<TStatoSonde>(sistema, nome, cifre, elenca)) {}

TSonde::~TSonde() = default;

bool TSonde::Esiste(std::int32_t n) { return stato_->Esiste(n); }

bool TSonde::LiberoSondato() const { return stato_->LiberoSondato(); }

}  // namespace tolbex
