-- Repair data file template Care.mdb, schema 3.0.0: the base of the current file (repair-3.1.1.sql adds the rest)
-- Statements end with ";" at the end of a line; names are written in their NFKC form.

-- Repair jobs.
CREATE TABLE [修理] (
    [修理更新ID] COUNTER PRIMARY KEY,
    [修理ID] LONG,
    [修理識別ID] LONG DEFAULT 0,
    [状況] TEXT(255),
    [区分] TEXT(255),
    [受付日] TEXT(13),
    [お客様名] TEXT(255),
    [自宅TEL] TEXT(255),
    [自宅住所] MEMO,
    [会社名] TEXT(255),
    [会社TEL] TEXT(255),
    [会社住所] MEMO,
    [メーカー名] TEXT(255),
    [品名] TEXT(255),
    [型番] TEXT(255),
    [シリアル] TEXT(255),
    [付属品] MEMO,
    [見積納期] TEXT(4),
    [故障内容] MEMO,
    [受付者] TEXT(255),
    [受付番号] TEXT(255),
    [担当者] TEXT(255),
    [仕切] LONG DEFAULT 0,
    [売値] LONG DEFAULT 0,
    [入金] TEXT(255),
    [有無償] TEXT(255),
    [処置内容] MEMO,
    [備考] MEMO,
    [S印字] LONG DEFAULT 1,
    [更新日時] DATETIME,
    [完了日] TEXT(13));

-- Log entries of a repair.
CREATE TABLE [修理ログ] (
    [修理ログ更新ID] COUNTER PRIMARY KEY,
    [修理ログID] LONG,
    [修理ログ識別ID] LONG DEFAULT 0,
    [修理ID] LONG,
    [記録日] TEXT(13),
    [記録者] TEXT(255),
    [ログ] MEMO,
    [更新日時] DATETIME);

-- Parts lines of a repair, ordered by 順位.
CREATE TABLE [修理詳細] (
    [詳細更新ID] COUNTER PRIMARY KEY,
    [詳細ID] LONG,
    [詳細識別ID] LONG DEFAULT 0,
    [修理ID] LONG,
    [順位] LONG,
    [名称] TEXT(255),
    [部番] TEXT(255),
    [部品定価] LONG,
    [部品売値] LONG,
    [部品仕切] LONG,
    [更新日時] DATETIME);

-- Files linked to a repair.
CREATE TABLE [修理関連ファイル] (
    [修理関連更新ID] COUNTER PRIMARY KEY,
    [修理関連ID] LONG,
    [修理関連識別ID] LONG DEFAULT 0,
    [修理ID] LONG,
    [ファイル名] TEXT(255),
    [場所] TEXT(255),
    [更新日時] DATETIME);

-- Free-item values of repairs; the row with 修理ID 0 is the item's template row.
CREATE TABLE [項目内容] (
    [項目内容更新ID] COUNTER PRIMARY KEY,
    [修理ID] LONG,
    [修理識別ID] LONG DEFAULT 0,
    [内容識別ID] LONG DEFAULT 0,
    [項目ID] LONG,
    [項目内容] TEXT(255) DEFAULT '',
    [更新日時] DATETIME);

-- Free items: names, order and whether each is listed and printed.
CREATE TABLE [自由項目名] (
    [項目更新ID] COUNTER PRIMARY KEY,
    [項目ID] LONG,
    [項目識別ID] LONG DEFAULT 0,
    [項目名] TEXT(255),
    [順位] LONG,
    [通常表示] TEXT(255),
    [印字表示] TEXT(255),
    [更新日時] DATETIME);

-- Saved searches of the index tree.
CREATE TABLE [カスタム検索] (
    [カスタム検索更新ID] COUNTER PRIMARY KEY,
    [カスタム検索ID] LONG,
    [カスタム検索識別ID] LONG DEFAULT 0,
    [種別] TEXT(255),
    [文字列] TEXT(255),
    [順位] LONG,
    [更新日時] DATETIME);

-- Schedule entries of the week pane.
CREATE TABLE [予定] (
    [予定更新ID] COUNTER PRIMARY KEY,
    [予定ID] LONG,
    [予定識別ID] LONG DEFAULT 0,
    [日付] TEXT(13),
    [時刻] TEXT(5),
    [予定] TEXT(255),
    [更新日時] DATETIME);

-- Staff.
CREATE TABLE [担当者] (
    [担当者更新ID] COUNTER PRIMARY KEY,
    [担当ID] LONG,
    [担当識別ID] LONG DEFAULT 0,
    [担当者] TEXT(255),
    [TEL] TEXT(255),
    [E-MAIL] TEXT(255),
    [更新日時] DATETIME);

