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
function(pelmora_layer name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC pelmora_options ${ARG_DEPS})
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
