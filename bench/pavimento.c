/* Copyright 2026 The tolbex developers.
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
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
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

int main(int argc, char** argv) {
  char nuovo[4096];
  struct stat st;
  if (argc == 4 && strcmp(argv[1], "rinomina") == 0) {
    return rename(argv[2], argv[3]) == 0 ? 0 : 1;
  }
  if (argc != 3 || stat(argv[2], &st) != 0) return 1;
  if (strcmp(argv[1], "numera") == 0) {
    int n = 1;
    while (Esiste(argv[2], n, nuovo, sizeof nuovo)) n += 10;
    for (--n; n > 0 && !Esiste(argv[2], n, nuovo, sizeof nuovo); --n) {
    }
    char cifre[16];
    snprintf(cifre, sizeof cifre, "%03X", (unsigned)(n + 1));
    Inserisci(argv[2], cifre, nuovo, sizeof nuovo);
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
