# Two copies of the game on one machine, headless as play_headless runs it,
# playing seated chess games over loopback on the bundled level: the host
# starts a server, the joiner finds it by a LAN search and connects, the
# mission seats the host (white) against the joiner (black).
#   game 1: 1. f3 e5 2. g4 Qh4#, each move arriving on the other side;
#   game 2: 1. e4 e5, the joiner offers a draw, the host accepts;
#   game 3: 1. d4 e5, then the joiner disconnects;
#   game 4: the joiner finds the host listed again and comes back; after
#           1. c4 the host quits, the joiner sees the game end and quits.
# Each copy runs a driver (a script this test writes) that plays its side
# of the list through the mission's own selection and action, one step
# when the step's condition holds, and logs what it sees. Passes when both
# end with 0, neither log holds a FATAL line, both logs show the same moves
# and the same results, the offer and its acceptance arrived, the chat
# line shows on both and the host saw the joiner leave.
set(scratch "${WORK_DIR}/seated_games_scratch")
file(REMOVE_RECURSE "${scratch}")
string(RANDOM LENGTH 4 ALPHABET 0123456789 offset)
math(EXPR port "30000 + ${offset}")
math(EXPR locator "${port} + 1")
foreach(who host joiner)
  file(MAKE_DIRECTORY "${scratch}/${who}/run")
endforeach()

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
local function Step(m)
    local moves = Moves(m)
    if #moves ~= Drive.seen then
        if #moves > Drive.seen then
            for i = Drive.seen + 1, #moves do Say("ply " .. i .. " " .. moves[i]) end
        end
        Drive.seen = #moves
    end
    local step = Drive.steps[Drive.at]
    if not step then return end
    if step.when(m) then
        Drive.at = Drive.at + 1
        step.act(m)
    end
end
local function Over(m)
    if not m:IsOver() then return false end
    Say("game over: " .. tostring(m.result) .. " after " .. table.concat(Moves(m), " "))
    return true
end
local function Frames(n)
    return function() Drive.frames = Drive.frames + 1; return Drive.frames >= n end
end
local function Nothing() end
]=])

set(driver_tail [=[
-- The steps are also checked here: after a disconnect no level updates.
if Mission then Step(Mission) end
-- Quitting counts the driver's runs.
if Drive.quitIn then
    Drive.quitIn = Drive.quitIn - 1
    if Drive.quitIn <= 0 then Command("quit"); Drive.quit = true end
end
local pending = Drive.pending
Drive.pending = {}
for _, c in ipairs(pending) do RuleConsole(c) end
if not Drive.quit then RuleConsole("exec " .. DRIVE_CFG) end
if Mission and not Mission.driven then
    local update = Mission.OnUpdate
    Mission.OnUpdate = function(self, dt)
        update(self, dt)
        Step(self)
    end
    Mission.driven = true
end
]=])

