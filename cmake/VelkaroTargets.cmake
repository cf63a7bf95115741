# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by every module's CMakeLists.txt.

# Warnings for the project's own targets; CI makes them errors, for GCC and for clang.
option(VELKARO_WARNINGS_AS_ERRORS "Make the project's warnings errors" OFF)
function(velkaro_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion)
  if(VELKARO_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# velkaro_add_test(NAME name SOURCES ... [LIBRARIES ...] [ENVIRONMENT ...] [LABELS ...])
# One GoogleTest executable, registered with CTest test by test. tests/CMakeLists.txt finds
# GoogleTest once, for every test folder below it.
function(velkaro_add_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_target_properties(${ARG_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  velkaro_warnings(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" LABELS "${ARG_LABELS}")
endfunction()

# velkaro_install_link(LINK path TO target [install() options, e.g. COMPONENT])
# Installs a symbolic link at LINK (relative to the install prefix) that points at TO: an absolute
# TO as it is, one relative to the prefix as a path from the link's folder, so that the link holds
# under any prefix.
function(velkaro_install_link)
  cmake_parse_arguments(ARG "" "LINK;TO" "" ${ARGN})
  cmake_path(GET ARG_LINK PARENT_PATH directory)
  set(target ${ARG_TO})
  if(NOT IS_ABSOLUTE ${target})
    cmake_path(RELATIVE_PATH target BASE_DIRECTORY ${directory})
  endif()
  set(link ${CMAKE_CURRENT_BINARY_DIR}/install-links/${ARG_LINK})
  cmake_path(GET link PARENT_PATH link_directory)
  file(MAKE_DIRECTORY ${link_directory})
  file(CREATE_LINK ${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${directory} ${ARG_UNPARSED_ARGUMENTS})
endfunction()

# velkaro_compress(FILE TARGET DESCRIPTION)
# FILE.gz, made by the target TARGET (part of all) as Debian wants it: gzip -9n, no name or time
# stamp inside.
function(velkaro_compress file target description)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${description}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()

# velkaro_add_manual_page(NAME.SECTION.in)
# Fills in the project's version and release date, compresses the page (velkaro_compress) and
# installs it into MANDIR/manSECTION.
function(velkaro_add_manual_page source)
  cmake_path(GET source STEM LAST_ONLY page)
  cmake_path(GET page EXTENSION LAST_ONLY section)
  string(SUBSTRING ${section} 1 -1 section)
  set(text ${CMAKE_CURRENT_BINARY_DIR}/${page})
  configure_file(${source} ${text} @ONLY)
  velkaro_compress(${text} manual_page_${page} "the manual page ${page}")
  install(FILES ${text}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# velkaro_add_module(target OUTPUT_NAME name SOURCES ... LIBRARIES ...)
# A module that the program loads at its first use (app/modules.h), built into the build tree's
# module folder.
function(velkaro_add_module target)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME}
                        LIBRARY_OUTPUT_DIRECTORY ${VELKARO_MODULE_BUILD_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  velkaro_warnings(${target})
endfunction()
