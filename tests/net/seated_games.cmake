# Two copies of the game on one machine, headless as play_headless runs it,
# playing seated chess games over loopback on levels this test writes: a
# lobby ("mp_lobby", the lobby rules) and a chess level whose mission is the
# bundled chess mission. The host starts a server on the lobby, the joiner
# finds it by a LAN search (listed with one player, the game not started)
# and connects; both say they are ready and the host's map takes both to the
# chess level, whose mission seats the host (white) against the joiner
# (black).
#   game 1: 1. f3 e5 2. g4 Qh4#, each move arriving on the other side;
#   game 2: 1. e4 e5, the joiner offers a draw by its bound command
#           (chess_tab), the host declines it (chess_cancel) and plays
#           2. Bc4, which lapses the offer; after 2... Nc6 the joiner
#           offers again and the host accepts (chess_tab); both say they
#           are ready and the host's map takes both to the level again;
#   game 3: 1. d4 e5, then the joiner disconnects: the host gets the
#           network events 50011 {1, 8} and 50037 {1, 0} and its remote
#           player is not ready;
#   game 4: the joiner finds the host listed again (one player, the game
#           started) and comes back; once the game runs the host quits, the
#           joiner gets 50011 {0, 7}, is told the host has left on the end
#           screen (the status line names no computer), takes its Title to
#           the title and quits.
# The network events are read from each copy's full log.
# Each copy runs a driver (a script this test writes) that plays its side
# of the list through the mission's own selection and action, one step
# when the step's condition holds, and logs what it sees. Passes when both
# end with 0, neither log holds a FATAL line, both logs show the same moves
# and the same results, the offer and its acceptance arrived, the chat
# line shows on both and the host saw the joiner leave.
#
# With RELAY (the relay tool) the joiner connects through it: every
# datagram, the handshake's too, passes the network simulator's link model
# (20 % loss, 10 % duplicates, reordering) each way. Games 1 to 3 are
# played; the same checks hold, and nobody is disconnected but by the
# joiner's leaving. At that loss a handshake fails within the 10 s connect
# timer now and then (a few in a hundred in the simulator: each step is
# resent with a doubling wait); the joiner then connects again.
if(RELAY)
  set(scratch "${WORK_DIR}/relay_games_scratch")
else()
  set(scratch "${WORK_DIR}/seated_games_scratch")
endif()
file(REMOVE_RECURSE "${scratch}")
# Ports of their own: the seated games below the two copies' range, the
# relay's above it (both may run at once).
string(RANDOM LENGTH 4 ALPHABET 0123456789 offset)
if(RELAY)
  math(EXPR port "30000 + ${offset}")
else()
  math(EXPR port "10000 + ${offset}")
endif()
math(EXPR locator "${port} + 1")
math(EXPR relay_port "${port} + 2")
if(RELAY)
  set(relay_lua "${relay_port}")
else()
  set(relay_lua "nil")
endif()
foreach(who host joiner)
  file(MAKE_DIRECTORY "${scratch}/${who}/run")
endforeach()

# The fixture levels, in a data folder mounted after the game's own ones:
# an empty lobby, and a chess level made of the bundled board scene and the
# bundled chess mission.
# Where the bundled chess level lives (its scene and mission) and the table
# zone it shares with the title level.
set(chess_level "levels/work/chess")
set(table_zone "levels/work/mainmenu/table")
set(levels "${scratch}/data/levels/test")
file(WRITE "${levels}/mp_lobby.map" "// The network lobby: nothing but the table.\nzone \"${table_zone}\"\n")
file(WRITE "${levels}/mp_lobby/Scene.xml" "<Scene>\n  <EntityContainer>\n  </EntityContainer>\n</Scene>\n")
file(WRITE "${levels}/netchess.map" "// A network chess level.\nzone \"${table_zone}\"\n")
file(READ "${DATA_DIR}/${chess_level}/Scene.xml" scene)
file(WRITE "${levels}/netchess/Scene.xml" "${scene}")
file(READ "${DATA_DIR}/${chess_level}/mission.lua" mission)
file(WRITE "${levels}/netchess/mission.lua" "-- The test's chess level: the bundled chess mission.\n${mission}")
get_filename_component(game_dir "${GAME}" DIRECTORY)
file(READ "${game_dir}/datasources.txt" sources)
file(WRITE "${scratch}/datasources.txt" "${sources}\n\"${scratch}/data\"\n")

