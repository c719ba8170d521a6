# Common settings for every target of the project.
add_library(quillon_options INTERFACE)
target_compile_options(quillon_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_compile_definitions(quillon_options INTERFACE QT_USE_QSTRINGBUILDER)
if(QUILLON_ASAN)
  target_compile_options(quillon_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(quillon_options INTERFACE -fsanitize=address,undefined)
endif()

if(QUILLON_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QUILLON_FUZZ needs clang (libFuzzer): use the fuzz preset")
  endif()
  # Our code carries the fuzzer's coverage hooks; any sanitizer finding ends the run.
  target_compile_options(quillon_options INTERFACE -O1 -g -fno-omit-frame-pointer
                         -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  target_link_options(quillon_options INTERFACE -fsanitize=address,undefined)
endif()

# One set of Qt modules for every target, so that a single precompiled header serves them all.
add_library(quillon_qt INTERFACE)
target_link_libraries(quillon_qt INTERFACE quillon_options Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql
                      Qt6::PrintSupport Qt6::Network Qt6::Core5Compat Qt6::Xml)

# The precompiled header is built once and reused by every library, program and test.
add_library(quillon_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
target_link_libraries(quillon_pch PUBLIC quillon_qt)
target_precompile_headers(quillon_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
set_target_properties(quillon_pch PROPERTIES AUTOMOC OFF)

function(quillon_use_pch target)
  target_precompile_headers(${target} REUSE_FROM quillon_pch)
endfunction()

# quillon_add_area(<name> [DEPENDS <areas or libraries>...])
# Builds every .cpp below src/<dir> into the static library quillon_<name>.
function(quillon_add_area name)
  cmake_parse_arguments(ARG "" "DIR" "DEPENDS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.qrc)
  add_library(quillon_${name} STATIC ${sources})
  target_include_directories(quillon_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quillon_${name} PUBLIC quillon_qt ${ARG_DEPENDS})
  quillon_use_pch(quillon_${name})
endfunction()

# quillon_add_program(<name> SOURCES ... LIBS ...)
function(quillon_add_program name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBS;DEFINES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  quillon_use_pch(${name})
endfunction()

# quillon_add_tests(<area> LIBS ...)
# One executable per test folder; every test class in it (declared with QUILLON_TEST) becomes
# its own CTest entry, so the classes run in parallel.
function(quillon_add_tests area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(exe tst_${area})
  add_executable(${exe} ${sources})
  target_link_libraries(${exe} PRIVATE quillon_testsupport ${ARG_LIBS})
  # The program's schema version is read from the Data folder beside it.
  add_dependencies(${exe} quillon_data)
  # The programs' header leaves Qt Test out: Qt Test's headers test a build-folder macro that
  # differs per test folder, which would make a shared header unusable. One header for all saves
  # a 380 MB header and its compile per test program.
  quillon_use_pch(${exe})
  # The class names are read from the sources: editing one must configure again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sources})
  foreach(src IN LISTS sources)
    file(STRINGS ${src} lines REGEX "^QUILLON_TEST\\(")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^QUILLON_TEST\\(([A-Za-z0-9_]+)\\).*" "\\1" cls "${line}")
      add_test(NAME ${area}.${cls} COMMAND ${exe} ${cls})
      set_tests_properties(${area}.${cls} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLON_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        TIMEOUT 600)
    endforeach()
  endforeach()
endfunction()
