# One static library per folder under src/ (shared in the sanitizer build). Sources are globbed
# so that adding a file needs no CMake edit; CONFIGURE_DEPENDS makes the build notice new files.
function(zered_library name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.h ${dir}/*.c)
    list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
    set(_has_cpp FALSE)
    foreach(_s IN LISTS _sources)
        if(_s MATCHES "\\.(cpp|c)$")
            set(_has_cpp TRUE)
        endif()
    endforeach()
    if(_has_cpp)
        add_library(${name} ${ZERED_LIBRARY_TYPE} ${_sources})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# One test executable per source file. The label is the tree it lives in (unit, integration,
# e2e); unit and integration tests run offscreen. OWN_DESKTOP runs the test on an X server, session
# bus and keyring of its own (scripts/with-desktop anew): what other tests do meanwhile on the
# run's shared ones (windows mapped, the accessibility bus switched on by a screen-reader test)
# cannot reach it, as a test that measures a screen at rest needs. WINDOW_MANAGERS runs it once
# under each window manager named (ZERED_E2E_WM tells the test which; the first run keeps the
# test's name, the others add "-<manager>" to it).
function(zered_test source)
    cmake_parse_arguments(ARG "OWN_DESKTOP" "LABEL;TIMEOUT" "LIBS;ENV;WINDOW_MANAGERS" ${ARGN})
    get_filename_component(_name ${source} NAME_WE)
    add_executable(${_name} ${source})
    target_link_libraries(${_name} PRIVATE ${ARG_LIBS} Qt6::Test zered_testsupport)
    if(ARG_OWN_DESKTOP)
        add_test(NAME ${_name}
                 COMMAND env -u DISPLAY -u ZERED_IN_DESKTOP -u DBUS_SESSION_BUS_ADDRESS
                         -u AT_SPI_BUS_ADDRESS ${CMAKE_SOURCE_DIR}/scripts/with-desktop
                         $<TARGET_FILE:${_name}>)
    else()
        add_test(NAME ${_name} COMMAND ${_name})
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(_env ${ARG_ENV})
    # The X server of a run belongs to the e2e tests, one at a time: a window another test maps
    # there takes their pointer and keyboard focus, its clipboard replaces theirs.
    if(ARG_LABEL STREQUAL "unit" OR ARG_LABEL STREQUAL "integration")
        list(APPEND _env QT_QPA_PLATFORM=offscreen)
    endif()
    set_tests_properties(${_name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT}
                         ENVIRONMENT "${_env}")
    if(ARG_WINDOW_MANAGERS)
        list(POP_FRONT ARG_WINDOW_MANAGERS _wm)
        set_property(TEST ${_name} APPEND PROPERTY ENVIRONMENT ZERED_E2E_WM=${_wm})
    endif()
    foreach(_wm IN LISTS ARG_WINDOW_MANAGERS)
        add_test(NAME ${_name}-${_wm} COMMAND ${_name})
        set(_wmEnv ${_env} ZERED_E2E_WM=${_wm})
        set_tests_properties(${_name}-${_wm} PROPERTIES LABELS ${ARG_LABEL}
                             TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${_wmEnv}")
    endforeach()
    # Integration tests run against the local backend that the "localbackend" fixture starts
    # (it writes the endpoints to ${CMAKE_BINARY_DIR}/localbackend.env).
    if(ARG_LABEL STREQUAL "integration")
        set_tests_properties(${_name} PROPERTIES FIXTURES_REQUIRED localbackend)
    endif()
endfunction()

# Every *Test.cpp below a folder becomes a test linked with the given libraries.
function(zered_tests_in dir)
    cmake_parse_arguments(ARG "" "LABEL" "LIBS;ENV" ${ARGN})
    file(GLOB _tests CONFIGURE_DEPENDS ${dir}/*Test.cpp)
    foreach(_t IN LISTS _tests)
        zered_test(${_t} LABEL ${ARG_LABEL} LIBS ${ARG_LIBS} ENV ${ARG_ENV})
    endforeach()
endfunction()
