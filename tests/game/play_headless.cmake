# Starts the game as `make play` does, headless: SDL's off-screen driver, a
# scratch user folder, and a command line that logs every level (so that the
# console lines reach game.log) and quits after some frames.
# Passes when the run ends with 0 in time, game.log holds no FATAL and no
# ERROR line (the bundled data has everything start-up opens), the first
# level's mission reports the board set, and the user configuration was
# written.
set(scratch "${WORK_DIR}/play_headless_scratch")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}/run")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
          "XDG_DATA_HOME=${scratch}" "XDG_CACHE_HOME=${scratch}/cache" "XDG_RUNTIME_DIR=${scratch}/run" "${GAME}" -logFull -concmd "wait 100; wait 100; quit"
  WORKING_DIRECTORY "${DATA_DIR}"
  RESULT_VARIABLE rc
  TIMEOUT 120)
set(user "${scratch}/My Games/Vandrel Demo")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc}")
endif()
if(NOT EXISTS "${user}/user_config.cfg")
  message(FATAL_ERROR "no user configuration was written")
endif()
file(READ "${user}/game.log" log)
if(log MATCHES "FATAL")
  message(FATAL_ERROR "game.log holds a fatal line:\n${log}")
endif()
if(log MATCHES "\\[ERROR\\]")
  message(FATAL_ERROR "game.log holds an error:\n${log}")
endif()
if(NOT log MATCHES "Chess: the board is set, white to move")
  message(FATAL_ERROR "the first level's mission did not set the board:\n${log}")
endif()
file(REMOVE_RECURSE "${scratch}")
