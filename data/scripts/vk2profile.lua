-- Player profiles: the writer of a profile table as script text and the
-- table a new profile starts from. The engine runs the text back in an
-- environment of its own, so the text only builds the table: strings,
-- numbers, booleans and tables. A function, a userdata or a table that
-- holds itself cannot be written.
sys = sys or {}

local reserved = {
    ["and"] = true, ["break"] = true, ["do"] = true, ["else"] = true, ["elseif"] = true,
    ["end"] = true, ["false"] = true, ["for"] = true, ["function"] = true, ["if"] = true,
    ["in"] = true, ["local"] = true, ["nil"] = true, ["not"] = true, ["or"] = true,
    ["repeat"] = true, ["return"] = true, ["then"] = true, ["true"] = true, ["until"] = true,
    ["while"] = true,
}

-- A number as text that reads back as the same number.
local function number_text(n)
    if n ~= n then
        return "(0/0)"
    elseif n == math.huge then
        return "(1/0)"
    elseif n == -math.huge then
        return "(-1/0)"
    end
    local short = string.format("%.14g", n)
    if tonumber(short) == n then
        return short
    end
    return string.format("%.17g", n)
end

local function value_text(value, indent, open)
    local kind = type(value)
    if kind == "string" then
        return string.format("%q", value)
    elseif kind == "number" then
        return number_text(value)
    elseif kind == "boolean" then
        return tostring(value)
    elseif kind ~= "table" then
        error("a " .. kind .. " cannot be written to a profile")
    end
    if open[value] then
        error("a table that holds itself cannot be written to a profile")
    end
    open[value] = true
    local keys = {}
    for key in pairs(value) do
        keys[#keys + 1] = key
    end
    -- A stable order: numbers first, then the rest by their text.
    table.sort(keys, function(a, b)
        local ta, tb = type(a), type(b)
        if ta ~= tb then
            return ta < tb
        end
        if ta == "number" or ta == "string" then
            return a < b
        end
        return tostring(a) < tostring(b)
    end)
    local inner = indent .. "  "
    local lines = {}
    for _, key in ipairs(keys) do
        local key_text
        if type(key) == "string" and key:match("^[%a_][%w_]*$") and not reserved[key] then
            key_text = key
        else
            key_text = "[" .. value_text(key, inner, open) .. "]"
        end
        lines[#lines + 1] = inner .. key_text .. " = " .. value_text(value[key], inner, open) .. ","
    end
    open[value] = nil
    if #lines == 0 then
        return "{}"
    end
    return "{\n" .. table.concat(lines, "\n") .. "\n" .. indent .. "}"
end

-- The value written as script text.
function sys.tostring(value)
    return value_text(value, "", {})
end

-- What a new profile holds before the game scripts fill it.
default_profile = default_profile or {}
