// Copyright 2026 The tolbex developers.
// SPDX-License-Identifier: MIT
//
// The cases of the real system that only Linux has: links, permissions,
// inode flags, mounts, and the branches that only some file systems take,
// reached by running a case in a child process whose system calls a
// seccomp filter refuses or holds (guasti_linux.h).

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "naming/progressivo.h"
#include "os/collocazione.h"
#include "os/processo.h"
#include "os/sistema.h"
#include "os/testo.h"
#include "prova/file_prova.h"
#include "prova/guasti_linux.h"

namespace tolbex {
namespace {

namespace fs = std::filesystem;

// Times and file offsets are of 64 bits on every processor, where the C
// library offers them beside the 32-bit ones (armhf, i386) as well: a
// clock past 2038, files past 2 GiB.
TEST(SistemaTest, TimesAndFileOffsetsAreOf64Bits) {
  EXPECT_EQ(sizeof(time_t), 8u);
  EXPECT_EQ(sizeof(off_t), 8u);
}

TEST(SistemaTest, Utf8StandsInForTheCodePages) {
  const struct {
    std::string testo;
    std::string atteso;
  } casi[] = {
      {"gi\xc3\xa0 \xe2\x82\xac \xf0\x9f\x98\x80",
       "gi\xc3\xa0 \xe2\x82\xac "
       "\xf0\x9f\x98\x80"},
      // Each maximal ill-formed subpart becomes one "?".
      {"a\xe2\x82"
       "b",
       "a?b"},
      {"\xf0\x9f\x98", "?"},
      {"\xc0\xaf", "??"},            // no lead byte takes C0
      {"\xed\xa0\x80", "???"},       // a surrogate is not UTF-8
      {"\xf4\x90\x80\x80", "????"},  // beyond U+10FFFF
      {"\xe0\x80\x80", "???"},       // overlong
      {"\x80\xbf", "??"},
      {"\xff", "?"},
      // Control characters, C0 and C1, and DEL.
      {"a\tb\r\n\x1b[2J", "a?b???[2J"},
      {"\x7f\xc2\x80\xc2\x9f\xc2\xa0", "???\xc2\xa0"},
      // What turns the text around or breaks its lines; its neighbours stay.
      // U+202E, the character under test:
      // NOLINTNEXTLINE(misc-misleading-bidirectional)
      {"a\xe2\x80\xaetxt.exe", "a?txt.exe"},
      {"\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9"
       "\xe2\x80\xa8\xe2\x80\xa9",
       "????????"},
      {"\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
       "\xe2\x80\x8d\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.testo);
    EXPECT_EQ(InPaginaCodice(caso.testo, TPaginaCodice::k850), caso.atteso);
  }
  // Texts without names pass unchanged.
  EXPECT_EQ(InPaginaCodice("a\r\n\xff", TPaginaCodice::kAnsi), "a\r\n\xff");
}

// Where the system cannot tell (a link into a folder that its user cannot
// search), an entry that is there counts as taken, and the number search
// goes past it. Root can search every folder, so when the suite runs as
// root the case runs in a child process that drops to an ordinary user.
TEST_F(FileSystemTest, ANameThatCannotBeToldCountsAsTaken) {
  const fs::path chiusa = cartella_ / "chiusa";
  fs::create_directory(chiusa);
  Scrivi(chiusa / "x", "");
  fs::create_symlink("chiusa/x", cartella_ / "r_001");
  const bool radice = getuid() == 0;
  fs::permissions(chiusa, radice ? fs::perms::owner_all : fs::perms::none);
  const pid_t figlio = fork();
  ASSERT_GE(figlio, 0);
  if (figlio == 0) {
    constexpr uid_t kNessuno = 65534;
    if (radice && (setgid(kNessuno) != 0 || setuid(kNessuno) != 0)) _exit(2);
    const bool presa = sistema_.EsisteFile(Nome("r_001"));
    const TTesto scelto = AggiungiProgressivo(&sistema_, Nome("r"), 3);
    _exit(presa && scelto == Nome("r_002") ? 0 : 1);
  }
  int stato = 0;
  waitpid(figlio, &stato, 0);
  fs::permissions(chiusa, fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(stato));
  EXPECT_EQ(WEXITSTATUS(stato), 0) << "2: could not become an ordinary user";
}

// One run acts in the folders it found first: once a name in "d" has come,
// "d" led elsewhere (its link changed, as another user may change one in a
// folder that all can write) takes nothing of the run there. Each kind of
// call, after the swap; "d/sotto", first met after it, is found from the
// "d" resolved before.
TEST_F(FileSystemTest, ExistenceFollowsLinks) {
  Scrivi("file", "x");
  fs::create_directory(cartella_ / "cartella");
  fs::create_symlink("file", cartella_ / "al_file");
  fs::create_symlink("cartella", cartella_ / "alla_cartella");
  fs::create_symlink("manca", cartella_ / "a_niente");
  fs::create_symlink("anello", cartella_ / "anello");
  ASSERT_EQ(mkfifo(Nome("fifo").c_str(), 0600), 0);
  EXPECT_TRUE(sistema_.EsisteFile(Nome("al_file")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome("alla_cartella")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome("a_niente")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome("anello")));
  EXPECT_TRUE(sistema_.EsisteFile(Nome("fifo")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome("file/sotto")));
  EXPECT_FALSE(sistema_.EsisteFile(Nome(std::string(5000, 'x').c_str())));
  // Backslash and colon are ordinary characters here.
  Scrivi("a\\b:c", "x");
  EXPECT_TRUE(sistema_.EsisteFile(Nome("a\\b:c")));
}

TEST_F(FileSystemTest, CopyCarriesThePermissionBitsOnly) {
  Scrivi("a", "x");
  ASSERT_EQ(chmod(Nome("a").c_str(), 04640), 0);
  ASSERT_TRUE(Copia(Nome("a"), Nome("b")));
  struct stat st;
  ASSERT_EQ(stat(Nome("b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // no set-user bit on the copy
}

TEST_F(FileSystemTest, CopyOfSomethingThatIsNoRegularFileFails) {
  ASSERT_EQ(mkfifo(Nome("fifo").c_str(), 0600), 0);
  EXPECT_FALSE(Copia(Nome("fifo"), Nome("b")));  // does not wait
  EXPECT_EQ(sistema_.Causa()->Ultima().rifiuto, TRifiuto::kNonRegolare);
  *sistema_.Causa() = TRegistroCausa();
  EXPECT_FALSE(Copia("/dev/zero", Nome("b")));
  EXPECT_EQ(sistema_.Causa()->Ultima().rifiuto, TRifiuto::kNonRegolare);
  EXPECT_EQ(Voci(), std::vector<std::string>{"fifo"});
}

TEST_F(FileSystemTest, CopyThatFailsPartWayLeavesNothing) {
  Scrivi("a", std::string(1 << 20, 'x'));
  Scrivi("b", "vecchio");
  // A file-size limit below the source's size: writes fail with EFBIG.
  static_cast<void>(signal(SIGXFSZ, SIG_IGN));
  struct rlimit prima;
  getrlimit(RLIMIT_FSIZE, &prima);
  struct rlimit limite = prima;
  limite.rlim_cur = rlim_t{64} * 1024;
  setrlimit(RLIMIT_FSIZE, &limite);
  bool copia = Copia(Nome("a"), Nome("c"));
  const TCausa causa = sistema_.Causa()->Ultima();
  *sistema_.Causa() = TRegistroCausa();
  bool sostituzione = Sostituisci(Nome("a"), Nome("b"), true);
  setrlimit(RLIMIT_FSIZE, &prima);
  EXPECT_FALSE(copia);
  EXPECT_FALSE(sostituzione);
  // Noted with the system's code, for a terminal.
  EXPECT_EQ(causa.fase, TFase::kCopiaDati);
  EXPECT_EQ(causa.codice, EFBIG);
  EXPECT_EQ(sistema_.Causa()->Ultima().fase, TFase::kCopiaDati);
  EXPECT_EQ(sistema_.Causa()->Ultima().codice, EFBIG);
  EXPECT_EQ(Voci(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Leggi("b"), "vecchio");
  EXPECT_EQ(Leggi("a").size(), 1u << 20);
}

// Sets or clears an inode flag (FS_IMMUTABLE_FL, FS_APPEND_FL) of a file or
// folder; false where the file system or the user cannot (root only).
bool Bandiera(const fs::path& percorso, int bandiera, bool accesa) {
  int fd = open(percorso.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int attributi = 0;
  bool fatto = ioctl(fd, FS_IOC_GETFLAGS, &attributi) == 0;
  if (fatto) {
    attributi = accesa ? attributi | bandiera : attributi & ~bandiera;
    fatto = ioctl(fd, FS_IOC_SETFLAGS, &attributi) == 0;
  }
  close(fd);
  return fatto;
}

// A file system without hard links: linkat refused, but for an unnamed
// file's (flags other than 0), which every file system that makes one
// links.
const TGuasto kSenzaCollegamenti = {SYS_linkat, EPERM, 4, 0};

// The filter that makes calls fail reads a 64-bit argument where the
// kernel puts it, in the processor's byte order: it tells a value from the
// same halves swapped, either way round. Run here by the rules of the
// instructions it holds (load a word, compare, return), as qemu-user sets
// no seccomp filter.
TEST(GuastiTest, TheFilterReadsAnArgumentInTheProcessorsByteOrder) {
  const auto risposta = [](const std::vector<sock_filter>& filtro, long nr,
                           std::uint64_t argomento) -> std::uint32_t {
    seccomp_data dati = {};
    dati.nr = static_cast<int>(nr);
    dati.args[2] = argomento;
    std::uint32_t a = 0;
    for (std::size_t pc = 0; pc < filtro.size(); ++pc) {
      const sock_filter& passo = filtro[pc];
      if (passo.code == (BPF_LD | BPF_W | BPF_ABS)) {
        std::memcpy(&a, reinterpret_cast<const char*>(&dati) + passo.k,
                    sizeof a);
      } else if (passo.code == (BPF_JMP | BPF_JEQ | BPF_K)) {
        pc += a == passo.k ? passo.jt : passo.jf;
      } else if (passo.code == (BPF_RET | BPF_K)) {
        return passo.k;
      } else {
        ADD_FAILURE() << "an instruction of code " << passo.code;
        return 0;
      }
    }
    ADD_FAILURE() << "the filter ends without an answer";
    return 0;
  };
  constexpr std::uint64_t kValore = 0x0000000100000002;
  constexpr std::uint64_t kScambiato = 0x0000000200000001;
  const std::uint32_t fallisce = SECCOMP_RET_ERRNO | EPERM;
  for (bool tranne : {false, true}) {
    SCOPED_TRACE(tranne ? "but for the value" : "the value");
    const std::vector<sock_filter> filtro =
        FiltroGuasti({{SYS_linkat, EPERM, 2, kValore, tranne}});
    EXPECT_EQ(risposta(filtro, SYS_linkat, kValore),
              tranne ? SECCOMP_RET_ALLOW : fallisce);
    EXPECT_EQ(risposta(filtro, SYS_linkat, kScambiato),
              tranne ? fallisce : SECCOMP_RET_ALLOW);
    EXPECT_EQ(risposta(filtro, SYS_unlinkat, kValore), SECCOMP_RET_ALLOW);
  }
}

// A second file system for moves across them: /dev/shm, where it is one.
std::optional<fs::path> Lontana(const fs::path& qui) {
  struct stat st_qui, st_altrove;
  if (stat("/dev/shm", &st_altrove) != 0 || stat(qui.c_str(), &st_qui) != 0 ||
      st_qui.st_dev == st_altrove.st_dev) {
    return std::nullopt;
  }
  return NuovaCartella("/dev/shm");
}

// Where the file system has no RENAME_NOREPLACE (renameat2 refused), a
// name that must not be replaced is given by a hard link and the old name
// removed (NFS); where that old name cannot be removed (no name can but the
// new one, which the undoing removes), the new one goes again. Without hard
// links either (exFAT, many FUSE file systems), the name is looked for just
// before a plain rename.
TEST_F(FileSystemTest, MovesWhereTheFileSystemCannotRenameSafely) {
  const TTesto a = Nome("a"), b = Nome("b");
  const struct {
    const char* nome;
    std::vector<TGuasto> guasti;
    bool spostato;
  } casi[] = {
      {"hard links", {{SYS_renameat2, EINVAL}}, true},
      {"hard links, the old name stays",
       {{SYS_renameat2, EINVAL}, {SYS_unlinkat, EACCES, 1, Puntatore(b), true}},
       false},
      {"no hard links", {{SYS_renameat2, ENOSYS}, kSenzaCollegamenti}, true},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.nome);
    Scrivi("a", "nuovo");
    Scrivi("c", "vecchio");
    const std::optional<bool> sopra =
        ConGuasti(caso.guasti, [&] { return Sposta(a, Nome("c")); });
    SALTA_SENZA_SECCOMP(sopra);
    EXPECT_FALSE(*sopra);
    EXPECT_EQ(ConGuasti(caso.guasti, [&] { return Sposta(a, b); }),
              caso.spostato);
    EXPECT_EQ(Voci(),
              (std::vector<std::string>{caso.spostato ? "b" : "a", "c"}));
    EXPECT_EQ(Leggi(caso.spostato ? "b" : "a"), "nuovo");
    EXPECT_EQ(Leggi("c"), "vecchio");
    fs::remove(cartella_ / (caso.spostato ? "b" : "a"));
  }
}

// A reservation that another program has renamed its file onto, or written
// to, is the run's no more: it is neither renamed over nor removed.
TEST_F(FileSystemTest, AReservationChangedMeanwhileIsLeftAlone) {
  for (const char* altro : {"altrui", ""}) {
    SCOPED_TRACE(*altro != '\0' ? "renamed onto" : "written to");
    ASSERT_EQ(sistema_.Riserva(Nome("r")), TEsito::kFatto);
    EXPECT_EQ(sistema_.Riserva(Nome("r")), TEsito::kOccupato);
    ASSERT_EQ(sistema_.GuardaRiserva(Nome("r")), TEsito::kFatto);
    if (*altro != '\0') {
      Scrivi("altro", altro);
      fs::rename(cartella_ / "altro", cartella_ / "r");
    } else {
      Scrivi("r", "scritto");
    }
    EXPECT_EQ(sistema_.GuardaRiserva(Nome("r")), TEsito::kOccupato);
    sistema_.LasciaRiserva(Nome("r"), true);
    EXPECT_EQ(Leggi("r"), *altro != '\0' ? "altrui" : "scritto");
    fs::remove(cartella_ / "r");
  }
  ASSERT_EQ(sistema_.Riserva(Nome("r")), TEsito::kFatto);
  sistema_.LasciaRiserva(Nome("r"), true);
  EXPECT_EQ(Voci(), std::vector<std::string>{});
}

// A replacing move to another file system swaps the new file with the old
// target in one step where it can (RENAME_EXCHANGE), else moves the old
// target aside first; either way the old target is back should the source
// stay, and no hidden file is left.
TEST_F(FileSystemTest, AReplacementAcrossFileSystemsWithAndWithoutExchange) {
  std::optional<fs::path> altrove = Lontana(cartella_);
  if (!altrove) GTEST_SKIP() << "no second file system";
  const TTesto a = Nome("a");
  const TTesto b = (*altrove / "b").native();
  const TGuasto senza_scambio = {SYS_renameat2, EINVAL};
  // The source cannot be removed: no name can but the target's, which the
  // undoing may need.
  const TGuasto resta = {SYS_unlinkat, EACCES, 1, Puntatore(b), true};
  const TGuasto senza_collegamenti = kSenzaCollegamenti;
  const struct {
    const char* nome;
    std::vector<TGuasto> guasti;
    bool sostituito;
  } casi[] = {
      {"exchange", {}, true},
      {"no exchange, a hard link", {senza_scambio}, true},
      {"no exchange, no hard links", {senza_scambio, senza_collegamenti}, true},
      {"exchange, the source stays", {resta}, false},
      {"no exchange, a hard link, the source stays",
       {senza_scambio, resta},
       false},
      {"no exchange, no hard links, the source stays",
       {senza_scambio, senza_collegamenti, resta},
       false},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.nome);
    Scrivi("a", "nuovo");
    Scrivi(b, "vecchio");
    const std::optional<bool> fatto =
        ConGuasti(caso.guasti, [&] { return Sostituisci(a, b, false); });
    SALTA_SENZA_SECCOMP(fatto);
    EXPECT_EQ(*fatto, caso.sostituito);
    EXPECT_EQ(Leggi(b), caso.sostituito ? "nuovo" : "vecchio");
    EXPECT_EQ(Voci(*altrove), std::vector<std::string>{"b"});
    EXPECT_EQ(Voci(), caso.sostituito ? std::vector<std::string>{}
                                      : std::vector<std::string>{"a"});
    fs::remove(a);
  }
  // A target that went meanwhile: the new file takes the free name.
  Scrivi("a", "nuovo");
  fs::remove(b);
  EXPECT_TRUE(Sostituisci(a, b, false));
  EXPECT_EQ(Leggi(b), "nuovo");
  EXPECT_EQ(Voci(*altrove), std::vector<std::string>{"b"});
  EXPECT_TRUE(Voci().empty());
}

// One file seen through two paths whose file system does not tell it is
// one (a network mount of the source's own folder; here a bind mount,
// across which a rename is a move between file systems): a replacing move
// finds the source's name holding the new file, so it removes nothing and
// puts everything back. Root makes the bind mount, in a mount namespace of
// the child's own.
TEST_F(FileSystemTest, AReplacementOntoTheSourceThroughAnotherMount) {
  if (getuid() != 0) GTEST_SKIP() << "needs root, for a bind mount";
  const fs::path qui = cartella_ / "qui", ponte = cartella_ / "ponte";
  fs::create_directory(qui);
  fs::create_directory(ponte);
  const TTesto a = (qui / "a").native();
  Scrivi(a, "prezioso");
  const std::optional<bool> fatto = ConGuasti({}, [&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(qui.c_str(), ponte.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      _exit(kSenzaFiltro);
    }
    return Sostituisci(a, (ponte / "a").native(), false);
  });
  SALTA_SENZA_SECCOMP(fatto);
  EXPECT_FALSE(*fatto);
  EXPECT_EQ(Leggi(a), "prezioso");
  EXPECT_EQ(Voci(qui), std::vector<std::string>{"a"});
}

// What a run destroys, an old target or the source of a move, waits for its
// replacement to be on stable storage; a flush that fails (EIO, or ENOSPC
// on a network or thin disk) fails the run, and nothing is destroyed. A
// plain copy destroys nothing, and does not wait. A flush with nothing to
// flush (EINVAL: a file system or a file that cannot be flushed) is done.
TEST_F(FileSystemTest, AFlushThatFailsDestroysNothing) {
  std::optional<fs::path> altrove = Lontana(cartella_);
  if (!altrove) GTEST_SKIP() << "no second file system";
  const TTesto a = Nome("a"), b = Nome("b");
  const TTesto lontana_b = (*altrove / "b").native();
  using TVoci = std::vector<std::string>;
  const struct {
    const char* nome;
    std::function<bool()> opera;
    bool attende;    // for the disk: fails with the flush
    TVoci qui, la;   // the names left, here and there, when it is done
    fs::path nuovo;  // the file that then holds the new data
  } casi[] = {
      {"-s -c",
       [&] { return Sostituisci(a, b, true); },
       true,
       {"a", "b"},
       {"b"},
       cartella_ / "b"},
      {"-s across",
       [&] { return Sostituisci(a, lontana_b, false); },
       true,
       {"b"},
       {"b"},
       *altrove / "b"},
      {"a move across",
       [&] { return Sposta(a, (*altrove / "c").native()); },
       true,
       {"b"},
       {"b", "c"},
       *altrove / "c"},
      {"-c",
       [&] { return Copia(a, Nome("c")); },
       false,
       {"a", "b", "c"},
       {"b"},
       cartella_ / "c"},
  };
  for (int errore : {EIO, ENOSPC, EINVAL}) {
    for (const auto& caso : casi) {
      SCOPED_TRACE(std::string(caso.nome) + " " + std::to_string(errore));
      for (const fs::path& cartella : {cartella_, *altrove}) {
        for (const auto& voce : fs::directory_iterator(cartella)) {
          fs::remove(voce.path());
        }
      }
      Scrivi("a", "nuovo");
      Scrivi("b", "vecchio");
      Scrivi(lontana_b, "vecchio");
      const std::optional<bool> fatto =
          ConGuasti({{SYS_fsync, errore}, {SYS_fdatasync, errore}}, caso.opera);
      SALTA_SENZA_SECCOMP(fatto);
      const bool riesce = !caso.attende || errore == EINVAL;
      ASSERT_EQ(*fatto, riesce);
      if (riesce) {
        EXPECT_EQ(Voci(), caso.qui);
        EXPECT_EQ(Voci(*altrove), caso.la);
        EXPECT_EQ(Leggi(caso.nuovo), "nuovo");
      } else {
        EXPECT_EQ(Leggi("a"), "nuovo");
        EXPECT_EQ(Leggi("b"), "vecchio");
        EXPECT_EQ(Leggi(lontana_b), "vecchio");
        EXPECT_EQ(Voci(), (TVoci{"a", "b"}));
        EXPECT_EQ(Voci(*altrove), TVoci{"b"});
      }
    }
  }
}

// Whether this program can start itself again, as a death test here does
// (GoogleTest's "threadsafe" style): a program for another processor can
// only where binfmt_misc hands it to qemu-user.
bool SiRiavvia() {
  const std::string programma = testing::internal::GetArgvs().front();
  const pid_t pid = fork();
  if (pid == 0) {
    const int nulla = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nulla >= 0) dup2(nulla, STDOUT_FILENO);
    execl(programma.c_str(), programma.c_str(), "--gtest_list_tests",
          "--gtest_filter=-*", static_cast<char*>(nullptr));
    _exit(127);
  }
  int stato = 0;
  return pid > 0 && waitpid(pid, &stato, 0) == pid && WIFEXITED(stato) &&
         WEXITSTATUS(stato) == 0;
}
constexpr const char* kNonSiRiavvia =
    "this program cannot start itself again here (built for another "
    "processor, and no binfmt_misc entry hands it to qemu-user)";

// A signal the caller ignores or handles stays so: the run's own handler,
// which takes a hidden name away, goes in only where the signal's default
// would end the process, and such a signal during the copy ends nothing.
// In a process of its own, in which no handler of the run went in yet.
std::atomic<int> g_presi{0};
extern "C" void Prendi(int /*segnale*/) { ++g_presi; }

TEST_F(FileSystemTest, ASignalTheCallerIgnoresOrHandlesStaysSo) {
  if (!SiRiavvia()) GTEST_SKIP() << kNonSiRiavvia;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Scrivi("a", std::string(std::size_t{8} << 20, 'x'));
  Scrivi("b", "vecchio");
  const TTesto a = Nome("a"), b = Nome("b");
  const auto azione = [](int segnale) {
    struct sigaction azione = {};
    sigaction(segnale, nullptr, &azione);
    return azione.sa_handler;
  };
  EXPECT_EXIT(
      {
        static_cast<void>(signal(SIGHUP, SIG_IGN));
        static_cast<void>(signal(SIGUSR1, Prendi));
        struct TSegnala final : TAvanzamento {
          void Avanza(std::uint64_t /*fatti*/,
                      std::uint64_t /*totale*/) override {
            static_cast<void>(raise(SIGHUP));
            static_cast<void>(raise(SIGUSR1));
          }
          void AttesaDisco() override {}
        } segnala;
        auto file = PreparaCopia(&sistema_, a, b, &segnala);
        const bool fatto = file != nullptr && file->Sostituisci(b);
        file.reset();
        // The run's handler went in for a signal left at its default.
        const bool preparati = azione(SIGUSR2) != SIG_DFL;
        static_cast<void>(raise(SIGHUP));
        static_cast<void>(raise(SIGUSR1));
        static_cast<void>(std::fprintf(stderr,
                                       "done %d, handlers in %d, caught %d\n",
                                       fatto, preparati, g_presi.load()));
        const bool buono = fatto && preparati && g_presi.load() >= 2 &&
                           azione(SIGHUP) == SIG_IGN &&
                           azione(SIGUSR1) == Prendi &&
                           Leggi("b") == Leggi("a") &&
                           (Voci() == std::vector<std::string>{"a", "b"});
        // The child ends here, before its fixture's TearDown: its own
        // folder goes now.
        std::error_code ignorato;
        fs::remove_all(cartella_, ignorato);
        std::exit(buono ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Steps nest, and the outermost counts: a signal that comes after an inner
// step ends waits for the outer one. In a process of its own.
TEST_F(FileSystemTest, ASignalWaitsForTheOutermostStep) {
  if (!SiRiavvia()) GTEST_SKIP() << kNonSiRiavvia;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The child ends in here, before its fixture's TearDown: its own
        // folder, which it does not use, goes first.
        fs::remove_all(cartella_);
        sistema_.IniziaPasso();
        sistema_.IniziaPasso();
        sistema_.FinisciPasso();
        static_cast<void>(raise(SIGTERM));
        static_cast<void>(std::fprintf(stderr, "held within the step\n"));
        sistema_.FinisciPasso();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "held within the step");
}

// A copy tells how far it is, from nothing to all of it, a step at a time,
// by the kernel and through the buffer; a replacement tells of its wait for
// the disk, where a plain copy does not wait.
TEST_F(FileSystemTest, ACopyTellsHowFarItIs) {
  struct TRegistro final : TAvanzamento {
    void Avanza(std::uint64_t f, std::uint64_t t) override {
      fatti.push_back(f);
      totale = t;
    }
    void AttesaDisco() override { ++attese; }
    std::vector<std::uint64_t> fatti;
    std::uint64_t totale = 0;
    int attese = 0;
  };
  const std::size_t dimensione = std::size_t{40} << 20;  // some kernel steps
  Scrivi("a", std::string(dimensione, 'x'));
  const TTesto a = Nome("a"), b = Nome("b");
  for (bool buffer : {false, true}) {
    for (bool sostituendo : {false, true}) {
      SCOPED_TRACE(std::string(buffer ? "buffer" : "kernel") +
                   (sostituendo ? ", replacing" : ""));
      std::vector<TGuasto> guasti;
      if (buffer) guasti.push_back({SYS_copy_file_range, EOPNOTSUPP});
      const std::optional<bool> fatto = ConGuasti(guasti, [&] {
        TRegistro registro;
        auto file = PreparaCopia(&sistema_, a, b, &registro);
        const bool messo = file != nullptr &&
                           (sostituendo ? file->Sostituisci(b)
                                        : file->Colloca(b) == TEsito::kFatto);
        return messo && registro.totale == dimensione &&
               registro.fatti.size() >= 3 && registro.fatti.front() == 0 &&
               registro.fatti.back() == dimensione &&
               std::is_sorted(registro.fatti.begin(), registro.fatti.end()) &&
               registro.attese == (sostituendo ? 1 : 0);
      });
      SALTA_SENZA_SECCOMP(fatto);
      EXPECT_TRUE(*fatto);
      EXPECT_EQ(fs::file_size(cartella_ / "b"), dimensione);
      fs::remove(cartella_ / "b");
    }
  }
}

// A copy that no one listens to any more goes on in the largest steps,
// telling no one: after a second, where standard error is no terminal; by
// the kernel and through the buffer.
TEST_F(FileSystemTest, ACopyNoOneListensToTellsNoOne) {
  struct TSordo final : TAvanzamento {
    void Avanza(std::uint64_t /*f*/, std::uint64_t /*t*/) override { ++detti; }
    void AttesaDisco() override {}
    bool Ascolta() const override { return detti == 0; }
    int detti = 0;
  };
  const std::size_t dimensione = std::size_t{40} << 20;  // some steps
  Scrivi("a", std::string(dimensione, 'x'));
  for (bool buffer : {false, true}) {
    SCOPED_TRACE(buffer ? "buffer" : "kernel");
    std::vector<TGuasto> guasti;
    if (buffer) guasti.push_back({SYS_copy_file_range, EOPNOTSUPP});
    const std::optional<bool> fatto = ConGuasti(guasti, [&] {
      TSordo sordo;
      auto file = PreparaCopia(&sistema_, Nome("a"), Nome("b"), &sordo);
      return file != nullptr && file->Colloca(Nome("b")) == TEsito::kFatto &&
             sordo.detti == 1;  // the start, and no more
    });
    SALTA_SENZA_SECCOMP(fatto);
    EXPECT_TRUE(*fatto);
    EXPECT_EQ(fs::file_size(cartella_ / "b"), dimensione);
    fs::remove(cartella_ / "b");
  }
}

// Copies of real data, in data and holes, come out byte for byte: in one
// file system and to another, by the kernel and through the buffer that
// serves where the kernel cannot copy.
TEST_F(FileSystemTest, CopiesOfDataThroughEveryWay) {
  std::random_device seme;
  std::mt19937 generatore(seme());
  auto casuali = [&generatore](std::size_t n) {
    std::string dati(n, '\0');
    for (char& c : dati) c = static_cast<char>(generatore());
    return dati;
  };
  const std::string inizio = casuali(std::size_t{3} << 20);
  const std::string fine = casuali((std::size_t{1} << 20) + 17);
  const off_t dopo_il_buco = off_t{5} << 20;
  const TTesto originale = Nome("originale");
  {
    const int fd = open(originale.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, inizio.data(), inizio.size(), 0),
              static_cast<ssize_t>(inizio.size()));
    ASSERT_EQ(pwrite(fd, fine.data(), fine.size(), dopo_il_buco),
              static_cast<ssize_t>(fine.size()));
    close(fd);
  }
  const std::string atteso = Leggi("originale");
  ASSERT_EQ(atteso.size(),
            static_cast<std::size_t>(dopo_il_buco) + fine.size());
  std::vector<fs::path> dove = {cartella_ / "qui"};
  std::optional<fs::path> lontana = Lontana(cartella_);
  if (lontana) dove.push_back(*lontana);
  fs::create_directory(dove[0]);
  for (const fs::path& cartella : dove) {
    for (bool buffer : {false, true}) {
      SCOPED_TRACE(cartella.string() + (buffer ? ", buffer" : ", kernel"));
      std::vector<TGuasto> guasti;
      if (buffer) guasti.push_back({SYS_copy_file_range, EOPNOTSUPP});
      const TTesto copia = (cartella / "copia").native();
      const std::optional<bool> fatto =
          ConGuasti(guasti, [&] { return Copia(originale, copia); });
      SALTA_SENZA_SECCOMP(fatto);
      EXPECT_TRUE(*fatto);
      EXPECT_TRUE(Leggi(copia) == atteso);
      fs::remove(copia);
    }
  }
}

// A copy of a file that grows while it is copied is the file as it was when
// the copy began, never padded with bytes the source did not hold. The
// source grows just before the copy looks for its end: each lseek to
// SEEK_END waits while the test appends to the source.
TEST_F(FileSystemTest, ACopyOfAGrowingFileIsThePrefixItHad) {
  const std::string dati(300000, 'x');
  Scrivi("a", dati);
  const TTesto a = Nome("a");
  const int coda = open(a.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(coda, 0);
  int soste = 0;
  const std::optional<bool> copiato = ConSoste(
      {{SYS_lseek, 0, 2, SEEK_END}},
      [coda](long) { static_cast<void>(write(coda, "crescita", 8)); },
      [&] { return Copia(a, Nome("b")); }, &soste);
  close(coda);
  SALTA_SENZA_SECCOMP(copiato);
  if (soste == 0) GTEST_SKIP() << "the copy never looked for the source's end";
  EXPECT_TRUE(*copiato);
  EXPECT_EQ(Leggi("a").size(),
            dati.size() + 8 * static_cast<std::size_t>(soste));
  EXPECT_TRUE(Leggi("b") == dati) << Leggi("b").size();
}

// A source that shrinks while it is copied, and then grows again, gives a
// copy that ends where the reading ended: never a copy padded to a size
// with bytes the source never held, with a hole at its end or without. The
// source shrinks at the copy's first read, and grows again should the copy
// look for its end afterwards.
TEST_F(FileSystemTest, ACopyEndsWhereItsReadingEnded) {
  constexpr std::size_t kDati = 1 << 20, kResto = 600 << 10;
  for (std::size_t dimensione : {kDati, 3 * kDati}) {
    SCOPED_TRACE(dimensione == kDati ? "no hole" : "a hole at the end");
    Scrivi("a", std::string(kDati, 'A'));
    const TTesto a = Nome("a");
    ASSERT_EQ(truncate(a.c_str(), static_cast<off_t>(dimensione)), 0);
    int soste = 0;
    bool letta = false;
    const std::optional<bool> copiato = ConSoste(
        {{SYS_copy_file_range, 0},
         {SYS_pread64, 0},
         {SYS_lseek, 0, 2, SEEK_END}},
        [&](long numero) {
          if (numero != SYS_lseek && !std::exchange(letta, true)) {
            static_cast<void>(truncate(a.c_str(), kResto));
          } else if (numero == SYS_lseek) {
            const int fd = open(a.c_str(), O_WRONLY | O_APPEND);
            const std::string altro(dimensione - kResto, 'B');
            static_cast<void>(write(fd, altro.data(), altro.size()));
            close(fd);
          }
        },
        [&] { return Copia(a, Nome("b")); }, &soste);
    SALTA_SENZA_SECCOMP(copiato);
    EXPECT_TRUE(*copiato);
    EXPECT_TRUE(Leggi("b") == std::string(kResto, 'A')) << Leggi("b").size();
    fs::remove(cartella_ / "a");
    fs::remove(cartella_ / "b");
  }
}

// A move to another file system never removes a source that another
// program wrote to after its copy began, during the copy or while the copy
// reached the disk: it fails, noting why, the new file goes, and the
// source, with all that was written, and the old target stay as they were.
TEST_F(FileSystemTest, AMoveLeavesASourceWrittenToMeanwhile) {
  std::optional<fs::path> lontana = Lontana(cartella_);
  if (!lontana) GTEST_SKIP() << "no second file system";
  const TTesto a = Nome("a");
  const TTesto b = (*lontana / "b").native();
  const std::string dati(3 << 20, 'x');
  // Appended to; or rewritten in place, its size kept and its modification
  // time put back (as a program that keeps the time does): then only the
  // change time tells.
  const struct {
    const char* nome;
    TGuasto quando;
    bool sostituendo;
    bool sul_posto;
  } casi[] = {
      {"during the copy", {SYS_copy_file_range, 0}, false, false},
      {"during the copy, -s", {SYS_copy_file_range, 0}, true, false},
      {"during the flush", {SYS_fsync, 0}, false, false},
      {"during the flush, -s", {SYS_fsync, 0}, true, false},
      {"in place during the copy", {SYS_copy_file_range, 0}, false, true},
      {"in place during the flush, -s", {SYS_fsync, 0}, true, true},
  };
  for (const auto& caso : casi) {
    SCOPED_TRACE(caso.nome);
    Scrivi("a", dati);
    if (caso.sostituendo) Scrivi(b, "vecchio");
    int soste = 0;
    bool scritta = false;
    const std::optional<bool> spostato = ConSoste(
        {caso.quando, {SYS_pread64, 0}},
        [&](long) {
          if (std::exchange(scritta, true)) return;
          if (!caso.sul_posto) {
            const int fd = open(a.c_str(), O_WRONLY | O_APPEND);
            static_cast<void>(write(fd, "aggiunta", 8));
            close(fd);
            return;
          }
          struct stat st;
          stat(a.c_str(), &st);
          const int fd = open(a.c_str(), O_WRONLY);
          static_cast<void>(pwrite(fd, "riscritto", 9, 0));
          const struct timespec tempi[2] = {st.st_atim, st.st_mtim};
          futimens(fd, tempi);
          close(fd);
        },
        [&] {
          return (caso.sostituendo ? Sostituisci(a, b, false) : Sposta(a, b)) ||
                 sistema_.Causa()->Ultima().rifiuto !=
                     TRifiuto::kOrigineCambiata;
        },
        &soste);
    SALTA_SENZA_SECCOMP(spostato);
    EXPECT_FALSE(*spostato);
    EXPECT_TRUE(Leggi("a") == (caso.sul_posto ? "riscritto" + dati.substr(9)
                                              : dati + "aggiunta"));
    EXPECT_EQ(Voci(*lontana), caso.sostituendo ? std::vector<std::string>{"b"}
                                               : std::vector<std::string>{});
    if (caso.sostituendo) {
      EXPECT_EQ(Leggi(b), "vecchio");
    }
    fs::remove(b);
  }
}

// A move to another file system by a user who cannot give the new file the
// source's owner still gives it the source's group, where the user is in
// it, as mv does. Root runs it in a child that becomes nobody, in group
// 4242 besides its own.
TEST_F(FileSystemTest, AMoveByAnOrdinaryUserKeepsTheGroup) {
  if (getuid() != 0) GTEST_SKIP() << "needs root, to give files away";
  std::optional<fs::path> lontana = Lontana(cartella_);
  if (!lontana) GTEST_SKIP() << "no second file system";
  constexpr uid_t kNessuno = 65534;
  constexpr gid_t kGruppo = 4242;
  const fs::path qui = cartella_ / "qui";
  fs::create_directory(qui);
  fs::permissions(qui, fs::perms::all);
  fs::permissions(*lontana, fs::perms::all);
  const TTesto a = (qui / "a").native();
  const TTesto b = (*lontana / "b").native();
  Scrivi(a, "dati");
  ASSERT_EQ(chown(a.c_str(), 0, kGruppo), 0);
  ASSERT_EQ(chmod(a.c_str(), 0640), 0);
  const std::optional<bool> fatto = ConGuasti({}, [&] {
    return setgroups(1, &kGruppo) == 0 && setgid(kNessuno) == 0 &&
           setuid(kNessuno) == 0 && Sposta(a, b);
  });
  SALTA_SENZA_SECCOMP(fatto);
  EXPECT_TRUE(*fatto);
  struct stat st;
  ASSERT_EQ(stat(b.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNessuno);
  EXPECT_EQ(st.st_gid, kGruppo);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Leggi(b), "dati");
}

// In a folder that finds names whatever their case (exFAT, FAT, SMB), a
// probe of r_2BD.txt finds r_2bd.txt: a listing says so, and the search
// finds what probes find, unless an entry has other than ASCII characters,
// which each file system folds by rules of its own: then it probes. The
// file-system tests mount one and name it in TOLBEX_CARTELLA_SENZA_MAIUSCOLE.
TEST_F(FileSystemTest, AFolderThatIgnoresCaseIsListedSo) {
  const char* dove = std::getenv("TOLBEX_CARTELLA_SENZA_MAIUSCOLE");
  if (dove == nullptr) {
    GTEST_SKIP() << "no folder that ignores case (TOLBEX_CARTELLA_SENZA_"
                    "MAIUSCOLE, which the file-system tests set)";
  }
  const fs::path cartella = NuovaCartella(dove);
  for (int n = 1; n <= 700; ++n)
    Scrivi(cartella / Numerato("r", n, ".txt"), "");
  Scrivi(cartella / "r_2bd.txt", "mio");
  ASSERT_TRUE(fs::exists(cartella / "R_2BD.TXT"))
      << "this folder tells case apart";
  int voci = 0;
  TMaiuscole maiuscole = TMaiuscole::kDistinte;
  EXPECT_TRUE(sistema_.ElencaCartella(
      cartella.native(), [&voci](TVistaTesto, TTipoVoce) { ++voci; },
      [] { return true; }, &maiuscole));
  EXPECT_GT(voci, 700);
  EXPECT_EQ(maiuscole, TMaiuscole::kIgnorate);
  for (bool altro : {false, true}) {
    if (altro) Scrivi(cartella / "caff\xc3\xa8.txt", "");
    TSondeCare care(&sistema_);
    EXPECT_EQ(AggiungiProgressivo(&care, (cartella / "r.txt").native(), 3),
              (cartella / "r_2BE.txt").native());
    EXPECT_EQ(care.elenchi, 1);
    if (altro) {
      EXPECT_GT(care.sonde, 8);
    } else {
      EXPECT_EQ(care.sonde, 8);
    }
  }
}

// A folder that holds one name in both cases tells them apart.
TEST_F(FileSystemTest, AFolderWithBothCasesTellsThemApart) {
  Scrivi(cartella_ / "Ab", "");
  Scrivi(cartella_ / "aB", "");
  TMaiuscole maiuscole = TMaiuscole::kIgnorate;
  EXPECT_TRUE(sistema_.ElencaCartella(
      cartella_.native(), [](TVistaTesto, TTipoVoce) {}, [] { return true; },
      &maiuscole));
  EXPECT_EQ(maiuscole, TMaiuscole::kDistinte);
}

// A listing comes in parts, the first ones small, and stops where the
// caller says so; it is then not complete. The folder's size foretells its
// entries.
TEST_F(FileSystemTest, AListingStopsAfterThePartsItWasToldTo) {
  for (int n = 0; n < 3000; ++n) Scrivi(cartella_ / Numerato("r", n, ""), "");
  int voci = 0;
  int parti = 0;
  TMaiuscole maiuscole = TMaiuscole::kDistinte;
  EXPECT_FALSE(sistema_.ElencaCartella(
      cartella_.native(), [&voci](TVistaTesto, TTipoVoce) { ++voci; },
      [&parti] { return ++parti < 2; }, &maiuscole));
  EXPECT_EQ(parti, 2);
  EXPECT_GT(voci, 0);
  EXPECT_LT(voci, 3000);
  EXPECT_TRUE(sistema_.ElencaCartella(
      cartella_.native(), [](TVistaTesto, TTipoVoce) {}, [] { return true; },
      &maiuscole));
  // Entries of at least 8 bytes, names and their numbers aside.
  EXPECT_GE(sistema_.DimensioneCartella(cartella_.native()), 3000u * 8);
}

// A replacement that cannot be finished changes nothing: an immutable
// target; a move across file systems whose source cannot be removed (the
// file immutable, its folder append-only); a target folder that keeps its
// entries. Both folders hold what they held, with nothing left behind.
TEST_F(FileSystemTest, AReplacementThatCannotFinishChangesNothing) {
  std::optional<fs::path> lontana = Lontana(cartella_);
  const fs::path qui = cartella_ / "qui";
  struct Caso {
    const char* nome;
    bool altrove;  // the target on the other file system
    bool copia;
    fs::path bloccato;
    int bandiera;
  } casi[] = {
      {"immutable target", false, false, qui / "b", FS_IMMUTABLE_FL},
      {"immutable target, -c", false, true, qui / "b", FS_IMMUTABLE_FL},
      {"append-only target folder, -c", false, true, qui, FS_APPEND_FL},
      {"immutable source, across", true, false, qui / "a", FS_IMMUTABLE_FL},
      {"append-only source folder, across", true, false, qui, FS_APPEND_FL},
      {"append-only target folder, across", true, false, "", FS_APPEND_FL},
  };
  for (Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    if (caso.altrove && !lontana) continue;
    const fs::path dove = caso.altrove ? *lontana : qui;
    if (caso.bloccato.empty()) caso.bloccato = dove;
    fs::create_directories(qui);
    Scrivi(qui / "a", "nuovo");
    Scrivi(dove / "b", "vecchio");
    if (!Bandiera(caso.bloccato, caso.bandiera, true)) {
      fs::remove_all(qui);
      GTEST_SKIP() << "cannot set inode flags here";
    }
    EXPECT_FALSE(
        Sostituisci((qui / "a").native(), (dove / "b").native(), caso.copia));
    EXPECT_TRUE(Bandiera(caso.bloccato, caso.bandiera, false));
    EXPECT_EQ(Leggi(qui / "a"), "nuovo");
    EXPECT_EQ(Leggi(dove / "b"), "vecchio");
    const std::vector<std::string> solo_a = {"a"}, a_e_b = {"a", "b"};
    EXPECT_EQ(Voci(qui), caso.altrove ? solo_a : a_e_b);
    if (caso.altrove) {
      EXPECT_EQ(Voci(dove), std::vector<std::string>{"b"});
    }
    fs::remove_all(qui);
    if (caso.altrove) fs::remove(dove / "b");
  }
}

// Moves between the temporary folder and /dev/shm, where they are on two
// file systems.
TEST_F(FileSystemTest, AcrossFileSystems) {
  std::optional<fs::path> altrove = Lontana(cartella_);
  if (!altrove) GTEST_SKIP() << "no second file system";
  const fs::path& lontana = *altrove;
  Scrivi("a", "nuovo");
  Scrivi(lontana / "b", "vecchio");
  auto modifica = fs::last_write_time(cartella_ / "a");
  const std::string b = (lontana / "b").native();
  const std::string c = (lontana / "c").native();
  EXPECT_FALSE(Sposta(Nome("a"), b));
  EXPECT_TRUE(Sposta(Nome("a"), c));
  EXPECT_EQ(Leggi(c), "nuovo");
  EXPECT_EQ(fs::last_write_time(c), modifica);
  EXPECT_TRUE(Voci().empty());
  EXPECT_TRUE(Sposta(c, Nome("d")));
  EXPECT_EQ(Leggi("d"), "nuovo");
  EXPECT_TRUE(Sostituisci(Nome("d"), b, false));
  EXPECT_EQ(Leggi(b), "nuovo");
  EXPECT_TRUE(Voci().empty());
  EXPECT_EQ(Voci(lontana), std::vector<std::string>{"b"});
}

// A sparse file stays sparse: a copy, and a move to another file system,
// write its data and keep its holes, the one at the end included.
TEST_F(FileSystemTest, HolesStayHoles) {
  constexpr off_t kDimensione = off_t{10} << 30;
  constexpr off_t kDati = off_t{5} << 30;
  const std::string originale = Nome("rada");
  {
    int fd = open(originale.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "inizio", 6, 0), 6);
    ASSERT_EQ(pwrite(fd, "mezzo", 5, kDati), 5);
    ASSERT_EQ(ftruncate(fd, kDimensione), 0);
    close(fd);
  }
  std::optional<fs::path> lontana = Lontana(cartella_);
  std::vector<std::string> copie = {Nome("copia")};
  ASSERT_TRUE(Copia(originale, copie[0]));
  if (lontana) {
    copie.push_back((*lontana / "spostata").native());
    ASSERT_TRUE(Copia(originale, Nome("da_spostare")));
    ASSERT_TRUE(Sposta(Nome("da_spostare"), copie[1]));
  }
  for (const std::string& copia : copie) {
    SCOPED_TRACE(copia);
    struct stat st;
    ASSERT_EQ(stat(copia.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kDimensione);
    EXPECT_LE(st.st_blocks, 1024);  // 512 KiB at most
    char letto[6] = {};
    int fd = open(copia.c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, letto, 6, 0), 6);
    EXPECT_EQ(std::string(letto, 6), "inizio");
    EXPECT_EQ(pread(fd, letto, 6, kDati - 1), 6);
    EXPECT_EQ(std::string(letto, 6), std::string("\0mezzo", 6));
    close(fd);
  }
}

// Links are known only by following them: a listing leaves them to probes.
TEST_F(FileSystemTest, NumberingPastManyNamesWithLinks) {
  for (int n = 1; n <= 700; ++n) Scrivi(cartella_ / Numerato("r", n, ""), "");
  fs::create_symlink(cartella_ / "r_001", cartella_ / "r_2BD");
  fs::create_symlink(cartella_ / "manca", cartella_ / "r_2C7");
  TSondeCare care(&sistema_);
  EXPECT_EQ(AggiungiProgressivo(&sistema_, Nome("r"), 3), Nome("r_2BE"));
  EXPECT_EQ(AggiungiProgressivo(&care, Nome("r"), 3), Nome("r_2BE"));
  EXPECT_EQ(care.elenchi, 1);
}

}  // namespace
}  // namespace tolbex
