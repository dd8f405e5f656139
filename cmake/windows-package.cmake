# The Windows programs as a zip: vbfmt-VERSION-windows-x64.zip holds one
# folder with both programs, the README, and in licences/ the licence of
# everything linked or compiled into them (this project, EditorConfig,
# PCRE2, the Office reader's libzip, zlib, libdeflate, Expat, libolecf and
# libbfio, the headers of nlohmann-json and RapidJSON, and the GCC and
# MinGW-w64 runtimes, as Debian's packages state them). cpack --preset windows makes it.
install(TARGETS vbfmt vbindent RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
set(debian_licences /usr/share/doc/gcc-mingw-w64-base/copyright /usr/share/doc/mingw-w64-common/copyright
  /usr/share/doc/nlohmann-json3-dev/copyright /usr/share/doc/rapidjson-dev/copyright
  /usr/share/doc/libz-mingw-w64-dev/copyright)
foreach(licence IN LISTS debian_licences)
  if(NOT EXISTS ${licence})
    message(FATAL_ERROR "${licence} is missing: the zip needs the licence of everything linked in")
  endif()
endforeach()
install(FILES packaging/copyright DESTINATION licences RENAME vbindent.txt)
install(FILES third_party/editorconfig/LICENSE DESTINATION licences RENAME editorconfig.txt)
install(FILES third_party/pcre2/LICENCE DESTINATION licences RENAME pcre2.txt)
install(FILES third_party/libdeflate/COPYING DESTINATION licences RENAME libdeflate.txt)
install(FILES third_party/expat/COPYING DESTINATION licences RENAME expat.txt)
install(FILES third_party/libbfio/COPYING DESTINATION licences RENAME libbfio.txt)
# libzip's and libolecf's licences come with their tarballs, unpacked by
# the build (third_party/CMakeLists.txt).
install(FILES ${CMAKE_BINARY_DIR}/third_party/libzip/src/libzip_build/LICENSE DESTINATION licences RENAME libzip.txt)
install(FILES ${CMAKE_BINARY_DIR}/third_party/libolecf/src/libolecf_build/COPYING DESTINATION licences
  RENAME libolecf.txt)
install(FILES /usr/share/doc/libz-mingw-w64-dev/copyright DESTINATION licences RENAME zlib.txt)
install(FILES /usr/share/doc/gcc-mingw-w64-base/copyright DESTINATION licences RENAME gcc-runtime.txt)
install(FILES /usr/share/doc/mingw-w64-common/copyright DESTINATION licences RENAME mingw-w64-runtime.txt)
install(FILES /usr/share/doc/nlohmann-json3-dev/copyright DESTINATION licences RENAME nlohmann-json.txt)
install(FILES /usr/share/doc/rapidjson-dev/copyright DESTINATION licences RENAME rapidjson.txt)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vbfmt)
set(CPACK_PACKAGE_VENDOR "vbindent developers")
set(CPACK_PACKAGE_FILE_NAME vbfmt-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