set(host_steps [=[
Drive.steps = Drive.steps or {
    { when = function(m) return Ready(m, 1) end, act = function(m) Play(m, "f2f3") end },
    { when = function(m) return Ready(m, 3) end, act = function(m) Play(m, "g2g4") end },
    { when = Over, act = function() demo:Menu() end },
    { when = function(m) return Ready(m, 1) end, act = function(m) Play(m, "e2e4") end },
    { when = function(m) return m.offer ~= nil end,
      act = function(m) Say("offer " .. m.offer.kind .. " " .. m.offer.move); m:Tab() end },
    { when = Over, act = function() demo:Menu() end },
    { when = function(m) return Ready(m, 1) end, act = function(m) Play(m, "d2d4") end },
    { when = function(m) return m.netWaiting and #Moves(m) == 0 end,
      act = function() Say("the joiner left") end },
    -- The joiner comes back; the host quits in the middle of the game.
    { when = function(m) return Ready(m, 1) end, act = function(m) Play(m, "c2c4") end },
    { when = function(m) return #Moves(m) == 1 end, act = function() Drive.quitIn = 3 end },
}
]=])

set(joiner_steps [=[
local function Found()
    local g = network.LANGames and network.LANGames[1]
    if g then return true end
    -- A new search now and then, until the host is listed.
    Drive.frames = Drive.frames + 1
    if Drive.frames % 200 == 1 then Command("findLanGames") end
    return false
end
local function Connect()
    local g = network.LANGames[1]
    Say("LAN: " .. #network.LANGames .. " " .. tostring(g.address) .. " " .. tostring(g.port) .. " " ..
        tostring(g.curPlayers) .. " " .. tostring(g.gameStarted))
    Command("connect " .. g.address .. " " .. g.port)
end
Drive.steps = Drive.steps or {
    { when = Found, act = Connect },
    { when = function(m) return m.netJoined end, act = function() Command("say hello") end },
    { when = function(m) return Ready(m, 2) end, act = function(m) Play(m, "e7e5") end },
    { when = function(m) return Ready(m, 4) end, act = function(m) Play(m, "d8h4") end },
    { when = Over, act = Nothing },
    { when = function(m) return Ready(m, 2) end, act = function(m) Play(m, "e7e5") end },
    { when = function(m) return #Moves(m) == 2 end, act = function(m) m:Tab() end },
    { when = Over, act = Nothing },
    { when = function(m) return Ready(m, 2) end, act = function(m) Play(m, "e7e5") end },
    { when = function(m) return #Moves(m) == 2 end, act = function() Drive.frames = 0 end },
    { when = Frames(30), act = function()
        Say("leaving")
        Command("disconnect")
        network.LANGames = {}
        Drive.frames = 0
    end },
    -- The host is listed again and takes the joiner back.
    { when = Found, act = Connect },
    { when = function(m) return m.netJoined end, act = Nothing },
    { when = function() return not network.isMultiplayer end,
      act = function() Say("the host left: multiplayer " .. tostring(network.isMultiplayer)); Drive.quitIn = 3 end },
}
]=])

foreach(who host joiner)
  file(WRITE "${scratch}/${who}_driver.lua"
       "local DRIVE_CFG = [[${scratch}/${who}_drive.cfg]]\n${driver_common}${${who}_steps}${driver_tail}")
  file(WRITE "${scratch}/${who}_drive.cfg" "wait 20\nscriptRunFile ${scratch}/${who}_driver.lua\n")
endforeach()

# The drivers quit the copies; the process limit bounds the run.
set(host_commands "set net_gamePort ${port}; set net_locatorPort ${locator}; set net_nickname host; wait 100; sv_start mainmenu; exec ${scratch}/host_drive.cfg")
set(join_commands "set net_gamePort ${port}; set net_locatorPort ${locator}; set net_nickname joiner; wait 100; wait 100; exec ${scratch}/joiner_drive.cfg")

set(env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${env} "XDG_DATA_HOME=${scratch}/host" "XDG_CACHE_HOME=${scratch}/host/cache"
          "XDG_RUNTIME_DIR=${scratch}/host/run" "${GAME}" -multiCopies -logFull -concmd "${host_commands}"
  COMMAND ${CMAKE_COMMAND} -E env ${env} "XDG_DATA_HOME=${scratch}/joiner" "XDG_CACHE_HOME=${scratch}/joiner/cache"
          "XDG_RUNTIME_DIR=${scratch}/joiner/run" "${GAME}" -multiCopies -logFull -concmd "${join_commands}"
  WORKING_DIRECTORY "${DATA_DIR}"
  RESULTS_VARIABLE codes
  OUTPUT_QUIET ERROR_QUIET
  TIMEOUT 400)
foreach(who host joiner)
  set(log_file "${scratch}/${who}/My Games/Vandrel Demo/game.log")
  if(NOT EXISTS "${log_file}")
    message(FATAL_ERROR "the ${who} wrote no game.log (exit codes ${codes})")
  endif()
  file(READ "${log_file}" ${who}_log)
endforeach()
set(logs "host:\n${host_log}\njoiner:\n${joiner_log}")
if(NOT codes STREQUAL "0;0")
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

# The LAN search found the host on loopback.
expect(joiner "Drive: LAN: 1 localhost ${port} ")
expect(joiner "Chess: the network game is set: you play black")
expect(host "Chess: the opponent 'joiner' is in: the game starts")
expect(host "from 'joiner': hello")
expect(joiner "from 'joiner': hello")
# Every move and result seen alike on both sides, in order.
foreach(who host joiner)
  string(REGEX MATCHALL "Drive: (ply [0-9]+ [^\n]*|game over: [^\n]*)" ${who}_seen "${${who}_log}")
endforeach()
if(NOT host_seen STREQUAL joiner_seen)
  message(FATAL_ERROR "the two sides saw different games:\nhost: ${host_seen}\njoiner: ${joiner_seen}\n${logs}")
endif()
list(GET host_seen 4 first_end)
if(NOT first_end MATCHES "game over: Checkmate: black wins after f2f3 e7e5 g2g4 d8h4$")
  message(FATAL_ERROR "the first game did not end in the mate:\n${host_seen}\n${logs}")
endif()
expect(host "Chess: the opponent offers the end 0 after move 2")
expect(host "Drive: offer 0 2")
expect(joiner "Chess: the opponent accepts the offer (move 2)")
foreach(who host joiner)
  string(REGEX MATCHALL "Drive: game over: Draw agreed after [^\n]*" draws "${${who}_log}")
  list(LENGTH draws count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the ${who} did not see the agreed draw once:\n${logs}")
  endif()
endforeach()
expect(joiner "Drive: leaving")
expect(host "Chess: the opponent left: a new game waits for the next one")
expect(host "Drive: the joiner left")
# The slot the joiner left is free again: it is listed and admitted anew.
string(REGEX MATCHALL "Drive: LAN: 1 localhost ${port} " listings "${joiner_log}")
list(LENGTH listings count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the joiner did not find the host twice:\n${logs}")
endif()
string(REGEX MATCHALL "Chess: the network game is set: you play black" seats "${joiner_log}")
list(LENGTH seats count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "the joiner was not seated for four games:\n${logs}")
endif()
expect(joiner "Drive: the host left: multiplayer false")
