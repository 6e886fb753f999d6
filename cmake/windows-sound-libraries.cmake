# libsndfile and libsamplerate for the Windows build, with the codec
# libraries libsndfile reads FLAC, Ogg Vorbis, Opus and MP3 with (libogg,
# libvorbis, libFLAC, libopus, libmpg123, libmp3lame), made at configure
# time from Debian's source packages with the same mingw-w64 toolchain and
# linked statically, so that the .exe still needs no DLL beside it. Included
# by the cross build (WIN32). Defines the imported targets adpack::sndfile
# (which brings the codecs) and adpack::samplerate when it succeeds;
# otherwise it stops the configure with what to do, or, when
# ADPACK_WINDOWS_SOUND is ON, says why and defines neither, and the
# programs that need them are left out.
#
# Sets (cache, internal) for whoever cites the libraries:
#   ADPACK_SOUND_LIBRARIES (the Debian source package names)
#   ADPACK_<NAME>_DEBIAN_VERSION and ADPACK_<NAME>_SOURCE_DIR for each, NAME
#   in capitals with - as _ (the unpacked Debian sources: COPYING and
#   debian/copyright are there)
include_guard(GLOBAL)

# A Windows build is a release's: without adpcm.exe it fails rather than
# leaving it out unseen. The build that the native tests make says ON.
set(ADPACK_WINDOWS_SOUND REQUIRED CACHE STRING
    "Make the Windows sound libraries from Debian's sources: REQUIRED \
(fail when that fails), ON (skip the programs that need them) or OFF")
set_property(CACHE ADPACK_WINDOWS_SOUND PROPERTY STRINGS REQUIRED ON OFF)
set(ADPACK_SOUND_LIBRARIES_DIR ${PROJECT_BINARY_DIR}/sound-libraries
    CACHE PATH "Where the Windows sound libraries are built; build trees \
that name the same folder share them")
set(ADPACK_SOUND_SOURCES_DIR ${ADPACK_SOUND_LIBRARIES_DIR}/sources
    CACHE PATH "Where the Debian source packages of the Windows sound \
libraries are fetched and unpacked")

# Stops the include: an error when the libraries are required, else a
# warning that says what is left out and how to get it.
macro(adpack_sound_unavailable reason)
  if(NOT ADPACK_WINDOWS_SOUND STREQUAL "ON")
    message(FATAL_ERROR "The Windows sound libraries cannot be made, and "
      "adpcm.exe needs them: ${reason}\n"
      "To build without adpcm.exe (a zip without it), configure with "
      "-DADPACK_WINDOWS_SOUND=OFF.")
  endif()
  message(WARNING "The Windows sound libraries cannot be made, so the "
                  "programs that read sound files are not built: ${reason}\n"
                  "(-DADPACK_WINDOWS_SOUND=OFF stops trying)")
  return()
endmacro()

if(NOT ADPACK_WINDOWS_SOUND)
  message(STATUS "Windows sound libraries off (ADPACK_WINDOWS_SOUND): the "
                 "programs that read sound files are not built")
  return()
endif()
if(NOT CMAKE_C_COMPILER)
  adpack_sound_unavailable("no mingw-w64 C compiler "
                           "(apt-get install gcc-mingw-w64-x86-64)")
endif()