-- Repair destinations (makers and workshops).
CREATE TABLE [修理先] (
    [修理先更新ID] COUNTER PRIMARY KEY,
    [修理先ID] LONG,
    [修理先識別ID] LONG DEFAULT 0,
    [メーカー名] TEXT(255),
    [住所] MEMO,
    [TEL] TEXT(255),
    [FAX] TEXT(255),
    [E-MAIL] TEXT(255),
    [担当者] TEXT(255),
    [処理方法] MEMO,
    [決済方法] MEMO,
    [備考] MEMO,
    [更新日時] DATETIME);

-- The shop's own details, row 自社ID = 1.
CREATE TABLE [自社] (
    [自社ID] LONG,
    [自社名] TEXT(255),
    [自社住所] MEMO,
    [自社TEL] TEXT(255),
    [自社FAX] TEXT(255),
    [自社MAIL] TEXT(255),
    [自社URL] TEXT(255),
    [更新日時] DATETIME);

-- Settings row 設定ID = 1 (display, sort orders, print margins in twips, window positions, overdue days).
CREATE TABLE [設定] (
    [設定ID] LONG,
    [並べ01] LONG,
    [並べ02] LONG,
    [並べ03] LONG,
    [並べ04] LONG,
    [並べ05] LONG,
    [並べ06] LONG,
    [上] LONG,
    [左] LONG,
    [右] LONG,
    [下] LONG,
    [修理表示数] LONG,
    [未収金表示数] LONG,
    [ログ表示数] LONG,
    [予定表示] LONG,
    [前回表示] LONG,
    [修理初期タブ] LONG,
    [修理表示方法] LONG,
    [未収金表示方法] LONG,
    [ログ表示方法] LONG,
    [修理詳細表示] LONG,
    [未収金詳細表示] LONG,
    [更新日時] DATETIME);

-- The business number last given in each numbered table, row 発番ID = 1.
CREATE TABLE [最新発番] (
    [発番ID] LONG,
    [修理] LONG,
    [ログ] LONG,
    [詳細] LONG,
    [修理関連] LONG,
    [自由項目名] LONG,
    [予定] LONG,
    [カスタム検索] LONG,
    [担当者] LONG,
    [修理先] LONG,
    [更新日時] DATETIME);

-- Schema version of the file, row [No] = 1.
CREATE TABLE [バージョン情報] (
    [No] COUNTER PRIMARY KEY,
    [バージョン] TEXT(255));

-- One row per completed merge into this file.
CREATE TABLE [コンバート情報] (
    [コンバート後識別ID] LONG,
    [コンバート元データNo] LONG,
    [コンバート元データ名] TEXT(255),
    [コンバート日時] DATETIME);

-- Print work table: free items, three to a row.
CREATE TABLE [2印刷自由項目内容] (
    [上部連結] LONG,
    [上部連結識別] LONG,
    [順位] LONG,
    [印刷項目1] TEXT(255),
    [印刷内容1] TEXT(255),
    [印刷項目2] TEXT(255),
    [印刷内容2] TEXT(255),
    [印刷項目3] TEXT(255),
    [印刷内容3] TEXT(255),
    [下部連結] LONG,
    [下部連結識別] LONG);

-- Print work table: captions of the repair report, one fixed row [No] = 1.
CREATE TABLE [3印刷ラベル1] (
    [No] COUNTER PRIMARY KEY,
    [上部連結] LONG,
    [上部連結識別] LONG,
    [項目0] TEXT(255),
    [項目1] TEXT(255),
    [項目2] TEXT(255),
    [項目3] TEXT(255),
    [下部連結] LONG,
    [下部連結識別] LONG);

-- Print work table: the logs of one repair for the shop's copy.
CREATE TABLE [4印刷ログ] (
    [上部連結] LONG,
    [上部連結識別] LONG,
    [順位] LONG,
    [記録日] TEXT(255),
    [記録者] TEXT(255),
    [ログ] MEMO,
    [下部連結] LONG,
    [下部連結識別] LONG);

-- Print work table: second caption row of the shop's copy, one fixed row [No] = 1.
CREATE TABLE [5印刷ラベル2] (
    [No] COUNTER PRIMARY KEY,
    [上部連結] LONG,
    [上部連結識別] LONG,
    [項目0] TEXT(255),
    [項目1] TEXT(255),
    [項目2] TEXT(255),
    [項目3] TEXT(255),
    [項目4] TEXT(255),
    [項目5] TEXT(255),
    [下部連結] LONG,
    [下部連結識別] LONG);

