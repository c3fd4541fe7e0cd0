# Script (cmake -P) behind the chess engine's profile-guided build. It keeps a
# second build tree with an instrumented engine, reruns the training program
# whenever that program was rebuilt, and copies the counts it writes to where
# the optimised compile of the engine reads them. Both trees name the engine's
# object alike, so the counts match the optimised compile.
#   -DSOURCE_DIR= -DTRAIN_DIR= -DGENERATOR= -DBUILD_TYPE= -DCXX= -DLAUNCHER= -DCOUNTS_IN=
set(counts_out ${TRAIN_DIR}/src/chessengine/CMakeFiles/chessengine.dir/Unity/unity_0_cxx.cxx.gcda)
set(program ${TRAIN_DIR}/src/chessengine/chess_profile)

if(NOT EXISTS ${TRAIN_DIR}/CMakeCache.txt)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TRAIN_DIR} -G ${GENERATOR}
            -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX}
            -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER}
            -DVK2_CHESS_PROFILE_TRAINING=ON -DVK2_BUILD_TESTS=OFF -DVK2_BUILD_BENCH=OFF
            -DVK2_BUILD_FUZZERS=OFF -DVK2_SANITIZE=OFF
    OUTPUT_QUIET
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "chess profile: configuring ${TRAIN_DIR} failed")
  endif()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${TRAIN_DIR} --target chess_profile RESULT_VARIABLE rc
                OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "chess profile: building the instrumented engine failed")
endif()

if(NOT EXISTS ${COUNTS_IN} OR ${program} IS_NEWER_THAN ${COUNTS_IN})
  file(REMOVE ${counts_out})
  execute_process(COMMAND ${program} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${counts_out})
    message(FATAL_ERROR "chess profile: the training run failed")
  endif()
  get_filename_component(dir ${COUNTS_IN} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  file(COPY_FILE ${counts_out} ${COUNTS_IN})
endif()
