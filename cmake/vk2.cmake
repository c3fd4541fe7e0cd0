# vk2_library(NAME [DEPS targets...])
# One static library per subsystem folder: every .cpp below the folder.
function(vk2_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vk2_test(NAME DIR [LIBS targets...])
# One GoogleTest executable per subsystem: every .cpp in tests/DIR.
function(vk2_test name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VK2_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Under the address sanitizer the GL driver stays loaded for the whole
  # test process (its process-long blocks are not leaks). The application
  # tests fork whole runs of the game, and a driver started before the fork
  # would leave the child without its threads: their windowed tests keep
  # the driver themselves.
  # Every test process runs with the GL thread check on.
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/gl_thread_check_environment.cpp)
  # Every test process writes into a user folder of its own under the build tree.
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/user_folder_environment.cpp)
  target_compile_definitions(${name} PRIVATE VK2_TEST_USER_ROOT="${PROJECT_BINARY_DIR}/test_user")
  if(VK2_SANITIZE AND NOT name STREQUAL "game_tests")
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/keep_gl_environment.cpp)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    # The discovery passes each list item on as a word of its own, so a
    # property holds one value here; the rest of the tests' environment is
    # set inside the test programs (tests/support/).
    PROPERTIES TIMEOUT 600
               ENVIRONMENT SDL_VIDEODRIVER=offscreen)
endfunction()

# ThreadSanitizer build (make sanitize-thread); not combined with the
# address sanitizer build.
option(VK2_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(VK2_SANITIZE_THREAD)
  if(VK2_SANITIZE)
    message(FATAL_ERROR "VK2_SANITIZE and VK2_SANITIZE_THREAD cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
