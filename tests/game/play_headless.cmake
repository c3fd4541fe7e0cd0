# Starts the game as `make play` does, headless: SDL's off-screen driver, a
# scratch user folder, and a command line that logs every level (so that the
# console lines reach game.log) and quits after some frames. With MOVE on,
# the selection goes to e2, the commands of the board's keys play 1. e2-e4,
# and the engine's position is printed once the computer has answered.
# Passes when the run ends with 0 in time, game.log holds no FATAL and no
# ERROR line (the bundled data has everything start-up opens, the opening
# book too), the first level shows the title menu, the title's New game
# starts the chess level and its mission reports the board set (and with
# MOVE the position after white's e4 and black's reply), and the user
# configuration was written.
if(NOT NAME)
  set(NAME play_headless)
endif()
# The title's New game runs this command.
set(new_game "wait 100; map levels/work/chess; wait 10")
set(commands "${new_game}; wait 100; wait 100; quit")
if(MOVE)
  set(commands "${new_game}; wait 100; scriptRun 'select:Target(2, 5)'; chess_action 0; +chess_moveup 0; -chess_moveup 0; +chess_moveup 0; -chess_moveup 0; chess_action 0; wait 100; wait 100; wait 100; wait 100; scriptRun 'ScriptPrint([[position ]] .. Chess_GetChessEngineFen())'; quit")
endif()
set(scratch "${WORK_DIR}/${NAME}_scratch")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}/run")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
          "XDG_DATA_HOME=${scratch}" "XDG_CACHE_HOME=${scratch}/cache" "XDG_RUNTIME_DIR=${scratch}/run" "${GAME}" -skiplogos -logFull -concmd "${commands}"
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
if(NOT log MATCHES "Title: the title menu is up")
  message(FATAL_ERROR "the first level did not show the title menu:\n${log}")
endif()
if(NOT log MATCHES "Chess: the board is set, white to move")
  message(FATAL_ERROR "the first level's mission did not set the board:\n${log}")
endif()
# The engine opened the shipped opening book.
if(log MATCHES "no opening book")
  message(FATAL_ERROR "the engine plays without the shipped opening book:\n${log}")
endif()
# Black's first move stays on ranks 5 to 8: ranks 4 to 1 show e4 alone.
if(MOVE AND NOT log MATCHES "position [^\n]*/4P3/8/PPPP1PPP/RNBQKBNR w ")
  message(FATAL_ERROR "e2-e4 and the computer's reply are not in the engine's position:\n${log}")
endif()
file(REMOVE_RECURSE "${scratch}")
