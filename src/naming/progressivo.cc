// Copyright 2026 The tolbex developers.

#include "naming/progressivo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "naming/suffissi.h"
#include "os/ascii.h"
#include "os/eccezioni.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

// The step of the probes on the way up.
constexpr std::int32_t kPasso = 10;

TTesto Candidato(const TTesto& nome, std::int32_t n, int cifre) {
  return InserisciSuffisso(
      nome, TestoEsadecimale(static_cast<std::uint32_t>(n), cifre));
}

// --- when one listing answers the probes still to come
//
// The search probes one name at a time: 1, 11, 21, ... while they are
// taken, then down from the first free one to the last taken. Where a
// probe costs more than reading the ten entries of the folder that it
// stands for, one listing of the folder answers the probes still to come at
// once; their answers are the same. After kSondeDiMisura probes the median
// of the times they took, p, decides, so that one probe the system happened
// to hold up does not:
// - A listing costs about 0.22 (100,000 entries) to 0.34 (10,000) us for
//   each entry it reads on a local disk (ext4), the least it costs anywhere:
//   where p is below ten such entries (kSondaCara), the search probes.
// - Above that, what a listing costs depends on where the probes were
//   answered, which their time tells against the time of one request that
//   the file system must answer itself (TSistema::InterrogaVolume), r. A
//   probe the file system answers costs about such a request (p near r),
//   and a listing, which brings many entries a request, is the cheaper: the
//   search lists where p is at least r / kDivisoreRichiesta (a half). A
//   probe that a cache in front of the file system answers (the kernel's, a
//   FUSE daemon's, a network client's) costs a fraction of r, while a
//   listing of a folder that has changed since (a number was added) goes to
//   the file system again and pays its price for every entry: the search
//   goes on probing.
//   On a network share a listing costs 13 (sshfs) to 28 (SMB) us an entry,
//   a probe the server answers 165 to 760 us, one a cache answers 2 to 30
//   us (see bench/README.md).
// - The probes that the run before made too may be answered by a cache and
//   the next ones not: the search looks at the median of each further
//   kSondeDiMisura probes, and decides again where it has grown kVolteCara
//   times the first, as no chance delay makes a median of several grow so.
//   A folder read late is read mostly for the names already probed, so
//   this is for probes that turned dear, not for those that were near the
//   price of a listing from the start.
constexpr int kSondeDiMisura = 8;
constexpr std::uint64_t kVolteCara = 4;
constexpr std::uint64_t kNanosecondiPerVoce = 300;
constexpr std::uint64_t kSondaCara =
    static_cast<std::uint64_t>(kPasso) * kNanosecondiPerVoce;
