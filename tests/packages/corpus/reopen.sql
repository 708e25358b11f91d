-- Second run, on the database the first left: its rows, an update in a
-- transaction, one rolled back, and the checks again.
.mode list
PRAGMA journal_mode;
SELECT count(*), sum(hz) FROM clocks;
BEGIN;
UPDATE clocks SET hz = hz * 2 WHERE name = '920';
COMMIT;
BEGIN;
DELETE FROM clocks;
ROLLBACK;
SELECT name, hz FROM clocks WHERE id <= 2;
SELECT count(*) FROM clocks WHERE hz BETWEEN 1000 AND 50000;
PRAGMA wal_checkpoint(TRUNCATE);
PRAGMA integrity_check;
PRAGMA journal_mode = DELETE;
