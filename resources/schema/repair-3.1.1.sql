-- Repair data file template Care.mdb: what schema 3.1.1 adds to repair-3.0.0.sql. The build runs the two
-- files in this order to make the current file; the first alone makes the 3.0.0 test fixture.

ALTER TABLE [修理] ADD COLUMN [最近更新日時] DATETIME;
ALTER TABLE [設定] ADD COLUMN [ログプレ表示] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ手前] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ横位置] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ縦位置] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ横幅] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ縦幅] LONG;
ALTER TABLE [設定] ADD COLUMN [修理詳細横位置] LONG;
ALTER TABLE [設定] ADD COLUMN [修理詳細縦位置] LONG;
ALTER TABLE [設定] ADD COLUMN [修理詳細表示列位置] LONG;
ALTER TABLE [設定] ADD COLUMN [未収詳細表示列位置] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ表示列位置] LONG;
ALTER TABLE [設定] ADD COLUMN [最近更新修理表示日数] LONG;
ALTER TABLE [設定] ADD COLUMN [修理超過強調] LONG;
ALTER TABLE [設定] ADD COLUMN [超過日数] LONG;

CREATE INDEX [修理_最近更新日時] ON [修理] ([最近更新日時]);
-- One index for every order the lists can be set to, with the row's ID that
-- breaks ties (the log list shows one repair's logs, which its repair index
-- finds; they need none).
CREATE INDEX [修理_お客様名] ON [修理] ([お客様名], [修理ID]);
CREATE INDEX [修理_自宅TEL] ON [修理] ([自宅TEL], [修理ID]);
CREATE INDEX [修理_会社名] ON [修理] ([会社名], [修理ID]);
CREATE INDEX [修理_会社TEL] ON [修理] ([会社TEL], [修理ID]);
CREATE INDEX [修理_メーカー名] ON [修理] ([メーカー名], [修理ID]);
CREATE INDEX [修理_品名] ON [修理] ([品名], [修理ID]);
CREATE INDEX [修理_型番] ON [修理] ([型番], [修理ID]);
CREATE INDEX [修理_シリアル] ON [修理] ([シリアル], [修理ID]);
CREATE INDEX [修理_受付者] ON [修理] ([受付者], [修理ID]);
CREATE INDEX [修理_担当者] ON [修理] ([担当者], [修理ID]);
CREATE INDEX [修理_有無償] ON [修理] ([有無償], [修理ID]);
CREATE INDEX [修理_仕切] ON [修理] ([仕切], [修理ID]);
CREATE INDEX [修理_売値] ON [修理] ([売値], [修理ID]);

-- The first values of the settings columns 3.1.1 adds.
UPDATE [設定] SET [ログプレ表示] = 1, [ログプレ手前] = 0, [ログプレ横位置] = 0, [ログプレ縦位置] = 0, [ログプレ横幅] = 9150, [ログプレ縦幅] = 2085, [修理詳細横位置] = 0, [修理詳細縦位置] = 0, [修理詳細表示列位置] = 0, [未収詳細表示列位置] = 0, [ログプレ表示列位置] = 0, [最近更新修理表示日数] = 7, [修理超過強調] = 0, [超過日数] = 10 WHERE [設定ID] = 1;

UPDATE [バージョン情報] SET [バージョン] = '3.1.1' WHERE [No] = 1;