-- Print work table: parts lines; emptied around each repair report.
CREATE TABLE [6印刷修理詳細] (
    [上部連結] LONG,
    [上部連結識別] LONG,
    [順位] LONG,
    [名称] TEXT(255),
    [部番] TEXT(255),
    [部品定価] LONG,
    [部品売値] LONG,
    [部品仕切] LONG,
    [下部連結] LONG,
    [下部連結識別] LONG);

-- Indexes: business numbers with their origin, the parent keys children name, and the
-- columns lists filter and sort on.
CREATE INDEX [修理_修理ID] ON [修理] ([修理ID], [修理識別ID]);
CREATE INDEX [修理_状況] ON [修理] ([状況], [区分]);
CREATE INDEX [修理_入金] ON [修理] ([入金]);
CREATE INDEX [修理_受付日] ON [修理] ([受付日], [修理ID]);
CREATE INDEX [修理ログ_修理ログID] ON [修理ログ] ([修理ログID], [修理ログ識別ID]);
CREATE INDEX [修理ログ_修理ID] ON [修理ログ] ([修理ID], [修理ログ識別ID]);
CREATE INDEX [修理詳細_詳細ID] ON [修理詳細] ([詳細ID], [詳細識別ID]);
CREATE INDEX [修理詳細_修理ID] ON [修理詳細] ([修理ID], [詳細識別ID], [順位]);
CREATE INDEX [修理関連ファイル_修理関連ID] ON [修理関連ファイル] ([修理関連ID], [修理関連識別ID]);
CREATE INDEX [修理関連ファイル_修理ID] ON [修理関連ファイル] ([修理ID], [修理関連識別ID]);
CREATE INDEX [項目内容_修理ID] ON [項目内容] ([修理ID], [修理識別ID]);
CREATE INDEX [項目内容_項目ID] ON [項目内容] ([項目ID], [内容識別ID]);
CREATE INDEX [自由項目名_項目ID] ON [自由項目名] ([項目ID], [項目識別ID]);
CREATE INDEX [自由項目名_順位] ON [自由項目名] ([順位]);
CREATE INDEX [カスタム検索_カスタム検索ID] ON [カスタム検索] ([カスタム検索ID], [カスタム検索識別ID]);
CREATE INDEX [カスタム検索_順位] ON [カスタム検索] ([カスタム検索識別ID], [順位]);
CREATE INDEX [予定_予定ID] ON [予定] ([予定ID], [予定識別ID]);
CREATE INDEX [予定_日付] ON [予定] ([日付], [時刻]);
CREATE INDEX [担当者_担当ID] ON [担当者] ([担当ID], [担当識別ID]);
CREATE INDEX [担当者_担当者] ON [担当者] ([担当者]);
CREATE INDEX [修理先_修理先ID] ON [修理先] ([修理先ID], [修理先識別ID]);
CREATE INDEX [修理先_メーカー名] ON [修理先] ([メーカー名]);

-- First rows.
INSERT INTO [設定] ([設定ID], [並べ01], [並べ02], [並べ03], [並べ04], [並べ05], [並べ06], [上], [左], [右], [下], [修理表示数], [未収金表示数], [ログ表示数], [予定表示], [前回表示], [修理初期タブ], [修理表示方法], [未収金表示方法], [ログ表示方法], [修理詳細表示], [未収金詳細表示], [更新日時])
    VALUES (1, 0, 0, 0, 0, 0, 0, 720, 720, 720, 720, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, #2026/01/01 00:00:00#);
INSERT INTO [最新発番] ([発番ID], [修理], [ログ], [詳細], [修理関連], [自由項目名], [予定], [カスタム検索], [担当者], [修理先], [更新日時])
    VALUES (1, 0, 0, 0, 0, 0, 0, 0, 0, 0, #2026/01/01 00:00:00#);
INSERT INTO [自社] ([自社ID], [自社名], [自社住所], [自社TEL], [自社FAX], [自社MAIL], [自社URL], [更新日時])
    VALUES (1, '', '', '', '', '', '', #2026/01/01 00:00:00#);
INSERT INTO [バージョン情報] ([No], [バージョン])
    VALUES (1, '3.0.0');
INSERT INTO [3印刷ラベル1] ([No], [上部連結], [上部連結識別], [項目0], [項目1], [項目2], [項目3], [下部連結], [下部連結識別])
    VALUES (1, 0, 0, '', '', '', '', 0, 0);
INSERT INTO [5印刷ラベル2] ([No], [上部連結], [上部連結識別], [項目0], [項目1], [項目2], [項目3], [項目4], [項目5], [下部連結], [下部連結識別])
    VALUES (1, 0, 0, '', '', '', '', '', '', 0, 0);
