/* Copyright 2026 The tolbex developers.
 * SPDX-License-Identifier: MIT
 *
 * The floor of bench/compare.sh: a static C program that makes only the
 * system calls a job needs, and writes one line, so that the table shows
 * what process start-up and the job itself cost.
 *
 *   pavimento rinomina A B   renames A to B
 *   pavimento numera F       F exists; probes the numbered names of F as
 *                            the tool does (1, 11, 21, ... then down) and
 *                            renames F to the first free one
 *   pavimento data F         reads the local clock and renames F to
 *                            F_yyyymmdd (before the extension)
 *   pavimento copia F        copies F to F_001 (before the extension), by
 *                            the kernel, into a new file
 *   pavimento sonde F        probes as numera does, then copies F to the
 *                            first free name as the tool's numbered copy
 *                            does (CopiaNumerata)
 *   pavimento elenco F       lists the folder of F once, answers the same
 *                            probes from the listing, then copies F as
 *                            sonde does
 *   pavimento sostituisci F T  replaces the file T with a copy of F that is
 *                            on the disk first: an unnamed file in T's
 *                            folder, flushed, named, the folder flushed,
 *                            then renamed over T
 *   pavimento sposta F T     moves F to T on another file system: an
 *                            unnamed file in T's folder, flushed, named T,
 *                            the folder flushed, then F removed
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

/* |nome| with "_" and |parte| before its extension, into |uscita|. */
static void Inserisci(const char* nome, const char* parte, char* uscita,
                      size_t spazio) {
  const char* punto = strrchr(nome, '.');
  const char* barra = strrchr(nome, '/');
  if (punto == NULL || (barra != NULL && barra > punto)) {
    punto = nome + strlen(nome);
  }
  snprintf(uscita, spazio, "%.*s_%s%s", (int)(punto - nome), nome, parte,
           punto);
}

static int Esiste(const char* nome, int n, char* candidato, size_t spazio) {
  char cifre[16];
  struct stat st;
  snprintf(cifre, sizeof cifre, "%03X", (unsigned)n);
  Inserisci(nome, cifre, candidato, spazio);
  return stat(candidato, &st) == 0 && !S_ISDIR(st.st_mode);
}

static int Fine(const char* da, const char* a) {
  struct stat st;
  if (stat(a, &st) == 0 || renameat2(AT_FDCWD, da, AT_FDCWD, a,
                                     RENAME_NOREPLACE) != 0) {
    return 1;
  }
  char riga[4200];
  int n = snprintf(riga, sizeof riga, "Rinominato file origine in \"%s\".\r\n\r\n", a);
  return write(1, riga, (size_t)n) == n ? 0 : 1;
}

/* The folder of |nome|, into |uscita|. */
static void CartellaDi(const char* nome, char* uscita, size_t spazio) {
  const char* barra = strrchr(nome, '/');
  if (barra == NULL) {
    snprintf(uscita, spazio, ".");
  } else {
    snprintf(uscita, spazio, "%.*s", (int)(barra - nome), nome);
  }
}

/* Copies what |sorgente| holds into |nuovo|, by the kernel where it can. */
static int CopiaDati(int sorgente, int nuovo) {
  ssize_t n;
  while ((n = copy_file_range(sorgente, NULL, nuovo, NULL, (size_t)1 << 30,
                              0)) > 0) {
  }
  if (n < 0) { /* not between these two file systems: through a buffer */
    static char buffer[1 << 17];
    while ((n = read(sorgente, buffer, sizeof buffer)) > 0) {
      if (write(nuovo, buffer, (size_t)n) != n) return 1;
    }
  }
  return n < 0;
}

/* Gives the unnamed file open as |fd| the name |nome|. */
static int Nomina(int fd, const char* nome) {
  char percorso[64];
  snprintf(percorso, sizeof percorso, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, percorso, AT_FDCWD, nome, AT_SYMLINK_FOLLOW);
}

/* Copies |da| into an unnamed file in the folder of |a|, flushes it and
 * names it |nome|, then flushes the folder. */
