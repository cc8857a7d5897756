-- Catalogue main.mdb: what schema 3.1.1 adds to catalogue-3.0.0.sql. The build runs the two
-- files in this order to make the current file; the first alone makes the 3.0.0 test fixture.

ALTER TABLE [共通部品] ADD COLUMN [売値] LONG;

UPDATE [共通部品] SET [売値] = 0;
UPDATE [main] SET [データ] = '3.1.1' WHERE [No] = 5;