# The driver: steps in order, each {condition, action}, checked on every
# mission update. It is run again every 20 frames from the console (its
# cfg file), which wraps the update of a new mission table (a level load
# makes one) and runs the console commands the steps asked for (a script's
# console command goes after the rest of the buffer, so the driver asks for
# its next run last, or quits).
set(driver_common [=[
Drive = Drive or { at = 1, seen = 0, frames = 0, pending = {} }
local function Say(text) ScriptPrint("Drive: " .. text) end
local function Command(text) table.insert(Drive.pending, text) end
local function Play(m, text)
    for i = 0, 1 do
        local row, col = ChessRules.RowCol(string.sub(text, 1 + 2 * i, 2 + 2 * i))
        m:Select(row, col)
        m:Action()
    end
end
local function Moves(m) return m.moves or {} end
local function Ready(m, ply) return m:HumanMayAct() and #Moves(m) == ply - 1 end
-- Logs the plies not logged yet and, once, the end of the game. Also run
-- just before a new board replaces the game (both may come in one frame).
local function Catch(m)
    local moves = Moves(m)
    for i = Drive.seen + 1, #moves do Say("ply " .. i .. " " .. moves[i]) end
    Drive.seen = #moves
    -- (The title's mission keeps no game.)
    if m.IsOver and m:IsOver() and not Drive.ended then
        Drive.ended = true
        Drive.ends = (Drive.ends or 0) + 1
        Say("game over: " .. tostring(m.result) .. " after " .. table.concat(moves, " "))
    end
end
local function Step(m)
    if m then Catch(m) end
    local step = Drive.steps[Drive.at]
    if not step then return end
    -- In the lobby (no mission) only the lobby's steps are checked.
    if not m and not step.lobby then return end
    if step.when(m) then
        Drive.at = Drive.at + 1
        step.act(m)
    end
end
-- One more game has ended since the last step that waited for an end.
local function Over()
    if (Drive.ends or 0) <= (Drive.endsTaken or 0) then return false end
    Drive.endsTaken = (Drive.endsTaken or 0) + 1
    return true
end
local function Frames(n)
    return function() Drive.frames = Drive.frames + 1; return Drive.frames >= n end
end
-- n more runs of the driver (every 20 frames) from the first check on.
local function Runs(n)
    return function()
        Drive.runsFrom = Drive.runsFrom or Drive.runs
        if Drive.runs - Drive.runsFrom < n then return false end
        Drive.runsFrom = nil
        return true
    end
end
local function Nothing() end
]=])

set(driver_tail [=[
if Mission and not Mission.driven then
    -- A new mission table: a new level and a new game record.
    Drive.seen = 0
    Drive.ended = false
    local update = Mission.OnUpdate
    Mission.OnUpdate = function(self, dt)
        Drive.time = (Drive.time or 0) + (dt or 0)
        update(self, dt)
        Step(self)
    end
    local setBoard = Mission.SetBoard
    Mission.SetBoard = function(self, pos)
        if self.pos then Catch(self) end
        Drive.seen = 0
        Drive.ended = false
        setBoard(self, pos)
    end
    Mission.driven = true
end
-- The steps are also checked here: after a disconnect no level updates,
-- and the lobby has no mission (what the last level left is stale there).
Drive.runs = (Drive.runs or 0) + 1
local level = tostring(GetCvarValue("cl_levelName"))
Drive.inLobby = string.find(level, "mp_lobby", 1, true) ~= nil
-- The level name changes as the server's level message arrives, the load
-- comes a frame or two later: the lobby counts as loaded from the second
-- run of the driver there.
Drive.lobbyRuns = Drive.inLobby and (Drive.lobbyRuns or 0) + 1 or 0
if Drive.inLobby then Step(nil) elseif Mission then Step(Mission) end
-- Quitting counts the driver's runs.
if Drive.quitIn then
    Drive.quitIn = Drive.quitIn - 1
    if Drive.quitIn <= 0 then Command("quit"); Drive.quit = true end
end
local pending = Drive.pending
Drive.pending = {}
for _, c in ipairs(pending) do RuleConsole(c) end
if not Drive.quit then RuleConsole("exec " .. DRIVE_CFG) end
]=])

set(host_steps [=[
Drive.steps = Drive.steps or {
    -- The lobby: both ready, the host's map takes both to the chess level.
    { lobby = true, when = function() return Drive.inLobby and MpIsPlayerReady(1) end,
      act = function()
        Say("the joiner is ready in the lobby")
        Command("say welcome in")
        MpSetPlayerReady(true)
        Command("map netchess")
      end },
    { when = function(m) return Ready(m, 1) end, act = function(m) Play(m, "f2f3") end },
    { when = function(m) return Ready(m, 3) end, act = function(m) Play(m, "g2g4") end },
    { when = Over, act = function() demo:Menu() end },
    { when = function(m) return Ready(m, 1) end, act = function(m) Play(m, "e2e4") end },
    { when = function(m) return m.offer ~= nil end,
      act = function(m) Say("offer " .. m.offer.kind .. " " .. m.offer.move); Command("chess_cancel 0") end },
    { when = function(m) return m.offer == nil end, act = function() Say("declined") end },
    { when = function(m) return Ready(m, 3) end, act = function(m) Play(m, "f1c4") end },
    { when = function(m) return m.offer ~= nil end,
      act = function(m) Say("offer " .. m.offer.kind .. " " .. m.offer.move); Command("chess_tab 0") end },
    -- Both ready, the host's map takes both to the level again.
    { when = Over, act = Nothing },
    { when = function() return MpIsPlayerReady(1) end,
      act = function() Say("the joiner is ready"); MpSetPlayerReady(true); Command("map netchess") end },
    { when = function(m) return Ready(m, 1) end, act = function(m) Play(m, "d2d4") end },
    { when = function(m) return m.netWaiting and #Moves(m) == 0 end,
      act = function()
        Say("the joiner left: ready " .. tostring(MpIsPlayerReady(1)))
        if RELAY_PORT then Drive.quitIn = 3 end
      end },
    -- The joiner comes back; the host quits in the middle of the game.
    { when = function(m) return Ready(m, 1) end, act = function() Drive.quitIn = 3 end },
}
]=])

set(joiner_steps [=[
local function Found()
    local g = network.LANGames and network.LANGames[1]
    if g then return true end
    -- A new search every 3 s until the host is listed. The replies are
    -- gathered for 2 s and a new search starts that wait again, so on a
    -- fast machine searches counted in frames never got their answer.
    local now = TimerGetRealTime()
    if not Drive.searchAt or now - Drive.searchAt >= 3 then
        Drive.searchAt = now
        Command("findLanGames")
    end
    return false
end
-- Through the relay when there is one.
local function ConnectAgain()
    Drive.connectAt = Drive.time or 0
    if RELAY_PORT then Command("connect 127.0.0.1 " .. RELAY_PORT)
    else Command("connect " .. Drive.server.address .. " " .. Drive.server.port) end
end
-- Admitted to the lobby. A handshake the lossy link defeats within the
-- connect timer (10 s) ends that attempt: the joiner tries again.
local function Admitted()
    if (Drive.lobbyRuns or 0) >= 2 and network.isClient then return true end
    if not network.isMultiplayer and (Drive.time or 0) - (Drive.connectAt or 0) > 12 then
        Say("connecting again")
        ConnectAgain()
    end
    return false
end
local function Connect()
    local g = network.LANGames[1]
    Say("LAN: " .. #network.LANGames .. " " .. tostring(g.address) .. " " .. tostring(g.port) .. " " ..
        tostring(g.curPlayers) .. " " .. tostring(g.gameStarted))
    Drive.server = g
    ConnectAgain()
end
Drive.steps = Drive.steps or {
    { when = Found, act = Connect },
    -- Admitted to the lobby: chat and say ready.
    { lobby = true, when = Admitted, act = function() Command("say hello there"); MpSetPlayerReady(true) end },
    { when = function(m) return Ready(m, 2) end, act = function(m) Play(m, "e7e5") end },
    { when = function(m) return Ready(m, 4) end, act = function(m) Play(m, "d8h4") end },
    { when = Over, act = Nothing },
    { when = function(m) return Ready(m, 2) end, act = function(m) Play(m, "e7e5") end },
    { when = function(m) return #Moves(m) == 2 end, act = function() Command("chess_tab 0") end },
    { when = function(m) return Ready(m, 4) end, act = function(m) Play(m, "b8c6") end },
    { when = function(m) return #Moves(m) == 4 end, act = function() Command("chess_tab 0") end },
    { when = Over, act = function(m) MpSetPlayerReady(true); Drive.readyMission = m end },
    -- The host's ready flag, unless the level change came first.
    { when = function(m) return MpIsPlayerReady(0) or m ~= Drive.readyMission end,
      act = function(m) Say("the host is ready: " .. tostring(MpIsPlayerReady(0))) end },
    { when = function(m) return Ready(m, 2) end, act = function(m) Play(m, "e7e5") end },
    { when = function(m) return #Moves(m) == 2 end, act = function() Drive.frames = 0 end },
    { when = Frames(30), act = function(m)
        Say("leaving")
        Drive.leftMission = m
        Command("disconnect")
        network.LANGames = {}
        Drive.frames = 0
        if RELAY_PORT then Drive.quitIn = 3 end
    end },
    -- The host is listed again and takes the joiner back. The search waits
    -- a little: a query in the frame of the disconnect may reach the host
    -- first and be answered from the game it is leaving.
    { when = Runs(10), act = function() Drive.frames = 0 end },
    { when = Found, act = Connect },
    -- Seated again: in the level loaded anew (a new mission table).
    { when = function(m) return m.netJoined and m ~= Drive.leftMission end, act = Nothing },
    { when = function() return not network.isMultiplayer end,
      act = function() Say("the host left: multiplayer " .. tostring(network.isMultiplayer)) end },
    -- The end screen tells it; its Title (the button's own choice) leaves
    -- for the title, where the joiner quits.
    { when = function(m) return UiMenu.Shown() == "GameOver" end,
      act = function(m)
        Say("the end screen: " .. tostring(ChessHud.endTitle) .. "; status: " .. m:StatusText())
        local menu = UiMenu.menus.GameOver
        for i, item in ipairs(menu.items) do
            if item.name == "Title" then UiMenu.Choose(menu, i) end
        end
      end },
    { when = function()
        return string.find(tostring(GetCvarValue("cl_levelName")), "mainmenu", 1, true) ~= nil and
               UiMenu.Shown() == "Title"
      end,
      act = function() Say("on the title"); Drive.quitIn = 3 end },
}
]=])

foreach(who host joiner)
  file(WRITE "${scratch}/data/${who}_driver.lua"
       "local DRIVE_CFG = [[${scratch}/data/${who}_drive.cfg]]\nlocal RELAY_PORT = ${relay_lua}\n${driver_common}${${who}_steps}${driver_tail}")
  file(WRITE "${scratch}/data/${who}_drive.cfg" "wait 20\nscriptRunFile ${scratch}/data/${who}_driver.lua\n")
endforeach()

# The drivers quit the copies; the process limit bounds the run.
set(host_commands "set net_gamePort ${port}; set net_locatorPort ${locator}; set net_nickname host; wait 100; sv_start mp_lobby; exec ${scratch}/data/host_drive.cfg")
set(join_commands "set net_gamePort ${port}; set net_locatorPort ${locator}; set net_nickname joiner; wait 100; wait 100; exec ${scratch}/data/joiner_drive.cfg")

set(env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1)
set(relay_command)
set(expected_codes "0;0")
if(RELAY)
  # Its own seed; it ends 30 s after the last datagram (a slow machine can
  # leave that long between two connect attempts).
  set(relay_command COMMAND "${RELAY}" ${relay_port} ${port} 0x5EED5678 30)
  set(expected_codes "0;0;0")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env} "XDG_DATA_HOME=${scratch}/host" "XDG_CACHE_HOME=${scratch}/host/cache"
          "XDG_RUNTIME_DIR=${scratch}/host/run" "${GAME}" -multiCopies -skiplogos -logFull -ds "${scratch}/datasources.txt" -concmd "${host_commands}"
  COMMAND ${CMAKE_COMMAND} -E env ${env} "XDG_DATA_HOME=${scratch}/joiner" "XDG_CACHE_HOME=${scratch}/joiner/cache"
          "XDG_RUNTIME_DIR=${scratch}/joiner/run" "${GAME}" -multiCopies -skiplogos -logFull -ds "${scratch}/datasources.txt" -concmd "${join_commands}"
  ${relay_command}
  WORKING_DIRECTORY "${DATA_DIR}"
  RESULTS_VARIABLE codes
  OUTPUT_QUIET ERROR_QUIET
  TIMEOUT 800)
foreach(who host joiner)
  set(log_file "${scratch}/${who}/My Games/Vandrel Demo/game.log")
  if(NOT EXISTS "${log_file}")
    message(FATAL_ERROR "the ${who} wrote no game.log (exit codes ${codes})")
  endif()
  file(READ "${log_file}" ${who}_log)
endforeach()
# What a failure shows: each log without the driver's runs (a line every 20
# frames, enough to push the rest past CTest's output limit).
foreach(who host joiner)
  string(REGEX REPLACE "\\[CONSOLE\\]: executing '[^'\n]*_drive\\.cfg'\n" "" ${who}_shown "${${who}_log}")
endforeach()
set(logs "host:\n${host_shown}\njoiner:\n${joiner_shown}")
if(NOT codes STREQUAL expected_codes)
  message(FATAL_ERROR "the copies ended with ${codes}\n${logs}")
endif()
foreach(who host joiner)
  if(${who}_log MATCHES "FATAL")
    message(FATAL_ERROR "the ${who}'s game.log holds a fatal line:\n${${who}_log}")
  endif()
endforeach()

function(expect who text)
  string(FIND "${${who}_log}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the ${who}'s log lacks \"${text}\":\n${logs}")
  endif()
endfunction()

# The LAN search found the host on loopback, in the lobby with one player.
expect(joiner "Drive: LAN: 1 localhost ${port} 1 false")
# The search the console asked for lists what it found.
expect(joiner "LAN games found: 1")
if(NOT joiner_log MATCHES "  1\\. [^\n]* at localhost:${port}, [^\n]*, 1/2 players")
  message(FATAL_ERROR "the joiner's console did not list the game found:\n${logs}")
endif()
expect(host "Drive: the joiner is ready in the lobby")
expect(joiner "Chess: the network game is set: you play black")
expect(joiner "Chess: the camera looks from black's side")
expect(host "Chess: the opponent 'joiner' is in: the game starts")
# Each chat line shows once on each side, whole, with its sender's name.
foreach(who host joiner)
  foreach(line "from 'joiner': hello there" "from 'host': welcome in")
    string(REGEX MATCHALL "${line}" chats "${${who}_log}")
    list(LENGTH chats count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "the ${who} showed \"${line}\" ${count} times:\n${logs}")
    endif()
  endforeach()
endforeach()
# Every move and result seen alike on both sides, in order.
foreach(who host joiner)
  string(REGEX MATCHALL "Drive: (ply [0-9]+ [^\n]*|game over: [^\n]*)" ${who}_seen "${${who}_log}")
endforeach()
# The host's leaving ends game 4 on the joiner's side alone.
set(host_left_end "${joiner_seen}")
list(FILTER host_left_end INCLUDE REGEX "game over: The host has left the game")
list(LENGTH host_left_end count)
if(RELAY)
  set(expected_left 0)
else()
  set(expected_left 1)
endif()
if(NOT count EQUAL expected_left)
  message(FATAL_ERROR "the joiner saw ${count} games end by the host's leaving:\n${joiner_seen}\n${logs}")
endif()
list(FILTER joiner_seen EXCLUDE REGEX "game over: The host has left the game")
if(NOT host_seen STREQUAL joiner_seen)
  message(FATAL_ERROR "the two sides saw different games:\nhost: ${host_seen}\njoiner: ${joiner_seen}\n${logs}")
endif()
list(GET host_seen 4 first_end)
if(NOT first_end MATCHES "game over: Checkmate: black wins after f2f3 e7e5 g2g4 d8h4$")
  message(FATAL_ERROR "the first game did not end in the mate:\n${host_seen}\n${logs}")
endif()
expect(host "Chess: the opponent offers the end 0 after move 2")
expect(host "Drive: offer 0 2")
expect(host "Chess: the opponent's offer after move 2 is declined")
expect(host "Chess: the opponent offers the end 0 after move 4")
expect(host "Drive: offer 0 4")
expect(joiner "Chess: the opponent accepts the offer (move 4)")
foreach(who host joiner)
  string(REGEX MATCHALL "Drive: game over: Draw agreed after [^\n]*" draws "${${who}_log}")
  list(LENGTH draws count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the ${who} did not see the agreed draw once:\n${logs}")
  endif()
endforeach()
expect(joiner "Drive: leaving")
expect(host "Drive: the joiner is ready")
expect(joiner "Drive: the host is ready")
expect(host "Drive: the joiner left: ready false")
if(NOT RELAY)
  # The joiner's disconnect goes out once as it stops: through the lossy
  # relay it may be lost, and the host then sees the link time out.
  expect(host "Network event 50011 {1, 8}")
  expect(host "Network event 50037 {1, 0}")
endif()
# Nobody left but by the joiner's leaving; the joiner was seated once a game.
string(REGEX MATCHALL "Chess: the opponent left" leaves "${host_log}")
list(LENGTH leaves count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the host saw the joiner leave ${count} times:\n${logs}")
endif()
if(RELAY)
  set(games 3)
else()
  set(games 4)
endif()
string(REGEX MATCHALL "Chess: the network game is set: you play black" seats "${joiner_log}")
list(LENGTH seats count)
if(NOT count EQUAL games)
  message(FATAL_ERROR "the joiner was seated ${count} times for ${games} games:\n${logs}")
endif()
if(NOT RELAY)
  # The slot the joiner left is free again: it is listed and admitted anew.
  string(REGEX MATCHALL "Drive: LAN: 1 localhost ${port} " listings "${joiner_log}")
  list(LENGTH listings count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "the joiner did not find the host twice:\n${logs}")
  endif()
  # Listed again after the joiner left: one player, the game started.
  expect(joiner "Drive: LAN: 1 localhost ${port} 1 true")
  expect(joiner "Network event 50011 {0, 7}")
  expect(joiner "Drive: the host left: multiplayer false")
  # Told once: the joiner's own leaving in game 3 is no host's.
  string(REGEX MATCHALL "Chess: the host has left the game" told "${joiner_log}")
  list(LENGTH told count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the joiner was told ${count} times that the host left:\n${logs}")
  endif()
  expect(joiner "Chess: the end screen: The host has left the game")
  if(NOT joiner_log MATCHES "Drive: the end screen: The host has left the game; status: [^\n]*")
    message(FATAL_ERROR "the joiner was not shown the host's leaving:\n${logs}")
  endif()
  string(REGEX MATCH "Drive: the end screen: [^\n]*" shown "${joiner_log}")
  if(shown MATCHES "Computer")
    message(FATAL_ERROR "the game the host left turned into one against the computer: ${shown}\n${logs}")
  endif()
  expect(joiner "Drive: on the title")
endif()
