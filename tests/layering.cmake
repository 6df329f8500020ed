cmake_minimum_required(VERSION 3.25)
# Fails when a source file includes a header of a folder at its own level or above it, or
# when core code includes Qt. Run as: cmake -DSOURCE_DIR=<tree> -P tests/layering.cmake
# The order of the layers, lowest first; folders on one line may not include each other.
set(layers
  "model" "text" "draw" "scoring" "reports|import|publish|export" "entries"
  "util" "store" "sync" "session" "frame" "controls" "pages" "host|cli")
set(core_layers 6)  # the first six are core: no Qt

function(layer_of folder out)
  set(index 0)
  foreach(line IN LISTS layers)
    string(REPLACE "|" ";" names "${line}")
    if(folder IN_LIST names)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

function(folder_of path out)
  string(REGEX REPLACE "/.*" "" folder "${path}")
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

set(problems "")
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(source IN LISTS sources)
  folder_of("${source}" folder)
  layer_of("${folder}" layer)
  file(STRINGS ${SOURCE_DIR}/src/${source} includes REGEX "^#include [\"<]")
  foreach(line IN LISTS includes)
    if(line MATCHES "^#include <Q" AND layer LESS core_layers)
      list(APPEND problems "src/${source}: Qt in the core: ${line}")
    elseif(line MATCHES "^#include \"([^\"]+)\"")
      folder_of("${CMAKE_MATCH_1}" target)
      layer_of("${target}" target_layer)
      if(NOT target STREQUAL folder AND target_layer GREATER_EQUAL layer)
        list(APPEND problems "src/${source}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()

# The website server builds on the core only; it lays out the big-screen board as the program does.
file(GLOB server_sources ${SOURCE_DIR}/server/*.h ${SOURCE_DIR}/server/*.cpp)
foreach(source IN LISTS server_sources)
  file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "^#include \"(model|text|publish|entries)/")
      list(APPEND problems "${source}: ${line}")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Includes against the layering:\n${text}")
endif()
