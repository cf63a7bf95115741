# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install`: puts the sample dictionary and an empty sound/ into the program folder
# where none is there yet, so that installing again never replaces the user's own files.
# Set before: velkaro_program_dir (relative to the prefix) and velkaro_sample (empty for none).

set(folder "${CMAKE_INSTALL_PREFIX}/${velkaro_program_dir}")
set(dictionary "$ENV{DESTDIR}${folder}/data/字库.mdb")
if(EXISTS "${dictionary}" OR IS_SYMLINK "${dictionary}")
  message(STATUS "Keeping: ${dictionary}")
elseif(velkaro_sample)
  # file(INSTALL) puts DESTDIR in front of the destination itself.
  file(INSTALL "${velkaro_sample}" DESTINATION "${folder}/data")
endif()
file(MAKE_DIRECTORY "$ENV{DESTDIR}${folder}/sound")
