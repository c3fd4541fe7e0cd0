# Two copies of the game on one machine, headless as play_headless runs it:
# the host hosts the bundled chess level from the title's New game, the
# joiner joins it over loopback as the network games list does, loads the host's level, is seated as black, and a
# move goes each way (1. e4 e5); the joiner says hello. Passes when both end
# with 0 in time, neither log holds a FATAL line, the joiner was admitted
# (its log shows the host's level loaded as a client), both saw both moves
# and the chat line shows on both consoles.
# With ATTACKER (the connect flood), unanswered connects reach the host's
# port from the start for the whole run, and the joiner must still be
# seated.
if(ATTACKER)
  set(scratch "${WORK_DIR}/two_copies_half_open_scratch")
else()
  set(scratch "${WORK_DIR}/two_copies_scratch")
endif()
file(REMOVE_RECURSE "${scratch}")
string(RANDOM LENGTH 4 ALPHABET 0123456789 offset)
math(EXPR port "20000 + ${offset}")
math(EXPR locator "${port} + 1")
foreach(who host joiner)
  file(MAKE_DIRECTORY "${scratch}/${who}/run")
endforeach()
# The drivers' files live in a data folder mounted after the game's own:
# the game runs configurations only from its data and user folders.
set(files "${scratch}/data")
file(MAKE_DIRECTORY "${files}")
get_filename_component(game_dir "${GAME}" DIRECTORY)
file(READ "${game_dir}/datasources.txt" sources)
file(WRITE "${scratch}/datasources.txt" "${sources}\n\"${files}\"\n")
# Each side plays its move through the mission's own selection and action
# once the mission lets it, and logs the moves it has seen.
foreach(who host joiner)
  if(who STREQUAL "host")
    set(ply 1)
    set(move "e2e4")
  else()
    set(ply 2)
    set(move "e7e5")
  endif()
  file(WRITE "${files}/${who}_move.lua" "
local m = Mission
if m and m.HumanMayAct and m.moves then
    if m:HumanMayAct() and #m.moves == ${ply} - 1 then
        for i = 0, 1 do
            local row, col = ChessRules.RowCol(string.sub('${move}', 1 + 2 * i, 2 + 2 * i))
            m:Select(row, col)
            m:Action()
        end
    end
    ScriptPrint('TwoCopies: moves ' .. table.concat(m.moves, ' '))
    if #m.moves == 2 then TwoCopiesPlayed = true end
end
ScriptPrint('TwoCopies: lan ' .. tostring(GetCvarValue('net_lan')))
")
endforeach()
# Each side's loop runs its move script every 100 frames and asks for its
# next run last (a script's console command goes after the rest of the
# buffer). The host quits once the joiner has been and left; the joiner,
# once both moves are played, says hello, then leaves as a user does: the
# pause menu's Quit to title and Yes to the abandon question (the buttons'
# own choices). It quits once its title menu is up again. Each gives up
# after 60 runs.
foreach(who host joiner)
  file(WRITE "${files}/${who}_loop.cfg" "wait 100\nscriptRunFile ${files}/${who}_move.lua\nscriptRunFile ${files}/${who}_next.lua\n")
endforeach()
file(WRITE "${files}/host_next.lua" "
TwoCopiesRuns = (TwoCopiesRuns or 0) + 1
local m = Mission
if TwoCopiesRuns >= 60 or (TwoCopiesPlayed and m and m.netWaiting) then
    RuleConsole('quit')
else
    RuleConsole('exec ${files}/host_loop.cfg')
end
")
file(WRITE "${files}/joiner_next.lua" "
local function Choose(menu, item)
    local m = UiMenu.menus[menu]
    for i, it in ipairs(m.items) do
        if it.name == item then UiMenu.Choose(m, i) end
    end
end
TwoCopiesRuns = (TwoCopiesRuns or 0) + 1
if TwoCopiesRuns >= 60 then RuleConsole('quit') return end
if TwoCopiesPlayed then
    TwoCopiesAfter = (TwoCopiesAfter or 0) + 1
    if TwoCopiesAfter == 1 then RuleConsole('say hello') end
    if TwoCopiesAfter == 3 then
        GameMenu.Open()
        ScriptPrint('TwoCopies: shown ' .. tostring(UiMenu.Shown()))
        Choose('Pause', 'Title')
        ScriptPrint('TwoCopies: shown ' .. tostring(UiMenu.Shown()))
        Choose('AbandonAsk', 'Yes')
    end
    local level = tostring(GetCvarValue('cl_levelName'))
    if TwoCopiesAfter > 3 and string.find(level, 'mainmenu', 1, true) and UiMenu.Shown() == 'Title' then
        ScriptPrint('TwoCopies: on the title, client ' .. tostring(network.isClient))
        RuleConsole('quit')
        return
    end
end
RuleConsole('exec ${files}/joiner_loop.cfg')
")
# The host hosts the bundled chess game from the title's New game (the
# opponent on the network) once its own start-up has shown the title menu;
# the joiner joins it as the network games list does. Both open their
# sockets with the LAN setting on and put it back.
file(WRITE "${files}/host_menu.lua" "
UiMenu.Show('NewGame')
UiMenu.SetValue('NewGame', 'Opponent', 'lanhost')
TitleMenu.StartGame()
RuleConsole('exec ${files}/host_loop.cfg')
")
# (The joiner's list is filled as a search's answer fills it: a search
# itself would go to the local network.)
file(WRITE "${files}/joiner_menu.lua" "
local menu = UiMenu.menus.LanGames
ScriptPrint('TwoCopies: list window ' .. tostring(menu and UiMenu.Window(menu) ~= nil))
network.LANGames = { { serverName = 'host', address = '127.0.0.1', port = ${port}, curPlayers = 1, maxPlayers = 2 } }
LanMenu.ShowGames(network.LANGames)
ScriptPrint('TwoCopies: listed ' .. menu.items[1].values[1].text())
UiMenu.SetValue('LanGames', 'Game', 1)
LanMenu.JoinChosen()
RuleConsole('exec ${files}/joiner_loop.cfg')
")
set(host_commands "set net_gamePort ${port}; set net_locatorPort ${locator}; set net_nickname host; wait 100; scriptRunFile ${files}/host_menu.lua")
set(join_commands "set net_gamePort ${port}; set net_locatorPort ${locator}; set net_nickname joiner; wait 100; wait 100; wait 100; scriptRunFile ${files}/joiner_menu.lua")
set(env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1)
set(attack)
set(expected_codes "0;0")
if(ATTACKER)
  set(attack COMMAND "${ATTACKER}" ${port} 200)
  set(expected_codes "0;0;0")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env} "XDG_DATA_HOME=${scratch}/host" "XDG_CACHE_HOME=${scratch}/host/cache"
          "XDG_RUNTIME_DIR=${scratch}/host/run" "${GAME}" -multiCopies -skiplogos -logFull -ds "${scratch}/datasources.txt" -concmd "${host_commands}"
  COMMAND ${CMAKE_COMMAND} -E env ${env} "XDG_DATA_HOME=${scratch}/joiner" "XDG_CACHE_HOME=${scratch}/joiner/cache"
          "XDG_RUNTIME_DIR=${scratch}/joiner/run" "${GAME}" -multiCopies -skiplogos -logFull -ds "${scratch}/datasources.txt" -concmd "${join_commands}"
  ${attack}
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
if(NOT codes STREQUAL expected_codes)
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
# The joiner left by the pause menu's Quit to title (asked whether to
# abandon the game) and landed on the title, no longer connected; the host
# saw it leave and waited for the next one.
string(FIND "${joiner_log}" "TwoCopies: shown Pause" paused)
string(FIND "${joiner_log}" "TwoCopies: shown AbandonAsk" asked)
string(FIND "${joiner_log}" "Title: the title menu is up" back_at REVERSE)
string(FIND "${joiner_log}" "TwoCopies: on the title, client false" landed)
if(paused EQUAL -1 OR asked EQUAL -1 OR back_at LESS board_at OR landed EQUAL -1)
  message(FATAL_ERROR "the joiner did not leave by the pause menu to the title:\n${joiner_log}")
endif()
string(FIND "${joiner_log}" "Cannot load maps on client-side" refused)
if(NOT refused EQUAL -1)
  message(FATAL_ERROR "the joiner's title was refused:\n${joiner_log}")
endif()
string(FIND "${host_log}" "Chess: the opponent left: a new game waits for the next one" waits)
if(waits EQUAL -1)
  message(FATAL_ERROR "the host did not see the joiner leave:\n${host_log}")
endif()
string(FIND "${joiner_log}" "Chess: the network game is set: you play black" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the joiner was not seated as black:\n${joiner_log}")
endif()
foreach(who host joiner)
  string(FIND "${${who}_log}" "TwoCopies: moves e2e4 e7e5" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the ${who} did not see a move each way:\nhost:\n${host_log}\njoiner:\n${joiner_log}")
  endif()
endforeach()
# The LAN setting is back to its default once the sockets are made.
foreach(who host joiner)
  string(FIND "${${who}_log}" "TwoCopies: lan 1" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the ${who} kept the LAN setting on:\n${${who}_log}")
  endif()
endforeach()
string(FIND "${joiner_log}" "TwoCopies: list window true" at)
string(FIND "${joiner_log}" "TwoCopies: listed host at 127.0.0.1 (1 of 2)" listed)
if(at EQUAL -1 OR listed EQUAL -1)
  message(FATAL_ERROR "the joiner's network games list was not made or not filled:\n${joiner_log}")
endif()