static int Durevole(const char* da, const char* a, const char* nome) {
  char cartella[4096];
  CartellaDi(a, cartella, sizeof cartella);
  int sorgente = open(da, O_RDONLY);
  int nuovo = open(cartella, O_TMPFILE | O_WRONLY, 0644);
  if (sorgente < 0 || nuovo < 0 || CopiaDati(sorgente, nuovo) != 0) return 1;
  if (fsync(nuovo) != 0 || Nomina(nuovo, nome) != 0) return 1;
  int fd = open(cartella, O_RDONLY | O_DIRECTORY);
  return fd < 0 || fsync(fd) != 0 || close(fd) != 0 || close(nuovo) != 0 ||
                 close(sorgente) != 0
             ? 1
             : 0;
}

/* Copies |da| to |a| as the tool's numbered copy does, and says so: a new
 * file that shows only when whole (unnamed where the file system has such
 * files, else under a hidden name), with the mode and modification time of
 * |da|, named |a| without replacing: by a rename that does not replace;
 * where the file system has none, by a hard link and the hidden name's
 * removal; where it has no hard links either, by taking the name with a new
 * empty file and renaming over it. */
static int CopiaNumerata(const char* da, const char* a) {
  char cartella[4096], nascosto[4200];
  struct stat st;
  CartellaDi(a, cartella, sizeof cartella);
  snprintf(nascosto, sizeof nascosto, "%s/.pavimento", cartella);
  int sorgente = open(da, O_RDONLY);
  if (sorgente < 0 || fstat(sorgente, &st) != 0) return 1;
  int nuovo = open(cartella, O_TMPFILE | O_WRONLY, 0600);
  const int senza_nome = nuovo >= 0;
  if (!senza_nome) nuovo = open(nascosto, O_WRONLY | O_CREAT | O_EXCL, 0600);
  const struct timespec tempi[2] = {{0, UTIME_OMIT}, st.st_mtim};
  if (nuovo < 0 || CopiaDati(sorgente, nuovo) != 0 ||
      fchmod(nuovo, st.st_mode & 07777) != 0 ||
      futimens(nuovo, tempi) != 0) {
    return 1;
  }
  if (senza_nome && Nomina(nuovo, a) != 0) return 1;
  if (close(nuovo) != 0 || close(sorgente) != 0) return 1;
  if (!senza_nome &&
      renameat2(AT_FDCWD, nascosto, AT_FDCWD, a, RENAME_NOREPLACE) != 0) {
    if (link(nascosto, a) == 0) {
      if (unlink(nascosto) != 0) return 1;
    } else { /* no hard links either: the name taken first, then replaced */
      int posto = open(a, O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (posto < 0 || close(posto) != 0 || rename(nascosto, a) != 0) return 1;
    }
  }
  char riga[4200];
  int lunga = snprintf(riga, sizeof riga,
                       "Copiato file origine in \"%s\".\r\n\r\n", a);
  return write(1, riga, (size_t)lunga) == lunga ? 0 : 1;
}

/* The numbers n of the names |nome| with "_" and n in at least three
 * upper-case hexadecimal digits before its extension that the folder of
 * |nome| holds, marked in |presi|, by one listing of the folder. */
enum { kMassimo = 1 << 22 };
static int Elenca(const char* nome, unsigned char* presi) {
  char cartella[4096];
  CartellaDi(nome, cartella, sizeof cartella);
  const char* barra = strrchr(nome, '/');
  const char* base = barra == NULL ? nome : barra + 1;
  const char* punto = strrchr(base, '.');
  if (punto == NULL) punto = base + strlen(base);
  const size_t prima = (size_t)(punto - base), dopo = strlen(punto);
  int fd = open(cartella, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 1;
  static char buffer[1 << 18];
  long letti;
  while ((letti = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0) {
    for (long i = 0; i < letti;) {
      const struct dirent64* voce = (const struct dirent64*)(buffer + i);
      i += voce->d_reclen;
      const char* v = voce->d_name;
      size_t lunghezza = strlen(v);
      if (lunghezza < prima + 1 + 3 + dopo || memcmp(v, base, prima) != 0 ||
          v[prima] != '_' || strcmp(v + lunghezza - dopo, punto) != 0) {
        continue;
      }
      char* fine;
      unsigned long n = strtoul(v + prima + 1, &fine, 16);
      if (fine == v + lunghezza - dopo && n < kMassimo) presi[n] = 1;
    }
  }
  return close(fd) != 0 || letti < 0;
}

/* Whether number |n| of |nome| is taken: by |presi|, a listing's marks, or
 * where that is NULL by a probe of the name. */
static int Preso(const char* nome, const unsigned char* presi, int n) {
  char candidato[4096];
  if (presi != NULL) return n < kMassimo && presi[n];
  return Esiste(nome, n, candidato, sizeof candidato);
}

/* The first free numbered name of |nome|, into |uscita|, found as the tool
 * finds it: 1, 11, 21, ... while they are taken, then down from the first
 * free one to the last taken. */
static void PrimoLibero(const char* nome, const unsigned char* presi,
                        char* uscita, size_t spazio) {
  int n = 1;
  while (Preso(nome, presi, n)) n += 10;
  for (--n; n > 0 && !Preso(nome, presi, n); --n) {
  }
  char cifre[16];
  snprintf(cifre, sizeof cifre, "%03X", (unsigned)(n + 1));
  Inserisci(nome, cifre, uscita, spazio);
}

int main(int argc, char** argv) {
  char nuovo[4096];
  struct stat st;
  if (argc == 4 && strcmp(argv[1], "rinomina") == 0) {
    return rename(argv[2], argv[3]) == 0 ? 0 : 1;
  }
  if (argc == 4 && strcmp(argv[1], "sostituisci") == 0) {
    char cartella[3072];
    CartellaDi(argv[3], cartella, sizeof cartella);
    snprintf(nuovo, sizeof nuovo, "%s/.pavimento", cartella);
    return Durevole(argv[2], argv[3], nuovo) != 0 || rename(nuovo, argv[3]) != 0;
  }
  if (argc == 4 && strcmp(argv[1], "sposta") == 0) {
    return Durevole(argv[2], argv[3], argv[3]) != 0 || unlink(argv[2]) != 0;
  }
  if (argc != 3 || stat(argv[2], &st) != 0) return 1;
  if (strcmp(argv[1], "numera") == 0) {
    PrimoLibero(argv[2], NULL, nuovo, sizeof nuovo);
    return Fine(argv[2], nuovo);
  }

  if (strcmp(argv[1], "copia") == 0) {
    Inserisci(argv[2], "001", nuovo, sizeof nuovo);
    int da = open(argv[2], O_RDONLY);
    int a = open(nuovo, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (da < 0 || a < 0) return 1;
    while (copy_file_range(da, NULL, a, NULL, (size_t)1 << 30, 0) > 0) {
    }
    return close(a) == 0 && close(da) == 0 ? 0 : 1;
  }
  if (strcmp(argv[1], "sonde") == 0 || strcmp(argv[1], "elenco") == 0) {
    unsigned char* presi = NULL;
    if (argv[1][0] == 'e') {
      presi = calloc(kMassimo, 1);
      if (presi == NULL || Elenca(argv[2], presi) != 0) return 1;
    }
    PrimoLibero(argv[2], presi, nuovo, sizeof nuovo);
    return CopiaNumerata(argv[2], nuovo);
  }
  if (strcmp(argv[1], "data") == 0) {
    struct timespec adesso;
    struct tm locale;
    char data[16];
    clock_gettime(CLOCK_REALTIME, &adesso);
    localtime_r(&adesso.tv_sec, &locale);
    strftime(data, sizeof data, "%Y%m%d", &locale);
    Inserisci(argv[2], data, nuovo, sizeof nuovo);
    return Fine(argv[2], nuovo);
  }
  return 1;
}
