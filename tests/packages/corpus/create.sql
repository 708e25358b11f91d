-- SQLite's shell on a file database, first run: a table of every type,
-- numbers printed, dates in UTC and in local time (under the TZ of the
-- run), WAL mode, and the database checked.
PRAGMA journal_mode = WAL;
CREATE TABLE clocks (id INTEGER PRIMARY KEY, name TEXT NOT NULL, hz INTEGER, ratio REAL, raw BLOB);
INSERT INTO clocks (name, hz, ratio, raw) VALUES
  ('920', 199065600, 1.0, x'4904'),
  ('940', 99532800, 0.5, x'4f02'),
  ('UCLK', 80179200, 80179200.0 / 199065600, NULL),
  ('ACLK', 41779200, 1e-300, x''),
  ('big', 9223372036854775807, 1.7976931348623157e308, zeroblob(4)),
  ('small', -9223372036854775808, -0.0, x'00');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
  INSERT INTO clocks (name, hz, ratio) SELECT 'generated ' || i, i * 1000, i / 7.0 FROM n;
CREATE INDEX clocks_hz ON clocks (hz);
.mode list
SELECT id, name, hz, ratio, typeof(ratio), hex(raw), length(raw) FROM clocks WHERE id <= 6;
SELECT count(*), sum(hz), total(ratio), avg(ratio), min(hz), max(hz) FROM clocks WHERE name LIKE 'gen%';
SELECT 1 / 3, 1.0 / 3, 2e15 + 0.5, 1e16, 0.1 + 0.2, 100.0, round(2.5), round(-2.5), round(1.005, 2), 9007199254740993;
SELECT printf('%d|%5.2f|%e|%g|%x|%o|%q|%Q|%w|%s|%10s|%-10s|%c', 42, 3.14159, 12345.678, 1e-5, 255, 8, 'it''s', NULL, 'a"b', 'x', 'right', 'left', 'z');
SELECT printf('%.20f %!.20g %,d %lld', 0.1, 0.1, 1234567, 9223372036854775807);
SELECT CAST('12abc' AS INTEGER), CAST('1e3' AS REAL), CAST(3.99 AS INTEGER), CAST(x'41' AS TEXT), '10' + 5, 7 % 3, -7 % 3, 7 / 2;
SELECT date(0, 'unixepoch'), datetime(1e9, 'unixepoch'), strftime('%Y-%m-%d %H:%M:%f %j %w %s', '2000-02-29 12:34:56.789');
SELECT datetime(1e9, 'unixepoch', 'localtime'), datetime(951782400, 'unixepoch', 'localtime'), datetime(1719835200, 'unixepoch', 'localtime');
SELECT datetime('2024-07-01 12:00:00', 'utc'), date('2024-01-31', '+1 month'), julianday('2000-01-01'), date('now') > '2020';
SELECT upper('handheld'), lower('ÄB'), length('häll€'), substr('handheld', -4), replace('a.b.c', '.', '/'), instr('hello', 'll'), trim('  x  ');
SELECT json_object('name', name, 'hz', hz) FROM clocks WHERE id = 1;
SELECT json_extract('{"a":[1,2.5,"x",null,true]}', '$.a[1]', '$.a[2]', '$.a#-1');
SELECT group_concat(name, ','), count(DISTINCT hz > 90000000) FROM (SELECT * FROM clocks WHERE id <= 6 ORDER BY hz DESC);
PRAGMA integrity_check;
PRAGMA journal_mode;
