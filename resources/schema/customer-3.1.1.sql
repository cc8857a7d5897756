-- Customer data file template Varlo.mdb: what schema 3.1.1 adds to customer-3.0.0.sql. The build runs the two
-- files in this order to make the current file; the first alone makes the 3.0.0 test fixture.

ALTER TABLE [ユーザー] ADD COLUMN [最近更新日時] DATETIME;
ALTER TABLE [件名] ADD COLUMN [最近更新日時] DATETIME;
ALTER TABLE [件名] ADD COLUMN [予定日] TEXT(13);
ALTER TABLE [設定] ADD COLUMN [ログプレ表示] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ手前] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ横位置] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ縦位置] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ横幅] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ縦幅] LONG;
ALTER TABLE [設定] ADD COLUMN [顧客詳細横位置] LONG;
ALTER TABLE [設定] ADD COLUMN [顧客詳細縦位置] LONG;
ALTER TABLE [設定] ADD COLUMN [顧客詳細表示列位置] LONG;
ALTER TABLE [設定] ADD COLUMN [件顧詳細表示列位置] LONG;
ALTER TABLE [設定] ADD COLUMN [ログプレ表示列位置] LONG;
ALTER TABLE [設定] ADD COLUMN [最近更新顧客表示日数] LONG;
ALTER TABLE [設定] ADD COLUMN [最近更新件名ログ表示日数] LONG;
ALTER TABLE [設定] ADD COLUMN [件名表示日] LONG;
ALTER TABLE [設定] ADD COLUMN [件名予定強調] LONG;
ALTER TABLE [4印刷件名] ADD COLUMN [予定日] TEXT(13);

CREATE INDEX [ユーザー_最近更新日時] ON [ユーザー] ([最近更新日時]);
CREATE INDEX [件名_最近更新日時] ON [件名] ([最近更新日時]);
CREATE INDEX [件名_予定日] ON [件名] ([予定日], [件名ID]);
-- One index for every order the lists can be set to, with the row's ID that
-- breaks ties, so that a list's keys come from the index alone (the log list
-- shows one subject's logs, which its subject index finds; they need none).
CREATE INDEX [ユーザー_会社TEL] ON [ユーザー] ([会社TEL], [ユーザーID]);
CREATE INDEX [ユーザー_自宅TEL] ON [ユーザー] ([自宅TEL], [ユーザーID]);
CREATE INDEX [ユーザー_E-MAIL] ON [ユーザー] ([E-MAIL], [ユーザーID]);
CREATE INDEX [ユーザー_表示名] ON [ユーザー] ([表示名]);
CREATE INDEX [件名_件名] ON [件名] ([件名], [件名ID]);
CREATE INDEX [件名_備考] ON [件名] ([備考], [件名ID]);
-- The subjects of one 判定 in date order (the list a file opens on, and its count)
-- with the columns that join each to its customer, so that neither reads a row.
CREATE INDEX [件名_判定一覧] ON [件名] ([判定], [登録日], [件名ID], [ユーザーID], [件名識別ID]);

-- The first values of the settings columns 3.1.1 adds.
UPDATE [設定] SET [ログプレ表示] = 1, [ログプレ手前] = 0, [ログプレ横位置] = 0, [ログプレ縦位置] = 0, [ログプレ横幅] = 9150, [ログプレ縦幅] = 2085, [顧客詳細横位置] = 0, [顧客詳細縦位置] = 0, [顧客詳細表示列位置] = 0, [件顧詳細表示列位置] = 0, [ログプレ表示列位置] = 0, [最近更新顧客表示日数] = 7, [最近更新件名ログ表示日数] = 7, [件名表示日] = 0, [件名予定強調] = 0 WHERE [設定ID] = 1;

UPDATE [バージョン情報] SET [バージョン] = '3.1.1' WHERE [No] = 1;
