// Copyright 2026 The tolbex developers.

#include "naming/suffissi.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "os/ascii.h"
#include "os/eccezioni.h"
#include "os/sistema.h"
#include "os/testo.h"

namespace tolbex {

namespace {

constexpr TCarattere kPunto = '.';
constexpr std::int32_t kPasso = 10;

// Position of the last delimiter of |nome|, or npos.
std::size_t UltimoDelimitatore(const TTesto& nome) {
  for (std::size_t i = nome.size(); i-- > 0;) {
    if (nome[i] == kPunto ||
        (nome[i] != 0 && kSeparatoriCartella.find(nome[i]) != TTesto::npos)) {
      return i;
    }
  }
  return TTesto::npos;
}

TTesto Candidato(const TTesto& nome, std::int32_t n, int cifre) {
  return InserisciSuffisso(
      nome, TestoEsadecimale(static_cast<std::uint32_t>(n), cifre));
}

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
//   search lists where p is at least half of r. A probe that a cache in
//   front of the file system answers (the kernel's, a FUSE daemon's, a
//   network client's) costs a fraction of r, while a listing of a folder
//   that has changed since (a number was added) goes to the file system
//   again and pays its price for every entry: the search goes on probing.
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

// What one request that the file system holding the folder of |nome|
// answers itself costs, in ns; 0 where it cannot be asked, so that the
// probes' time alone decides. Timed twice, and the quicker counts: chance
// can only slow it.
std::uint64_t CostoRichiesta(TSistema* sistema, const TTesto& nome) {
  const TTesto cartella = CartellaDi(nome);
  std::uint64_t costo = std::numeric_limits<std::uint64_t>::max();
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t prima = sistema->Nanosecondi();
    if (!sistema->InterrogaVolume(cartella)) return 0;
    costo = std::min(costo, sistema->Nanosecondi() - prima);
  }
  return costo;
}

// The numbered names of one name that a listing of its folder holds, each
// with what the listing says of it.
class TNumerati {
 public:
  // Lists the folder of |nome|; false when it cannot be listed, or when its
  // names cannot be compared as a probe compares them: a folder that
  // ignores case, where an entry has other than ASCII characters.
  bool Leggi(TSistema* sistema, const TTesto& nome, int cifre) {
    std::size_t punto = UltimoDelimitatore(nome);
    if (punto == TTesto::npos || nome[punto] != kPunto) punto = nome.size();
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

}  // namespace

TTesto EstraiEstensione(const TTesto& nome) {
  std::size_t i = UltimoDelimitatore(nome);
  if (i == TTesto::npos || nome[i] != kPunto) return TTesto();
  return nome.substr(i);
}

TTesto CambiaEstensione(const TTesto& nome, const TTesto& estensione) {
  std::size_t i = UltimoDelimitatore(nome);
  if (i == TTesto::npos || nome[i] != kPunto) return nome + estensione;
  return nome.substr(0, i) + estensione;
}

TTesto InserisciSuffisso(const TTesto& nome, const TTesto& parte) {
  return CambiaEstensione(nome,
                          TCarattere('_') + parte + EstraiEstensione(nome));
}

TTesto TestoEsadecimale(std::uint32_t valore, int cifre) {
  TTesto testo;
  do {
    testo.insert(testo.begin(),
                 static_cast<TCarattere>("0123456789ABCDEF"[valore % 16]));
    valore /= 16;
  } while (valore != 0);
  if (static_cast<int>(testo.size()) < cifre) {
    testo.insert(0, static_cast<std::size_t>(cifre) - testo.size(), '0');
  }
  return testo;
}

TTesto AggiungiProgressivo(TSistema* sistema, const TTesto& nome, int cifre) {
  // Each probe asks whether candidate n exists, by EsisteFile's rule: one
  // attribute query each, or, where those are dear, from one listing of the
  // folder, which answers the same for every entry but links.
  int sonde = 0;          // those timed since their times were looked at
  bool provata = false;   // the listing was tried: no more timing
  bool elencata = false;  // and it answers
  std::uint64_t prima_mediana = 0;  // of the first probes; 0: not yet
  constexpr std::uint64_t kNonChiesta =
      std::numeric_limits<std::uint64_t>::max();
  std::uint64_t richiesta = kNonChiesta;
  TNumerati numerati;
  std::array<std::uint64_t, kSondeDiMisura> tempi{};
  auto esiste = [&](std::int32_t n) {
    if (!provata && sonde == kSondeDiMisura) {
      sonde = 0;
      auto* mezzo = tempi.begin() + kSondeDiMisura / 2;
      std::nth_element(tempi.begin(), mezzo, tempi.end());
      const bool prima_volta = prima_mediana == 0;
      if (prima_volta) prima_mediana = std::max<std::uint64_t>(*mezzo, 1);
      if (*mezzo > kSondaCara &&
          (prima_volta || *mezzo >= kVolteCara * prima_mediana)) {
        if (richiesta == kNonChiesta) richiesta = CostoRichiesta(sistema, nome);
        if (2 * *mezzo >= richiesta) {
          provata = true;
          elencata = numerati.Leggi(sistema, nome, cifre);
        }
      }
    }
    TTipoVoce tipo = TTipoVoce::kDaSondare;
    if (elencata && !numerati.Presente(n, &tipo)) return false;
    if (tipo != TTipoVoce::kDaSondare) return tipo == TTipoVoce::kFile;
    const TTesto candidato = Candidato(nome, n, cifre);
    if (provata) return sistema->EsisteFile(candidato);
    const std::uint64_t prima = sistema->Nanosecondi();
    const bool c_e = sistema->EsisteFile(candidato);
    tempi[static_cast<std::size_t>(sonde++)] = sistema->Nanosecondi() - prima;
    return c_e;
  };

  std::int32_t n = 1;
  // Stepping by ten while the candidates exist.
  while (esiste(n)) {
    if (n > std::numeric_limits<std::int32_t>::max() - kPasso) {
      throw EIntOverflow(IndirizzoDi(&AggiungiProgressivo));
    }
    n += kPasso;
  }
  // Down from the missing one to the last that exists.
  for (--n; n > 0 && !esiste(n); --n) {
  }
  return Candidato(nome, n + 1, cifre);
}

}  // namespace tolbex
