# One interface target carries the language level, the warnings and the strict Qt
# defines for the project's own code; every library and executable links it.
add_library(pelmora_options INTERFACE)
target_compile_features(pelmora_options INTERFACE cxx_std_20)
target_compile_options(pelmora_options INTERFACE -Wall -Wextra -Wpedantic -Werror)
target_compile_definitions(pelmora_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS
  $<$<BOOL:${PELMORA_LOCK_CHECKS}>:PELMORA_LOCK_CHECKS>)

set(_pelmora_sanitize "")
if(PELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PELMORA_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(_pelmora_sanitize -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(PELMORA_ASAN)
  set(_pelmora_sanitize -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(PELMORA_TSAN)
  set(_pelmora_sanitize -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(_pelmora_sanitize)
  # Applied globally so that GoogleTest objects built here agree with the project's.
  add_compile_options(${_pelmora_sanitize})
  add_link_options(${_pelmora_sanitize})
endif()

# The include path of a target holds its own folder and, through what it links, the
# folders of the layers below it; never the project root. A folder appears as
# "<build>/include/<target>/<folder>", a link to the sources, so "net/x.h" resolves in
# net and in every layer above it, and an upward include fails to compile.
function(pelmora_expose target folder scope)
  set(_root ${PROJECT_BINARY_DIR}/include/${target})
  get_filename_component(_parent ${_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${_parent})
  if(NOT EXISTS ${_root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${_root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} ${_root})
endfunction()

# Each source folder is one library; a lower layer never links a higher one.
# A layer without sources yet is an interface target, so that the dependency chain
# already holds and its first source only changes this call.
# PCH names the kind of its precompiled header (CORE unless given).
function(pelmora_layer name)
  cmake_parse_arguments(ARG "" "FOLDER;PCH" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC pelmora_options ${ARG_DEPS})
    if(NOT ARG_PCH)
      set(ARG_PCH CORE)
    endif()
    pelmora_precompile(${name} ${ARG_PCH})
    set(_scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE pelmora_options ${ARG_DEPS})
    set(_scope INTERFACE)
  endif()
  if(NOT ARG_FOLDER)
    file(RELATIVE_PATH ARG_FOLDER ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  pelmora_expose(${name} ${ARG_FOLDER} ${_scope})
endfunction()

# Precompiled headers: the standard and Qt headers nearly every source includes are
# parsed once per target instead of once per source. Only headers of the toolkit and the
# standard library go here, never the project's own, so a change of a project header
# does not rebuild every precompiled header.
set(PELMORA_PCH_CORE
  <algorithm> <atomic> <chrono> <cmath> <functional> <memory> <mutex> <optional> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QString>
  <QStringList>)
set(PELMORA_PCH_GUI ${PELMORA_PCH_CORE} <QColor> <QFont> <QFontMetricsF> <QImage> <QRectF>)
set(PELMORA_PCH_WIDGETS ${PELMORA_PCH_GUI} <QApplication> <QKeyEvent> <QMouseEvent> <QPainter> <QWidget>)
set(PELMORA_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# A library's own precompiled header; kind is CORE, GUI or WIDGETS.
function(pelmora_precompile target kind)
  target_precompile_headers(${target} PRIVATE ${PELMORA_PCH_${kind}})
endfunction()

# Executables share one precompiled header per kind, built by a small executable of that
# kind: a library's header is built for position-independent code and an executable's
# for position-independent executables, and the compiler refuses to mix the two.
function(pelmora_pch_provider name kind link)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/cmake/pch_main.cpp)
  target_link_libraries(${name} PRIVATE pelmora_options ${link})
  target_precompile_headers(${name} PRIVATE ${PELMORA_PCH_${kind}} ${ARGN})
endfunction()

function(pelmora_reuse_pch target provider)
  target_precompile_headers(${target} REUSE_FROM ${provider})
endfunction()
