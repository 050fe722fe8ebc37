/* Copyright 2026 The tolbex developers.
 * SPDX-License-Identifier: MIT
 *
 * Holds a file open for writing, as a program writing a log holds it, for
 * the end-to-end tests of the Windows program: "tieni FILE SHARE" opens
 * FILE to append, sharing it as SHARE says (r: reading, w: writing, d:
 * deleting), writes "pronto" on standard output once it has it, and keeps
 * it until standard input ends. Exit code 1 when it cannot open it. */

#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  DWORD condivisione = 0;
  for (const char* c = argv[2]; *c != '\0'; ++c) {
    if (*c == 'r') condivisione |= FILE_SHARE_READ;
    if (*c == 'w') condivisione |= FILE_SHARE_WRITE;
    if (*c == 'd') condivisione |= FILE_SHARE_DELETE;
  }
  HANDLE file = CreateFileA(argv[1], FILE_APPEND_DATA, condivisione, NULL,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return 1;
  puts("pronto");
  fflush(stdout);
  while (getchar() != EOF) {
  }
  CloseHandle(file);
  return 0;
}
