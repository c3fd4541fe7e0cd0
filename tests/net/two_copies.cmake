# Two copies of the game on one machine, headless as play_headless runs it:
# the host starts a server on the bundled main menu, the joiner connects to
# it over loopback, loads the host's level and says hello. Passes when both
# end with 0 in time, neither log holds a FATAL line, the joiner was admitted
# (its log shows the host's level loaded as a client) and the chat line
# shows on both consoles.
set(scratch "${WORK_DIR}/two_copies_scratch")
file(REMOVE_RECURSE "${scratch}")
string(RANDOM LENGTH 4 ALPHABET 0123456789 offset)
math(EXPR port "20000 + ${offset}")
math(EXPR locator "${port} + 1")
foreach(who host joiner)
  file(MAKE_DIRECTORY "${scratch}/${who}/run")
endforeach()
# The host starts its server once its own start-up has shown the main menu.
set(host_commands "set net_gamePort ${port}; set net_locatorPort ${locator}; set net_nickname host; wait 100; sv_start chess")
foreach(i RANGE 12)
  string(APPEND host_commands "; wait 100")
endforeach()
string(APPEND host_commands "; quit")
set(join_commands "set net_gamePort ${port}; set net_locatorPort ${locator}; set net_nickname joiner; wait 100; wait 100; wait 100; connect 127.0.0.1 ${port}")
foreach(i RANGE 4)
  string(APPEND join_commands "; wait 100")
endforeach()
string(APPEND join_commands "; say hello; wait 100; wait 100; quit")
set(env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env} "XDG_DATA_HOME=${scratch}/host" "XDG_CACHE_HOME=${scratch}/host/cache"
          "XDG_RUNTIME_DIR=${scratch}/host/run" "${GAME}" -multiCopies -logFull -concmd "${host_commands}"
  COMMAND ${CMAKE_COMMAND} -E env ${env} "XDG_DATA_HOME=${scratch}/joiner" "XDG_CACHE_HOME=${scratch}/joiner/cache"
          "XDG_RUNTIME_DIR=${scratch}/joiner/run" "${GAME}" -multiCopies -logFull -concmd "${join_commands}"
  WORKING_DIRECTORY "${DATA_DIR}"
  RESULTS_VARIABLE codes
  OUTPUT_QUIET ERROR_QUIET
  TIMEOUT 240)
foreach(who host joiner)
  set(log_file "${scratch}/${who}/My Games/Vandrel Demo/game.log")
  if(NOT EXISTS "${log_file}")
    message(FATAL_ERROR "the ${who} wrote no game.log (exit codes ${codes})")
  endif()
  file(READ "${log_file}" ${who}_log)
endforeach()
if(NOT codes STREQUAL "0;0")
  message(FATAL_ERROR "the copies ended with ${codes}\nhost:\n${host_log}\njoiner:\n${joiner_log}")
endif()
foreach(who host joiner)
  if(${who}_log MATCHES "FATAL")
    message(FATAL_ERROR "the ${who}'s game.log holds a fatal line:\n${${who}_log}")
  endif()
  string(FIND "${${who}_log}" "from 'joiner': hello" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the ${who}'s console shows no chat line:\nhost:\n${host_log}\njoiner:\n${joiner_log}")
  endif()
endforeach()
string(FIND "${host_log}" "Client has no leaderboard info" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the host admitted nobody:\n${host_log}")
endif()
# The joiner loaded the host's chess level after its own title level.
string(FIND "${joiner_log}" "Title: the title menu is up" title_at)
string(FIND "${joiner_log}" "Chess: the board is set" board_at)
if(title_at EQUAL -1 OR board_at LESS title_at)
  message(FATAL_ERROR "the joiner did not load the host's level after its title:\n${joiner_log}")
endif()
