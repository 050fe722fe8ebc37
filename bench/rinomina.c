/* Copyright 2026 The tolbex developers.
 *
 * The floor of bench/compare.sh: a static C program that makes one rename
 * and nothing else, so the table shows what process start-up alone costs.
 */
#include <stdio.h>

int main(int argc, char** argv) {
  return argc == 3 && rename(argv[1], argv[2]) == 0 ? 0 : 1;
}
