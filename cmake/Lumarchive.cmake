# Helpers shared by every folder of the program.
#
# lum_library(NAME [DEPS ...] [EXCLUDE regex])
#   A static library of every .cpp below the calling folder except those under
#   tests/ and those matching EXCLUDE (a subfolder that is a library of its own); it sees the repository root on its include path, so headers are
#   named by folder ("env/RegKey.h"), and platform/include for the platform
#   layer's headers ("kernel.h").
#
#   Every such library is a layer: the include check (scripts/check_includes.py)
#   lets its files include its own folder and the folders of its DEPS only.
#
#   Its files are compiled in unity groups too (lum_unity_library_groups): the
#   names a source keeps to itself (unnamed namespaces, static functions,
#   file-scope using-directives and macros) must differ from those of every
#   other source in its folder.
#
# lum_tests(NAME [DEPS ...] [DIR dir] [LOCK name])
#   One GoogleTest executable of every .cpp in DIR (default: tests/), labelled
#   NAME for ctest -L. With LOCK, no two of its tests run at once (they share
#   state that lives outside the process, such as the test home's registry),
#   and ctest starts them ahead of the others in a clean build folder.
#   The files are compiled in unity groups (lum_unity_test_groups): names a
#   test file keeps to itself (unnamed namespaces, static functions, file-scope
#   using-directives) must not clash with another test file's of the program.

function(lum_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/tests/|_main\\.cpp$")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/platform/include)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_property(TARGET ${name} PROPERTY LUM_LAYER ON)
    lum_unity_library_groups(${name} "${sources}")
  else()
    # A folder whose code has not landed yet still offers its target.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/platform/include)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    set_property(TARGET ${name} PROPERTY LUM_LAYER ON)
  endif()
endfunction()

# Test programs compile without optimisation and with line tables only (-g1:
# backtraces and sanitizer reports keep their files and lines): most of a test
# file's compile is GoogleTest's templates, whose optimisation and full debug
# information cost about half the time and buy nothing, since the code under
# test is the libraries', which stay optimised. A Debug build keeps full debug
# information everywhere.
function(lum_fast_test_build target)
  target_compile_options(${target} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-O0;-g1>")
endfunction()

# Test files are compiled several to a unit (LUM_UNITY_TESTS, on by default):
# a test file's compile is mostly the headers it shares with its neighbours
# (GoogleTest's, the layers'), which a unit parses once for all its files.
# Groups of LUM_UNITY_TEST_SIZE files, in name order: 16 files in one unit
# cost 60 % of the processor time of the same files in two units of 8 (most of
# a unit is the headers), and 32 in one unit about 83 % of two units of 16
# (uikit's first 32 test files: 45 s against 54 s); the programs of more than
# 16 files (uikit, editor, browser, platform's kernel and duzo) still leave two
# cores units to share. A file added later moves others to the next group,
# which is why no two files of a program may clash, whatever their group.
# (Named anew at each change of size, 8 to 16 to 32, so that build folders whose
# cache held the old size take the new one.)
# Files the caller adds to the program afterwards compile on their own.
option(LUM_UNITY_TESTS "Compile the test programs' files several to a unit" ON)
set(LUM_UNITY_TEST_SIZE 32 CACHE STRING "Test files per unity unit")

function(lum_unity_test_groups target sources)
  if(LUM_UNITY_TESTS)
    lum_unity_groups(${target} "${sources}" ${LUM_UNITY_TEST_SIZE})
  endif()
endfunction()

# The libraries' files likewise (LUM_UNITY_LIBRARIES, on by default): a cold
# build of a library's sources alone costs three to four times the processor
# time of the same sources in units of eight (measured on platform/, uikit/ and
# editor/ at -O1), since most of a source's compile is the headers it shares
# with its folder, sixteen to a unit cost about two thirds of two units of
# eight (platform/user at -O2), and 32 to a unit about three quarters of two
# units of 16 (uikit's first 32 sources at -O2: 17.6 s against 24.1 s). A file
# that sets its own compile options compiles alone. (Named anew at each change
# of size, as the tests' setting.)
option(LUM_UNITY_LIBRARIES "Compile the libraries' files several to a unit" ON)
set(LUM_UNITY_LIBRARY_SIZE 32 CACHE STRING "Library files per unity unit")

# An optional third argument sets a size of the library's own.
function(lum_unity_library_groups target sources)
  set(size ${LUM_UNITY_LIBRARY_SIZE})
  if(ARGC GREATER 2)
    set(size ${ARGV2})
  endif()
  if(LUM_UNITY_LIBRARIES)
    lum_unity_groups(${target} "${sources}" ${size})
  endif()
endfunction()

# Puts `sources` of `target`, in name order, into unity units of `size` files,
# each named after its folder. Units never mix folders: the names a source
# keeps to itself must differ from those of the other sources of its folder.
function(lum_unity_groups target sources size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes a file included into a unit for a header and warns of every
  # class (a test fixture, a helper) kept in an unnamed namespace.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  list(SORT sources)
  set(folder "")
  foreach(source ${sources})
    get_filename_component(dir ${source} DIRECTORY)
    if(NOT dir STREQUAL folder)
      set(folder ${dir})
      set(index 0)
      file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${dir})
      string(MAKE_C_IDENTIFIER "${name}" name)
    endif()
    math(EXPR group "${index} / ${size}")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP "${name}_${group}")
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

function(lum_tests name)
  if(NOT LUM_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR;LABEL;LOCK" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${name})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  list(SORT sources)
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} lum_test_data_home GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE ${ARG_DIR})
  lum_fast_test_build(${name}_tests)
  lum_unity_test_groups(${name}_tests "${sources}")
  set(lock_property)
  if(ARG_LOCK)
    # Tests that share a lock run one after another: a chain (the photodb lock's
    # holds about 250 tests). A clean build folder has no record of the tests'
    # times, so ctest starts them in the order they were listed, and the chain
    # that starts late runs on alone at the end of the suite with the cores
    # idle (the last 109 browser tests, 159 s of a suite run at -j4, using a
    # third of a core). A cost above the default starts each chain first,
    # beside the other tests. (With a record, ctest orders by that instead.)
    set(lock_property RESOURCE_LOCK ${ARG_LOCK} COST 100)
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300 ${lock_property})
endfunction()