constexpr std::uint64_t kDivisoreRichiesta = 2;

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

  // True when, by what the probes noted so far tell, the probes still to
  // come are cheaper answered by one listing of the folder. It looks once
  // every kSondeDiMisura probes.
  bool Elencare() {
    if (sonde_ < kSondeDiMisura) return false;
    sonde_ = 0;
    auto* mezzo = tempi_.begin() + kSondeDiMisura / 2;
    std::nth_element(tempi_.begin(), mezzo, tempi_.end());
    const std::uint64_t mediana = *mezzo;
    const bool prima_volta = prima_mediana_ == 0;
    if (prima_volta) prima_mediana_ = std::max<std::uint64_t>(mediana, 1);
    if (mediana <= kSondaCara ||
        (!prima_volta && mediana < kVolteCara * prima_mediana_)) {
      return false;
    }
    if (richiesta_ == kNonChiesta) {
      richiesta_ = CostoRichiesta(sistema_, cartella_);
    }
    return kDivisoreRichiesta * mediana >= richiesta_;
  }

 private:
  static constexpr std::uint64_t kNonChiesta =
      std::numeric_limits<std::uint64_t>::max();

  TSistema* sistema_;
  TTesto cartella_;
  // The times of the probes since the last look, and how many there are.
  std::array<std::uint64_t, kSondeDiMisura> tempi_{};
  int sonde_ = 0;
  // The median of the first kSondeDiMisura probes; 0 before.
  std::uint64_t prima_mediana_ = 0;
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
  bool Leggi(TSistema* sistema, const TTesto& nome, int cifre) {
    const std::size_t punto = nome.size() - EstraiEstensione(nome).size();
    const std::size_t inizio = InizioNome(nome);
    prima_ = nome.substr(inizio, punto - inizio) + TCarattere('_');
    dopo_ = nome.substr(punto);
    cifre_ = static_cast<std::size_t>(cifre);
    TMaiuscole maiuscole = TMaiuscole::kDistinte;
    if (!sistema->ElencaCartella(
            CartellaDi(nome),
            [this](TVistaTesto voce, TTipoVoce tipo) { Aggiungi(voce, tipo); },
            &maiuscole)) {
      return false;
    }
    ignora_maiuscole_ = maiuscole == TMaiuscole::kIgnorate;
    return !ignora_maiuscole_ || !fuori_ascii_;
  }

  // What the listing says of number |n|: absent, a file, a folder, or an
  // entry to be probed.
  bool Presente(std::int32_t n, TTipoVoce* tipo) const {
    std::uint8_t voce = kAssente;
    if (static_cast<std::size_t>(n) < fitti_.size()) {
      voce = fitti_[static_cast<std::size_t>(n)];
    } else if (auto sparsa = sparsi_.find(n); sparsa != sparsi_.end()) {
      voce = sparsa->second;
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
    const auto valore = static_cast<std::uint8_t>(
        static_cast<std::uint8_t>(tipo) | (esatto ? 0 : kAltroCaso));
    // Numbers run from 1 up with few gaps, so most go in a table indexed
    // by the number itself. The name itself, where both are listed, wins
    // over one in another case.
    const auto indice = static_cast<std::size_t>(n);
    std::uint8_t* posto;
    if (indice < kMassimoFitti) {
      if (indice >= fitti_.size()) {
        fitti_.resize(std::max(indice + 1, fitti_.size() * 2), kAssente);
      }
      posto = &fitti_[indice];
    } else {
      posto = &sparsi_.try_emplace(static_cast<std::int32_t>(n), kAssente)
                   .first->second;
    }
    if (*posto == kAssente || *posto & kAltroCaso) *posto = valore;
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
  static constexpr std::size_t kMassimoFitti = std::size_t{1} << 22;

  TTesto prima_;  // the name's stem without folders, and "_"
  TTesto dopo_;   // the name's extension
  std::size_t cifre_ = 0;
  bool ignora_maiuscole_ = false;
  bool fuori_ascii_ = false;  // some entry has other than ASCII characters
  std::vector<std::uint8_t> fitti_;  // by number: a TTipoVoce or kAssente
  std::unordered_map<std::int32_t, std::uint8_t> sparsi_;
};

// The probes of one search: whether numbered names exist, asked one at a
// time by EsisteFile's rule, or, once the rule says so, answered from one
// listing of the folder, which answers the same for every entry but links.
class TSonde {
 public:
  TSonde(TSistema* sistema, const TTesto& nome, int cifre)
      : sistema_(sistema),
        nome_(nome),
        cifre_(cifre),
        misura_(sistema, CartellaDi(nome)) {}

  bool Esiste(std::int32_t n) {
    if (!provata_ && misura_.Elencare()) {
      provata_ = true;
      elencata_ = numerati_.Leggi(sistema_, nome_, cifre_);
    }
    TTipoVoce tipo = TTipoVoce::kDaSondare;
    if (elencata_ && !numerati_.Presente(n, &tipo)) return false;
    if (tipo != TTipoVoce::kDaSondare) return tipo == TTipoVoce::kFile;
    const TTesto candidato = Candidato(nome_, n, cifre_);
    if (provata_) return sistema_->EsisteFile(candidato);
    const std::uint64_t prima = sistema_->Nanosecondi();
    const bool c_e = sistema_->EsisteFile(candidato);
    misura_.Nota(sistema_->Nanosecondi() - prima);
    return c_e;
  }

 private:
  TSistema* sistema_;
  const TTesto& nome_;
  const int cifre_;
  TMisuraSonde misura_;
  bool provata_ = false;   // the listing was tried: no more timing
  bool elencata_ = false;  // and it answers
  TNumerati numerati_;
};

}  // namespace

TTesto AggiungiProgressivo(TSistema* sistema, const TTesto& nome, int cifre) {
  TSonde sonde(sistema, nome, cifre);
  std::int32_t n = 1;
  // Stepping by ten while the candidates exist.
  while (sonde.Esiste(n)) {
    if (n > std::numeric_limits<std::int32_t>::max() - kPasso) {
      throw EIntOverflow(IndirizzoDi(&AggiungiProgressivo));
    }
    n += kPasso;
  }
  // Down from the missing one to the last that exists.
  for (--n; n > 0 && !sonde.Esiste(n); --n) {
  }
  return Candidato(nome, n + 1, cifre);
}

}  // namespace tolbex
