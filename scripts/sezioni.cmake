# Copyright 2026 The tolbex developers.
# SPDX-License-Identifier: MIT
# Writes build/sezioni.md, the table of which test preset runs which
# section, and shows it: what each preset runs is ctest's own answer
# (ctest --preset NAME --show-only=json-v1), asked of the preset's build
# folder; what each section is, and where it is built, comes from the
# sezioni.tsv that tests/CMakeLists.txt wrote there.
# Usage, from the top of the tree: cmake -P scripts/sezioni.cmake
cmake_minimum_required(VERSION 3.25)
set(radice ${CMAKE_CURRENT_LIST_DIR}/..)
file(READ ${radice}/CMakePresets.json presets)

string(JSON n LENGTH "${presets}" testPresets)
math(EXPR n "${n} - 1")
set(intestazione "| section | labels |")
set(linea "|---|---|")
set(sezioni "")
set(colonne "")  # the presets that are no other's base, by index
foreach(i RANGE ${n})
  string(JSON nascosto ERROR_VARIABLE assente
    GET "${presets}" testPresets ${i} hidden)
  if(nascosto STREQUAL "ON")
    continue()
  endif()
  list(APPEND colonne ${i})
  string(JSON preset GET "${presets}" testPresets ${i} name)
  string(JSON configura GET "${presets}" testPresets ${i} configurePreset)
  string(APPEND intestazione " ${preset} |")
  string(APPEND linea "---|")
  set(cartella ${radice}/build/${configura})
  set(presi_${i} "")
  set(configurato_${i} FALSE)
  if(NOT EXISTS ${cartella}/sezioni.tsv)
    continue()
  endif()
  set(configurato_${i} TRUE)
  # How each section stands in that build, by name.
  file(STRINGS ${cartella}/sezioni.tsv righe)
  foreach(riga IN LISTS righe)
    string(REPLACE "\t" ";" campi "${riga}")
    list(GET campi 0 nome)
    list(GET campi 1 etichette_${nome})
    list(GET campi 2 stato)
    list(GET campi 3 perche_${nome})
    set(stato_${i}_${nome} "${stato}")
    if(NOT nome IN_LIST sezioni)
      list(APPEND sezioni ${nome})
    endif()
  endforeach()
  # What ctest runs for the preset.
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --preset ${preset}
    --show-only=json-v1 WORKING_DIRECTORY ${radice}
    OUTPUT_VARIABLE elenco RESULT_VARIABLE esito ERROR_QUIET)
  if(NOT esito EQUAL 0)
    message(FATAL_ERROR "ctest cannot list the preset ${preset}")
  endif()
  string(JSON m LENGTH "${elenco}" tests)
  if(m GREATER 0)
    math(EXPR m "${m} - 1")
    foreach(k RANGE ${m})
      string(JSON nome GET "${elenco}" tests ${k} name)
      list(APPEND presi_${i} ${nome})
    endforeach()
  endif()
endforeach()

string(APPEND intestazione " why |")
string(APPEND linea "---|")
set(corpo "")
foreach(nome IN LISTS sezioni)
  set(riga "| ${nome} | ${etichette_${nome}} |")
  foreach(i IN LISTS colonne)
    if(NOT configurato_${i})
      set(cella "not configured here")
    elseif(NOT DEFINED stato_${i}_${nome})
      set(cella "not in this build")
    elseif(stato_${i}_${nome} MATCHES "^not ")
      set(cella "${stato_${i}_${nome}}")
    elseif(NOT nome IN_LIST presi_${i})
      set(cella "left out")
    elseif(stato_${i}_${nome} STREQUAL "built")
      set(cella "runs")
    else()
      set(cella "${stato_${i}_${nome}}")
    endif()
    string(APPEND riga " ${cella} |")
  endforeach()
  string(APPEND riga " ${perche_${nome}} |")
  string(APPEND corpo "${riga}\n")
endforeach()

set(testo "# What runs where

Written by scripts/sezioni.cmake, at the end of the test command, from what ctest runs for each test preset of CMakePresets.json (ctest --show-only=json-v1) and the sections' declarations in tests/CMakeLists.txt: scripts/check.sh runs release, sanitize, windows-x64-controlli, windows-x64 and windows-x86, or windows-x86-qemu in its place where 32-bit programs start through qemu-user, and linux-arm64, linux-armhf, linux-i386 and linux-s390x, the tool for other processors under qemu-user; linux is the everyday loop, which the test command leaves to others that build the same code: its unit tests are the release build's program; its dynamically linked tool runs the quick section in the Debian package's build and the fixed-clock ones as the release build's dynamic twin. Each check runs once on each kind of program it can differ on: the essentials, a subset of the quick section, only where that does not run. Labels: quick or heavy (cost), root and faketime (needs). linux leaves out what is heavy, sanitize what needs faketime, whose library cannot be preloaded ahead of AddressSanitizer's. The Debian package's build and its tests on the installed tool run what is quick and does not need faketime. A case a section cannot run here says so on a line that starts with \"skipped:\".

${intestazione}
${linea}
${corpo}")
file(WRITE ${radice}/build/sezioni.md "${testo}")
message("${testo}")
