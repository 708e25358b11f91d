-- Lua 5.4 as a game's scripts use it: numbers printed and read back in
-- every format, integer and float arithmetic at their limits, strings and
-- patterns, string.pack, os.date and os.time (under the TZ of the run),
-- errors through pcall and xpcall, and files. Given a folder for files.
local dir = assert(arg[1], "a folder for files")

local function show(...) print(select("#", ...), ...) end

-- Numbers out.
for _, x in ipairs({0.1, 1/3, -2.5, 1e300, 2^-1074, 123456789012345678, 2^63, -0.0, 1e15, 1e16, 100.0}) do
  print(x, string.format("%a %e %f %g %.17g %5.1f %-12.3e|", x, x, x, x, x, x, x))
end
for _, i in ipairs({0, -1, 7, math.maxinteger, math.mininteger, 1 << 62}) do
  print(i, string.format("%d %5d %-5d| %x %X %o %i %+d %05d %c", i, i, i, i, i, i, i, i, i, 65 + (i % 26)))
end
print(string.format("%q %q %q %q", 1/3, math.mininteger, 0.5, "a\0b\n\"c\"\200"))
print(string.format("%10.4s|%-10s|%s", "handheld", "left", 12), 1/0, -1/0, (0/0) ~= (0/0))
print(math.huge, -math.huge, math.pi, math.maxinteger + 1 == math.mininteger, math.ult(1, -1))

-- Numbers in.
for _, s in ipairs({"10", "  0x10  ", "0x1p4", "1e", "1e2", ".5", "5.", "0x.8", "-0x7fffffffffffffff",
                    "9223372036854775808", "1e400", "inf", "nan", " 12 ", "0x", "1_000", "0b101", "08"}) do
  print(string.format("%-24s", string.format("%q", s)), tonumber(s), math.type(tonumber(s)))
end
print(tonumber("z", 36), tonumber("777", 8), tonumber("ff", 16), tonumber("102", 2), tonumber("1e1", 10))
print(math.tointeger(3.0), math.tointeger(3.5), math.tointeger("8"), 3 | 0, 2^53 + 1)

-- Arithmetic.
print(7 // 2, -7 // 2, 7 // -2.0, -7 % 3, 7 % -3, 7.5 % -2, -7.5 % 2, 3 % math.huge, -3 % math.huge)
print(7 / 2, 2^10, 10 // 0.0, -10 // 0.0, math.fmod(-7, 3), math.fmod(7, -3), math.abs(math.mininteger))
print(math.floor(-3.5), math.ceil(-3.5), math.floor(2^62), math.sqrt(2), math.exp(1), math.log(8, 2), math.log(100, 10))
print(math.sin(1), math.cos(1), math.tan(1), math.atan(1, 2), math.fmod(5.5, 2), math.modf(-3.75))
print(1 << 63, 1 << 64, -1 >> 1, 5 & 3, 5 | 3, 5 ~ 3, ~0, "10" + 1, "3" * "4", 10 == 10.0, 2^63 == math.mininteger)
math.randomseed(42)
print(math.random(1, 1000000), math.random(1, 1000000), math.random(0) ~= nil)

-- Strings and patterns.
local s = "The handheld has 2 cores: the 920 and the 940."
print(s:upper(), s:len(), s:sub(5, 12), s:sub(-4), s:rep(2, "|"):len(), s:reverse():sub(1, 10))
print(s:find("%d+"), s:match("(%d+) and the (%d+)"), s:gsub("%d", "#"))
for word in s:gmatch("%a+") do io.write(word, ",") end
print()
print(("key = value"):match("^(%w+)%s*=%s*(%w+)$"), ("%bxy"):len(), string.format("%s", ("x"):rep(3)))
print(utf8.char(72, 228, 8364, 128512), utf8.len("häll€"), #utf8.char(128512))
for p, c in utf8.codes("aé€") do io.write(p, ":", c, " ") end
print()
local packed = string.pack("<i4 >i2 d z s1 j", -2, 513, 1.5, "zero", "one", math.mininteger)
print(#packed, (packed:gsub(".", function(c) return string.format("%02x", c:byte()) end)))
print(string.unpack("<i4 >i2 d z s1 j", packed))
local t = {}
for i = 1, 10 do t[i] = (i * 7) % 11 end
table.sort(t, function(a, b) return a > b end)
print(table.concat(t, " "), select("#", table.unpack(t)), table.move({1, 2, 3}, 1, 3, 2)[3])

-- Dates and times: UTC, and local time under TZ.
for _, when in ipairs({0, 1e9, 951782400, 2147483647, 4102444800}) do
  print(pcall(os.date, "!%Y-%m-%d %H:%M:%S %j %a %A %b %B %p %y %U %w", when))
  print(pcall(os.date, "%Y-%m-%d %H:%M:%S %Z %z", when))
end
print(os.date("!%c|%x|%X|%D|%T|%F|%R|%e|%n|%t|%%", 1e9))
local d = os.date("*t", 1e9)
print(d.year, d.month, d.day, d.hour, d.min, d.sec, d.wday, d.yday, d.isdst)
print(os.time({year = 2000, month = 1, day = 1, hour = 12}), os.time({year = 2024, month = 7, day = 1, hour = 12}),
      os.time({year = 2023, month = 14, day = 35, hour = 0}))
print(os.difftime(10, 4), os.getenv("TZ"), os.getenv("NO_SUCH_VARIABLE"))

-- Errors.
show(pcall(error, "plain"))
do local ok, e = pcall(error, {code = 7}); print(ok, type(e), e.code) end
show(pcall(error))
show(pcall(function() local x = nil; return x.field end))
show(pcall(function() return 1 + {} end))
show(pcall(string.rep))
show(pcall(string.format, "%d", 1.5))
show(pcall(function() error("at level 2", 2) end))
show(xpcall(function() error("handled") end, function(m) return "handler: " .. m end))
show(select(2, pcall(error, setmetatable({}, {__tostring = function() return "object" end}))) ~= nil)
local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1); error("in coroutine " .. b) end)
show(co(1))
show(pcall(co, 5))
show(pcall(load, "return +"))
show(load("return 1 +")) 
show(load("syntax error here"))

-- Files.
local name = dir .. "/lua-file.txt"
local f = assert(io.open(name, "w"))
f:write("line one\n", 2, " ", 3.5, "\n", string.rep("z", 5000), "\nlast")
f:close()
f = assert(io.open(name, "r"))
print(f:read("l"), f:read("n"), f:read("n"), #f:read("l"), #f:read("l"), f:read("l"), f:read("a"), f:read("l"))
print(f:seek("set", 5), f:read(3), f:seek("cur"), f:seek("end"))
f:close()
local lines = 0
for line in io.lines(name) do lines = lines + 1 end
do
  local f, message, code = io.open(dir .. "/no/such/file")
  local at = message:find(dir, 1, true)
  print(lines, f, message:sub(1, at - 1) .. "DIR" .. message:sub(at + #dir), code)
end
f = assert(io.open(name, "a+"))
f:write("\nappended")
f:seek("set")
print(#f:read("a"))
f:close()
print(os.rename(name, name .. ".moved"), os.remove(name .. ".moved"), select(3, os.remove(name .. ".moved")))
print(io.type(f), io.type(io.stdout), io.type(42))
