# liblzma and libFLAC for the Windows build: Debian's source packages of the versions
# liblzma-dev and libflac-dev hold, fetched by scripts/install-deps windows. Only their
# decoders are compiled (a CHD is read, never written), as static libraries of our own,
# so that neither project's own build adds its programs, tests or install rules to ours.

function(tivoka_codec_source name dir header out)
  if(NOT EXISTS "${dir}/${header}")
    message(FATAL_ERROR "${name}'s source is not in ${dir}: scripts/install-deps windows fetches it")
  endif()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

function(tivoka_lzma_version header out)
  file(STRINGS "${header}" lines REGEX "^#define LZMA_VERSION_(MAJOR|MINOR|PATCH) ")
  set(parts "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".* ([0-9]+)$" "\\1" number "${line}")
    list(APPEND parts "${number}")
  endforeach()
  list(JOIN parts "." version)
  set(${out} "${version}" PARENT_SCOPE)
endfunction()

function(tivoka_codec_versions_agree name source_version host_version dir)
  if(NOT source_version STREQUAL host_version)
    message(FATAL_ERROR "${name}'s source in ${dir} is version ${source_version}, but the installed "
                        "package is ${host_version}: the Windows program would decode with other code "
                        "than the Linux one; fetch the source of ${host_version}")
  endif()
endfunction()

# liblzma: the raw LZMA1 decoder alone.
set(TIVOKA_HOST_LZMA_HEADER "/usr/include/lzma/version.h" CACHE FILEPATH "liblzma-dev's version header")
if(NOT EXISTS "${TIVOKA_HOST_LZMA_HEADER}")
  message(FATAL_ERROR "lzma/version.h not found at ${TIVOKA_HOST_LZMA_HEADER}: install liblzma-dev")
endif()
tivoka_lzma_version("${TIVOKA_HOST_LZMA_HEADER}" lzma_version)
set(TIVOKA_LZMA_SOURCE "${PROJECT_SOURCE_DIR}/build-deps/xz-utils-${lzma_version}" CACHE PATH
    "Debian's source of xz-utils, of liblzma-dev's version")
tivoka_codec_source(liblzma "${TIVOKA_LZMA_SOURCE}" src/liblzma/api/lzma.h lzma_dir)
tivoka_lzma_version("${lzma_dir}/src/liblzma/api/lzma/version.h" lzma_source_version)
tivoka_codec_versions_agree(liblzma "${lzma_source_version}" "${lzma_version}" "${lzma_dir}")
set(lzma "${lzma_dir}/src/liblzma")
add_library(tivoka_lzma STATIC
  "${lzma}/common/common.c"
  "${lzma}/common/filter_common.c"
  "${lzma}/common/filter_decoder.c"
  "${lzma}/lz/lz_decoder.c"
  "${lzma}/lzma/lzma_decoder.c")
target_include_directories(tivoka_lzma SYSTEM PUBLIC "${lzma}/api")
target_include_directories(tivoka_lzma PRIVATE "${lzma}/common" "${lzma}/lz" "${lzma}/lzma" "${lzma}/rangecoder"
                           "${lzma}/check" "${lzma}/simple" "${lzma}/delta" "${lzma_dir}/src/common")
target_compile_definitions(tivoka_lzma PUBLIC LZMA_API_STATIC)
target_compile_definitions(tivoka_lzma PRIVATE HAVE_DECODERS HAVE_DECODER_LZMA1 HAVE_STDBOOL_H HAVE__BOOL
                           HAVE_STDINT_H HAVE_INTTYPES_H MYTHREAD_VISTA TUKLIB_SYMBOL_PREFIX=lzma_
                           SIZEOF_SIZE_T=8)
target_compile_options(tivoka_lzma PRIVATE -O2 -w)

# libFLAC: the stream decoder and what it calls.
file(GLOB flac_host_pc /usr/lib/*/pkgconfig/flac.pc /usr/lib/pkgconfig/flac.pc /usr/share/pkgconfig/flac.pc)
set(TIVOKA_HOST_FLAC_PC "${flac_host_pc}" CACHE FILEPATH "libflac-dev's pkg-config file")
if(NOT EXISTS "${TIVOKA_HOST_FLAC_PC}")
  message(FATAL_ERROR "flac.pc not found: install libflac-dev")
endif()
file(STRINGS "${TIVOKA_HOST_FLAC_PC}" flac_line REGEX "^Version:")
string(REGEX REPLACE "^Version: *([^ ]+).*" "\\1" flac_version "${flac_line}")
file(GLOB flac_candidates LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/build-deps/flac-${flac_version}*")
list(FILTER flac_candidates EXCLUDE REGEX "\\.(tar\\.[a-z]+|dsc)$")
list(GET flac_candidates 0 flac_default)
set(TIVOKA_FLAC_SOURCE "${flac_default}" CACHE PATH "Debian's source of flac, of libflac-dev's version")
tivoka_codec_source(libFLAC "${TIVOKA_FLAC_SOURCE}" include/FLAC/stream_decoder.h flac_dir)
file(STRINGS "${flac_dir}/CMakeLists.txt" flac_project REGEX "^project\\(FLAC VERSION")
string(REGEX REPLACE ".*VERSION ([0-9.]+).*" "\\1" flac_source_version "${flac_project}")
tivoka_codec_versions_agree(libFLAC "${flac_source_version}" "${flac_version}" "${flac_dir}")
set(flac "${flac_dir}/src/libFLAC")
add_library(tivoka_flac STATIC
  "${flac}/bitmath.c"
  "${flac}/bitreader.c"
  "${flac}/cpu.c"
  "${flac}/crc.c"
  "${flac}/fixed.c"
  "${flac}/float.c"
  "${flac}/format.c"
  "${flac}/lpc.c"
  "${flac}/md5.c"
  "${flac}/memory.c"
  "${flac}/stream_decoder.c"
  "${flac_dir}/src/share/win_utf8_io/win_utf8_io.c")
target_include_directories(tivoka_flac SYSTEM PUBLIC "${flac_dir}/include")
target_include_directories(tivoka_flac PRIVATE "${flac}/include")
target_compile_definitions(tivoka_flac PUBLIC FLAC__NO_DLL)
target_compile_definitions(tivoka_flac PRIVATE FLAC__HAS_OGG=0 CPU_IS_LITTLE_ENDIAN=1 CPU_IS_BIG_ENDIAN=0
                           HAVE_STDINT_H HAVE_INTTYPES_H HAVE_FSEEKO HAVE_LROUND=1
                           "PACKAGE_VERSION=\"${flac_version}\"")
target_compile_options(tivoka_flac PRIVATE -O2 -w)