# Debian's source package NAME, unpacked into ADPACK_SOUND_SOURCES_DIR/NAME
# once; its version goes into OUT_VERSION, or why it failed into OUT_ERROR.
function(adpack_fetch_debian_source name out_version out_error)
  set(${out_error} "" PARENT_SCOPE)
  set(unpacked ${ADPACK_SOUND_SOURCES_DIR}/${name})
  set(version_file ${ADPACK_SOUND_SOURCES_DIR}/${name}.version)
  if(EXISTS ${version_file} AND IS_DIRECTORY ${unpacked})
    file(READ ${version_file} version)
    set(${out_version} ${version} PARENT_SCOPE)
    return()
  endif()

  find_program(ADPACK_APT_GET apt-get)
  find_program(ADPACK_DPKG_SOURCE dpkg-source)
  if(NOT ADPACK_APT_GET OR NOT ADPACK_DPKG_SOURCE)
    set(${out_error} "apt-get and dpkg-source fetch Debian's source package \
${name}, and one is missing (apt-get install dpkg-dev)" PARENT_SCOPE)
    return()
  endif()

  set(download ${ADPACK_SOUND_SOURCES_DIR}/download-${name})
  file(REMOVE_RECURSE ${download} ${unpacked} ${version_file})
  file(MAKE_DIRECTORY ${download})
  message(STATUS "Fetching Debian's source package ${name}")
  execute_process(COMMAND ${ADPACK_APT_GET} source --download-only ${name}
                  WORKING_DIRECTORY ${download}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output
                  RESULT_VARIABLE status)
  # Some mirrors lack an upstream tarball's signature (.asc), which only
  # dpkg-source would check against upstream's key: without it the sources
  # are unpacked unchecked by dpkg-source, and checked here against the
  # .dsc's checksums instead, as apt checked the .dsc against its lists.
  string(REGEX MATCHALL "Failed to fetch [a-z]+://[^ \n]+" failures
         "${output}")
  set(no_signature FALSE)
  if(NOT status EQUAL 0 AND failures)
    set(no_signature TRUE)
    foreach(failure IN LISTS failures)
      if(NOT failure MATCHES "\\.asc$")
        set(no_signature FALSE)
      endif()
    endforeach()
  endif()
  if(NOT status EQUAL 0 AND NOT no_signature)
    if(output MATCHES "deb-src|Unable to find a source package")
      set(${out_error} "apt knows no Debian source package ${name} (no \
deb-src entry, or apt's lists are older than it). As root, run \
${PROJECT_SOURCE_DIR}/.ci/deb-src, which adds a deb-src entry made from \
apt's own sources and updates apt's lists, then configure again." PARENT_SCOPE)
    else()
      set(${out_error} "apt-get source ${name} failed:\n${output}"
          PARENT_SCOPE)
    endif()
    return()
  endif()
  file(GLOB dsc ${download}/*.dsc)
  list(LENGTH dsc count)
  if(NOT count EQUAL 1)
    set(${out_error} "apt-get source ${name} left ${count} .dsc files in \
${download}" PARENT_SCOPE)
    return()
  endif()
  file(STRINGS ${dsc} version REGEX "^Version: ")
  string(REPLACE "Version: " "" version "${version}")
  set(check)
  if(no_signature)
    set(check --no-check)
    file(STRINGS ${dsc} sums REGEX "^ [0-9a-f]+ [0-9]+ [^ ]+$")
    set(checked 0)
    foreach(line IN LISTS sums)
      string(REGEX MATCH "^ ([0-9a-f]+) [0-9]+ ([^ ]+)$" line "${line}")
      set(file ${download}/${CMAKE_MATCH_2})
      string(LENGTH "${CMAKE_MATCH_1}" length)
      if(NOT length EQUAL 64 OR NOT EXISTS ${file})
        continue()
      endif()
      file(SHA256 ${file} sum)
      if(NOT sum STREQUAL CMAKE_MATCH_1)
        set(${out_error} "${file} does not match the SHA-256 sum in ${dsc}"
            PARENT_SCOPE)
        return()
      endif()
      math(EXPR checked "${checked} + 1")
    endforeach()
    if(checked LESS 2)
      set(${out_error} "apt-get source ${name} failed:\n${output}"
          PARENT_SCOPE)
      return()
    endif()
  endif()
  execute_process(COMMAND ${ADPACK_DPKG_SOURCE} ${check} -x ${dsc} ${unpacked}
                  WORKING_DIRECTORY ${download}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(${out_error} "dpkg-source -x ${dsc} failed:\n${output}"
        PARENT_SCOPE)
    return()
  endif()
  file(REMOVE_RECURSE ${download})
  file(WRITE ${version_file} ${version})
  message(STATUS "Fetching Debian's source package ${name}: ${version}")
  set(${out_version} ${version} PARENT_SCOPE)
endfunction()

# Configures, builds and installs the unpacked source NAME into the shared
# prefix with the cross toolchain, unless the same version was built there
# with the same options; LIBRARY is what it installs. With CMAKE_ARGS it is
# built with CMake (from SOURCE_SUBDIR when the CMake build is a port
# inside the source), with CONFIGURE_ARGS with its configure script. Why it
# failed goes into OUT_ERROR.
function(adpack_build_sound_library out_error name version library)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "SOURCE_SUBDIR"
                        "CMAKE_ARGS;CONFIGURE_ARGS")
  set(${out_error} "" PARENT_SCOPE)
  set(source ${ADPACK_SOUND_SOURCES_DIR}/${name})
  if(arg_SOURCE_SUBDIR)
    string(APPEND source /${arg_SOURCE_SUBDIR})
  endif()
  set(build ${sound_build}/${name})
  set(stamp ${sound_build}/${name}.stamp)
  string(SHA256 wanted "${version};${arg_SOURCE_SUBDIR};${arg_CMAKE_ARGS};\
${arg_CONFIGURE_ARGS}")
  if(EXISTS ${stamp} AND EXISTS ${sound_prefix}/lib/${library})
    file(READ ${stamp} built)
    if(built STREQUAL wanted)
      return()
    endif()
  endif()

  message(STATUS "Building ${name} ${version} for Windows")
  file(REMOVE_RECURSE ${build} ${stamp})
  file(MAKE_DIRECTORY ${build})
  set(log ${sound_build}/${name}.log)
  # Only the libraries built here, never the system's own .pc files.
  set(env ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${sound_prefix}/lib/pkgconfig
      --unset=PKG_CONFIG_PATH)
  if(arg_CONFIGURE_ARGS)
    set(configure ${env} ${source}/configure --host=${sound_host}
        --prefix=${sound_prefix} --libdir=${sound_prefix}/lib
        --disable-shared --enable-static CC=${CMAKE_C_COMPILER} CFLAGS=-O2
        ${arg_CONFIGURE_ARGS})
    set(make ${ADPACK_MAKE} -j2 install)
  else()
    set(configure ${env} ${CMAKE_COMMAND} -S ${source} -B ${build}
        -G ${CMAKE_GENERATOR} ${sound_cmake_args} ${arg_CMAKE_ARGS})
    set(make ${env} ${CMAKE_COMMAND} --build ${build} --parallel 2
        --target install)
  endif()
  string(TIMESTAMP started "%s")
  execute_process(COMMAND ${configure} WORKING_DIRECTORY ${build}
    OUTPUT_FILE ${log} ERROR_FILE ${log}.err RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND ${make} WORKING_DIRECTORY ${build}
      OUTPUT_FILE ${log}.build ERROR_FILE ${log}.build.err
      RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0 OR NOT EXISTS ${sound_prefix}/lib/${library})
    set(${out_error} "building ${name} failed (${status}); its output is \
in ${log}*" PARENT_SCOPE)
    return()
  endif()
  string(TIMESTAMP ended "%s")
  math(EXPR took "${ended} - ${started}")
  file(WRITE ${stamp} ${wanted})
  message(STATUS "Building ${name} ${version} for Windows: ${took} s")
endfunction()

# One folder for the libraries of every build tree that shares it, locked
# so that two configures at once neither fetch nor build over each other.
file(MAKE_DIRECTORY ${ADPACK_SOUND_LIBRARIES_DIR})
file(LOCK ${ADPACK_SOUND_LIBRARIES_DIR}/lock GUARD FILE TIMEOUT 3600
     RESULT_VARIABLE locked)
if(NOT locked EQUAL 0)
  adpack_sound_unavailable("${ADPACK_SOUND_LIBRARIES_DIR}/lock: ${locked}")
endif()

# Built in the order each needs the one before; libsndfile last but one.
set(ADPACK_SOUND_LIBRARIES libogg libvorbis flac opus mpg123 lame libsndfile
    libsamplerate)
foreach(name IN LISTS ADPACK_SOUND_LIBRARIES)
  adpack_fetch_debian_source(${name} ${name}_version error)
  if(NOT error STREQUAL "")
    adpack_sound_unavailable("${error}")
  endif()
endforeach()

find_program(ADPACK_MAKE NAMES make gmake)
if(NOT ADPACK_MAKE)
  adpack_sound_unavailable("lame builds with make, which is missing "
                           "(apt-get install make)")
endif()
if(ADPACK_MINGW_PREFIX)
  set(sound_host ${ADPACK_MINGW_PREFIX})
else()
  set(sound_host x86_64-w64-mingw32)
endif()

# Every CMake build finds the libraries built before it in the prefix,
# given as a root before the toolchain's own (mingw-w64's, which holds none
# of them); pkg-config sees only the prefix.
set(sound_cmake_args
  -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
  -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
  -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_TESTING=OFF)

set(ogg_args -DINSTALL_DOCS=OFF)
set(vorbis_args)
# No stack protector: on mingw-w64 it wants libssp, one more library.
set(flac_args -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF
    -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON
    -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF)
# With its configure script, as Debian builds it: the CMake build of this
# release lacks a file it includes. Custom modes as Debian has them.
# A _FORTIFY_SOURCE of its own keeps configure from adding one, which on
# mingw-w64 would want libssp too.
set(opus_args --enable-custom-modes --disable-stack-protector --disable-doc
    --disable-extra-programs "CFLAGS=-O2 -D_FORTIFY_SOURCE=0")
set(mpg123_args -DBUILD_PROGRAMS=OFF -DBUILD_LIBOUT123=OFF -DNETWORK=OFF)
# Only its library: libsndfile writes MP3 with it and reads with mpg123.
set(lame_args --disable-frontend --disable-decoder --disable-gtktest
    --disable-rpath)
# Every codec its Linux build reads, found in the prefix by its own find
# modules (opus has no CMake package); static libFLAC's declarations want
# FLAC__NO_DLL, which only FLAC's CMake package would give. Speex and
# SQLite, which only its experimental codecs and programs use, are not even
# looked for.
set(sndfile_args -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON
  -DENABLE_EXPERIMENTAL=OFF -DCMAKE_C_FLAGS=-DFLAC__NO_DLL
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_REGTEST=OFF
  -DENABLE_CPACK=OFF -DENABLE_PACKAGE_CONFIG=OFF
  -DINSTALL_PKGCONFIG_MODULE=OFF -DINSTALL_MANPAGES=OFF
  -DCMAKE_DISABLE_FIND_PACKAGE_Speex=ON -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON)
set(samplerate_args -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
    -DLIBSAMPLERATE_INSTALL_PKGCONFIG_MODULE=OFF)

# The libraries live in a folder named after everything they are built
# from, so that build trees that agree share one build and a tree that
# differs (another version, option or compiler) builds its own beside it
# instead of over the others'.
set(recipe "${CMAKE_C_COMPILER};${CMAKE_C_COMPILER_VERSION};\
${CMAKE_GENERATOR};${CMAKE_TOOLCHAIN_FILE};${sound_cmake_args}")
foreach(name IN LISTS ADPACK_SOUND_LIBRARIES)
  string(REGEX REPLACE "^lib" "" short ${name})
  string(APPEND recipe ";${name};${${name}_version};${${short}_args}")
endforeach()
string(SHA256 recipe_hash "${recipe}")
string(SUBSTRING ${recipe_hash} 0 16 recipe_hash)
set(sound_build ${ADPACK_SOUND_LIBRARIES_DIR}/${recipe_hash})
set(sound_prefix ${sound_build}/install)
list(APPEND sound_cmake_args -DCMAKE_INSTALL_PREFIX=${sound_prefix}
     -DCMAKE_PREFIX_PATH=${sound_prefix} -DCMAKE_FIND_ROOT_PATH=${sound_prefix})

foreach(build IN ITEMS libogg:libogg.a libvorbis:libvorbisenc.a
                       flac:libFLAC.a opus:libopus.a
                       mpg123:libmpg123.a:ports/cmake lame:libmp3lame.a
                       libsndfile:libsndfile.a
                       libsamplerate:libsamplerate.a)
  string(REPLACE ":" ";" build ${build})
  list(GET build 0 name)
  list(GET build 1 library)
  string(REGEX REPLACE "^lib" "" short ${name})
  set(how CMAKE_ARGS)
  if(name MATCHES "^(lame|opus)$")
    set(how CONFIGURE_ARGS)
  endif()
  set(subdir)
  list(LENGTH build parts)
  if(parts EQUAL 3)
    list(GET build 2 subdir)
    set(subdir SOURCE_SUBDIR ${subdir})
  endif()
  adpack_build_sound_library(error ${name} ${${name}_version} ${library}
                             ${subdir} ${how} ${${short}_args})
  if(NOT error STREQUAL "")
    adpack_sound_unavailable("${error}")
  endif()
endforeach()

# libsndfile leaves out a codec whose library it does not find rather than
# fail; what it was built with is in its config.h.
file(STRINGS ${sound_build}/libsndfile/src/config.h codecs
     REGEX "^#define (HAVE_EXTERNAL_XIPH_LIBS|HAVE_MPEG) ")
if(NOT codecs MATCHES "HAVE_EXTERNAL_XIPH_LIBS 1"
   OR NOT codecs MATCHES "HAVE_MPEG 1")
  file(REMOVE ${sound_build}/libsndfile.stamp)
  adpack_sound_unavailable("libsndfile was built without its codecs "
    "(${codecs}); what it found is in ${sound_build}/libsndfile.log")
endif()

set(lib ${sound_prefix}/lib)
add_library(adpack::sndfile STATIC IMPORTED GLOBAL)
# Static libraries: libsndfile's codecs after it, each before what it
# needs; libmpg123 on Windows takes path helpers from shlwapi, a system DLL.
set_target_properties(adpack::sndfile PROPERTIES
  IMPORTED_LOCATION ${lib}/libsndfile.a
  INTERFACE_INCLUDE_DIRECTORIES ${sound_prefix}/include
  INTERFACE_LINK_LIBRARIES "${lib}/libvorbisenc.a;${lib}/libvorbis.a;\
${lib}/libFLAC.a;${lib}/libopus.a;${lib}/libogg.a;${lib}/libmp3lame.a;\
${lib}/libmpg123.a;shlwapi")
add_library(adpack::samplerate STATIC IMPORTED GLOBAL)
set_target_properties(adpack::samplerate PROPERTIES
  IMPORTED_LOCATION ${lib}/libsamplerate.a
  INTERFACE_INCLUDE_DIRECTORIES ${sound_prefix}/include)

set(ADPACK_SOUND_LIBRARIES ${ADPACK_SOUND_LIBRARIES} CACHE INTERNAL
    "Debian source packages of the Windows sound libraries")
set(versions)
foreach(name IN LISTS ADPACK_SOUND_LIBRARIES)
  string(TOUPPER ${name} upper)
  string(REPLACE "-" "_" upper ${upper})
  set(ADPACK_${upper}_DEBIAN_VERSION ${${name}_version} CACHE INTERNAL
      "Debian source version of ${name} in the Windows build")
  set(ADPACK_${upper}_SOURCE_DIR ${ADPACK_SOUND_SOURCES_DIR}/${name}
      CACHE INTERNAL "Debian's ${name} sources, unpacked")
  list(APPEND versions "${name} ${${name}_version}")
endforeach()
# THIRD-PARTY-NOTICES, which travels with adpcm.exe, names each version
# built into it: a Debian update that changes one asks for the notices too.
file(STRINGS ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES cited
     REGEX "^  [a-z0-9]+ +[^ ]+")
foreach(name IN LISTS ADPACK_SOUND_LIBRARIES)
  string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" version
         "${${name}_version}")
  if(NOT cited MATCHES "(^|;)  ${name} +${version}( |;|$)")
    message(WARNING "THIRD-PARTY-NOTICES does not cite ${name} "
                    "${${name}_version}, which adpcm.exe is built from")
  endif()
endforeach()
list(JOIN versions ", " versions)
message(STATUS "Windows sound libraries (Debian sources): ${versions}")