# lum_keep_modules_loaded(TARGET ...)
#   In a sanitizer build, the named test programs (those that drive the camera
#   or scanner library) never unload a module: the memory those libraries'
#   modules keep is then reported under the module's name, which the leak
#   suppressions (scripts/lsan.supp) can list, rather than "<unknown module>"
#   (platform/tests/KeepModulesLoaded.cpp). Names of programs not built are
#   skipped; outside a sanitizer build it does nothing.
function(lum_keep_modules_loaded)
  if(NOT LUM_SANITIZE OR NOT LUM_BUILD_TESTS)
    return()
  endif()
  foreach(target ${ARGN})
    if(TARGET ${target})
      target_link_libraries(${target} PRIVATE lum_keep_modules_loaded)
    endif()
  endforeach()
endfunction()

# lum_write_target_map(FILE)
#   Writes, for every target of the build, its type, folder, whether it is a
#   layer, its sources, the targets it links and its include folders: what the
#   include check reads. Then every imported target (a third-party library)
#   that one of them links, directly or through another imported one, with
#   the targets it links, its include folders and its library files: the
#   include check tells by them which library a header belongs to, so a
#   library the build starts to link is covered from then on. Called once,
#   after every folder was added.
function(lum_write_target_map file)
  set(lines "")
  set(imported "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY" OR type STREQUAL "GLOBAL_TARGET")
        continue()
      endif()
      get_target_property(layer ${target} LUM_LAYER)
      get_target_property(sources ${target} SOURCES)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
        get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
      else()
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(includes ${target} INCLUDE_DIRECTORIES)
      endif()
      set(absolute "")
      foreach(source ${sources})
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE source)
        list(APPEND absolute ${source})
      endforeach()
      foreach(field sources links includes)
        if(NOT ${field})
          set(${field} "")
        endif()
      endforeach()
      list(APPEND imported ${links})
      string(REPLACE ";" "," absolute "${absolute}")
      string(REPLACE ";" "," links "${links}")
      string(REPLACE ";" "," includes "${includes}")
      string(APPEND lines "${target}\t${type}\t${dir}\t${layer}\t${absolute}\t${links}\t${includes}\n")
    endforeach()
  endwhile()
  set(written "")
  while(imported)
    list(POP_FRONT imported link)
    # $<LINK_ONLY:Qt6::Core> and the like name the target inside.
    string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
    if(NOT TARGET "${link}" OR link IN_LIST written)
      continue()
    endif()
    list(APPEND written ${link})
    get_target_property(aliased ${link} ALIASED_TARGET)
    if(aliased)
      list(APPEND imported ${aliased})
      string(APPEND lines "${link}\tALIAS\t\t\t\t${aliased}\t\t\n")
      continue()
    endif()
    get_target_property(is_imported ${link} IMPORTED)
    if(NOT is_imported)
      continue()
    endif()
    get_target_property(links ${link} INTERFACE_LINK_LIBRARIES)
    get_target_property(includes ${link} INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT links)
      set(links "")
    endif()
    set(files "")
    get_target_property(configurations ${link} IMPORTED_CONFIGURATIONS)
    if(NOT configurations)
      set(configurations "")
    endif()
    foreach(property IMPORTED_LOCATION ${configurations})
      if(NOT property STREQUAL "IMPORTED_LOCATION")
        set(property IMPORTED_LOCATION_${property})
      endif()
      get_target_property(location ${link} ${property})
      if(location)
        list(APPEND files ${location})
      endif()
    endforeach()
    set(targets "")
    foreach(item ${links})
      if(IS_ABSOLUTE "${item}")
        list(APPEND files ${item})
      else()
        list(APPEND targets ${item})
      endif()
    endforeach()
    list(APPEND imported ${targets})
    if(NOT includes)
      set(includes "")
    endif()
    string(REPLACE ";" "," targets "${targets}")
    string(REPLACE ";" "," includes "${includes}")
    string(REPLACE ";" "," files "${files}")
    string(APPEND lines "${link}\tIMPORTED\t\t\t\t${targets}\t${includes}\t${files}\n")
  endwhile()
  file(WRITE ${file} "${lines}")
endfunction()
