-- The game's achievements by name, each with its platform identifier and
-- the words its notice shows. Read by the engine at start-up (the names
-- and identifiers) and by the chess level (ChessAchievements below).
Achievement = {
    FirstWin = { xlastId = 1, title = "First win", text = "Win a game of chess against the computer." },
    FightWin = { xlastId = 2, title = "Quick hands", text = "Win a capture's quick-time fight." },
    QuickMate = { xlastId = 3, title = "Swift mate", text = "Checkmate the computer in under 20 moves." },
    WinBeginner = { xlastId = 4, title = "Beginner beaten", text = "Win at the Beginner strength." },
    WinCasual = { xlastId = 5, title = "Casual beaten", text = "Win at the Casual strength." },
    WinClub = { xlastId = 6, title = "Club beaten", text = "Win at the Club strength." },
    WinMaster = { xlastId = 7, title = "Master beaten", text = "Win at the Master strength." },
}

-- The achievement of a win at each strength of the computer, by the
-- strength's index (chess_ai.difficultTypes).
local STRENGTH_WINS = { [0] = "WinBeginner", [1] = "WinCasual", [2] = "WinClub", [3] = "WinMaster" }
-- A mate in fewer moves than this earns QuickMate.
local QUICK_MATE_MOVES = 20

-- Earning: the first time in a profile, the achievement is kept in the
-- profile's table (under "achievements", name = true; the profile is
-- written when the game ends), shown as a notice on the chess panel,
-- logged, and handed to the platform's achievement queue.
ChessAchievements = ChessAchievements or {}
local A = ChessAchievements

local function Store()
    local profile = GetProfileTable and GetProfileTable(0)
    if type(profile) ~= "table" then return nil end
    if type(profile.achievements) ~= "table" then profile.achievements = {} end
    return profile.achievements
end

function A.Earned(name)
    local store = Store()
    return store ~= nil and store[name] == true
end

-- The notice of what was earned at once: one line naming them all.
local function Notice(titles)
    if #titles == 0 or not ChessHud then return end
    -- The words as they stand (the panel's Notice takes a string-table key).
    ChessHud.notice = { text = (#titles == 1 and "Achievement: " or "Achievements: ") .. table.concat(titles, ", "),
                        left = ChessHud.NOTICE_TIME or 4 }
end

-- Keeps `name` as earned; its title when it was earned now (nil: unknown,
-- or earned before).
local function Earn(name)
    local entry = Achievement[name]
    if type(entry) ~= "table" then
        ScriptPrint("Achievements: no achievement named '" .. tostring(name) .. "'")
        return nil
    end
    local store = Store()
    if not store or store[name] == true then return nil end
    store[name] = true
    ScriptPrint("Achievement earned: " .. name .. " (" .. entry.title .. ")")
    if RuleConsole then RuleConsole("unlockAchievement " .. name) end
    return entry.title
end

-- Earns the named achievements (those not yet earned) with one notice;
-- true when any was earned now.
function A.Award(...)
    local titles = {}
    for _, name in ipairs({ ... }) do
        local title = Earn(name)
        if title then titles[#titles + 1] = title end
    end
    Notice(titles)
    return #titles > 0
end

-- The human won a game against the computer: `moves` is the winner's
-- number of moves, `strength` the computer's strength index, `mate`
-- whether it ended by checkmate.
function A.GameWon(moves, strength, mate)
    local names = { "FirstWin" }
    if mate and moves and moves < QUICK_MATE_MOVES then names[#names + 1] = "QuickMate" end
    local byStrength = STRENGTH_WINS[strength or -1]
    if byStrength then names[#names + 1] = byStrength end
    return A.Award(unpack(names))
end

-- The human's piece won a quick-time fight.
function A.FightWon()
    return A.Award("FightWin")
end
