-- Customer data file template Varlo.mdb, schema 3.0.0: the base of the current file (customer-3.1.1.sql adds the rest)
-- Statements end with ";" at the end of a line; names are written in their NFKC form.

-- Customers.
CREATE TABLE [ユーザー] (
    [ユーザー更新ID] COUNTER PRIMARY KEY,
    [ユーザーID] LONG,
    [ユーザー識別ID] LONG DEFAULT 0,
    [表示名フリガナ] TEXT(255),
    [表示名] TEXT(255),
    [ユーザー名フリガナ] TEXT(255),
    [ユーザー名] TEXT(255),
    [自宅TEL] TEXT(255),
    [自宅FAX] TEXT(255),
    [自宅住所] MEMO,
    [会社名フリガナ] TEXT(255),
    [会社名] TEXT(255),
    [部署] TEXT(255),
    [会社TEL] TEXT(255),
    [会社FAX] TEXT(255),
    [会社住所] MEMO,
    [E-MAIL] TEXT(255),
    [URL] TEXT(255),
    [備考] MEMO,
    [Y印字] LONG DEFAULT 1,
    [更新日時] DATETIME);

-- Subjects of a customer.
CREATE TABLE [件名] (
    [件名更新ID] COUNTER PRIMARY KEY,
    [件名ID] LONG,
    [件名識別ID] LONG DEFAULT 0,
    [ユーザーID] LONG,
    [登録日] TEXT(13),
    [件名] MEMO,
    [備考] MEMO,
    [判定] TEXT(255),
    [完了日] TEXT(13),
    [K印字] LONG DEFAULT 1,
    [更新日時] DATETIME);

-- Log entries of a subject.
CREATE TABLE [ログ] (
    [ログ更新ID] COUNTER PRIMARY KEY,
    [ログID] LONG,
    [ログ識別ID] LONG DEFAULT 0,
    [件名ID] LONG,
    [ユーザーID] LONG,
    [登録日] TEXT(13),
    [記録者] TEXT(255),
    [Rログ] MEMO,
    [更新日時] DATETIME);

-- Deliveries to a customer.
CREATE TABLE [納品リスト] (
    [納品更新ID] COUNTER PRIMARY KEY,
    [納品ID] LONG,
    [納品識別ID] LONG DEFAULT 0,
    [ユーザーID] LONG,
    [納入日] TEXT(13),
    [メーカー] TEXT(255),
    [品名] TEXT(255),
    [型番] TEXT(255),
    [シリアル] TEXT(255),
    [定価] LONG,
    [売値] LONG,
    [仕切] LONG,
    [備考] MEMO,
    [更新日時] DATETIME);

-- Leases, at most one per delivery.
CREATE TABLE [リースリスト] (
    [リース更新ID] COUNTER PRIMARY KEY,
    [リースID] LONG,
    [リース識別ID] LONG DEFAULT 0,
    [納品ID] LONG,
    [ユーザーID] LONG,
    [リース名] TEXT(255),
    [開始日] TEXT(13),
    [終了日] TEXT(13),
    [月々支払] LONG,
    [備考] MEMO,
    [更新日時] DATETIME);

-- Files linked to a customer.
CREATE TABLE [ユーザー関連ファイル] (
    [ユーザー関連更新ID] COUNTER PRIMARY KEY,
    [ユーザー関連ID] LONG,
    [ユーザー関連識別ID] LONG DEFAULT 0,
    [ユーザーID] LONG,
    [ファイル名] TEXT(255),
    [場所] TEXT(255),
    [更新日時] DATETIME);

-- Files linked to a subject.
CREATE TABLE [件名関連ファイル] (
    [件名関連更新ID] COUNTER PRIMARY KEY,
    [件名関連ID] LONG,
    [件名関連識別ID] LONG DEFAULT 0,
    [件名ID] LONG,
    [ユーザーID] LONG,
    [ファイル名] TEXT(255),
    [場所] TEXT(255),
    [更新日時] DATETIME);

-- Free-item values of customers; the row with ユーザーID 0 is the item's template row.
CREATE TABLE [項目内容] (
    [項目内容更新ID] COUNTER PRIMARY KEY,
    [ユーザーID] LONG,
    [ユーザー識別ID] LONG DEFAULT 0,
    [項目ID] LONG,
    [内容識別ID] LONG DEFAULT 0,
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

-- Settings row 設定ID = 1 (display, sort orders, print margins in twips, window positions).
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
    [顧客表示数] LONG,
    [件名表示数] LONG,
    [ログ表示数] LONG,
    [予定表示] LONG,
    [前回表示] LONG,
    [顧客初期タブ] LONG,
    [顧客表示方法] LONG,
    [件名表示方法] LONG,
    [ログ表示方法] LONG,
    [顧客詳細表示] LONG,
    [件名詳細表示] LONG,
    [更新日時] DATETIME);

-- The business number last given in each numbered table, row 発番ID = 1.
CREATE TABLE [最新発番] (
    [発番ID] LONG,
    [ユーザー] LONG,
    [件名] LONG,
    [ログ] LONG,
    [納品] LONG,
    [リース] LONG,
    [ユーザー関連] LONG,
    [件名関連] LONG,
    [自由項目名] LONG,
    [予定] LONG,
    [カスタム検索] LONG,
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

-- Print work table: deliveries, each with its lease.
CREATE TABLE [3印刷納品] (
    [上部連結] LONG,
    [上部連結識別] LONG,
    [順位] LONG,
    [納入日] TEXT(255),
    [メーカー] TEXT(255),
    [品名] TEXT(255),
    [型番] TEXT(255),
    [シリアル] TEXT(255),
    [定価] LONG,
    [売値] LONG,
    [仕切] LONG,
    [備考] MEMO,
    [リース名] TEXT(255),
    [開始日] TEXT(255),
    [終了日] TEXT(255),
    [月々支払] LONG,
    [備考2] MEMO,
    [下部連結] LONG,
    [下部連結識別] LONG);

-- Print work table: the subjects of one customer marked for printing.
CREATE TABLE [4印刷件名] (
    [上部連結] LONG,
    [上部連結識別] LONG,
    [登録日] TEXT(255),
    [件名] MEMO,
    [備考] MEMO,
    [判定] TEXT(255),
    [完了日] TEXT(255),
    [下部連結] LONG,
    [下部連結識別] LONG);

-- Indexes: business numbers with their origin, the parent keys children name, and the
-- columns lists filter and sort on.
CREATE INDEX [ユーザー_ユーザーID] ON [ユーザー] ([ユーザーID], [ユーザー識別ID]);
CREATE INDEX [ユーザー_表示名フリガナ] ON [ユーザー] ([表示名フリガナ], [ユーザーID]);
CREATE INDEX [件名_件名ID] ON [件名] ([件名ID], [件名識別ID]);
CREATE INDEX [件名_ユーザーID] ON [件名] ([ユーザーID], [件名識別ID]);
CREATE INDEX [件名_判定] ON [件名] ([判定], [登録日], [件名ID]);
CREATE INDEX [件名_登録日] ON [件名] ([登録日], [件名ID]);
CREATE INDEX [ログ_ログID] ON [ログ] ([ログID], [ログ識別ID]);
CREATE INDEX [ログ_件名ID] ON [ログ] ([件名ID], [ログ識別ID]);
CREATE INDEX [ログ_ユーザーID] ON [ログ] ([ユーザーID], [ログ識別ID]);
CREATE INDEX [納品リスト_納品ID] ON [納品リスト] ([納品ID], [納品識別ID]);
CREATE INDEX [納品リスト_ユーザーID] ON [納品リスト] ([ユーザーID], [納品識別ID]);
CREATE INDEX [リースリスト_リースID] ON [リースリスト] ([リースID], [リース識別ID]);
CREATE INDEX [リースリスト_納品ID] ON [リースリスト] ([納品ID], [リース識別ID]);
CREATE INDEX [リースリスト_ユーザーID] ON [リースリスト] ([ユーザーID], [リース識別ID]);
CREATE INDEX [リースリスト_終了日] ON [リースリスト] ([終了日]);
CREATE INDEX [ユーザー関連ファイル_ユーザー関連ID] ON [ユーザー関連ファイル] ([ユーザー関連ID], [ユーザー関連識別ID]);
CREATE INDEX [ユーザー関連ファイル_ユーザーID] ON [ユーザー関連ファイル] ([ユーザーID], [ユーザー関連識別ID]);
CREATE INDEX [件名関連ファイル_件名関連ID] ON [件名関連ファイル] ([件名関連ID], [件名関連識別ID]);
CREATE INDEX [件名関連ファイル_件名ID] ON [件名関連ファイル] ([件名ID], [件名関連識別ID]);
CREATE INDEX [件名関連ファイル_ユーザーID] ON [件名関連ファイル] ([ユーザーID], [件名関連識別ID]);
CREATE INDEX [項目内容_ユーザーID] ON [項目内容] ([ユーザーID], [ユーザー識別ID]);
CREATE INDEX [項目内容_項目ID] ON [項目内容] ([項目ID], [内容識別ID]);
CREATE INDEX [自由項目名_項目ID] ON [自由項目名] ([項目ID], [項目識別ID]);
CREATE INDEX [自由項目名_順位] ON [自由項目名] ([順位]);
CREATE INDEX [カスタム検索_カスタム検索ID] ON [カスタム検索] ([カスタム検索ID], [カスタム検索識別ID]);
CREATE INDEX [カスタム検索_順位] ON [カスタム検索] ([カスタム検索識別ID], [順位]);
CREATE INDEX [予定_予定ID] ON [予定] ([予定ID], [予定識別ID]);
CREATE INDEX [予定_日付] ON [予定] ([日付], [時刻]);

-- First rows.
INSERT INTO [設定] ([設定ID], [並べ01], [並べ02], [並べ03], [並べ04], [並べ05], [並べ06], [上], [左], [右], [下], [顧客表示数], [件名表示数], [ログ表示数], [予定表示], [前回表示], [顧客初期タブ], [顧客表示方法], [件名表示方法], [ログ表示方法], [顧客詳細表示], [件名詳細表示], [更新日時])
    VALUES (1, 0, 0, 0, 0, 0, 0, 720, 720, 720, 720, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, #2026/01/01 00:00:00#);
INSERT INTO [最新発番] ([発番ID], [ユーザー], [件名], [ログ], [納品], [リース], [ユーザー関連], [件名関連], [自由項目名], [予定], [カスタム検索], [更新日時])
    VALUES (1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, #2026/01/01 00:00:00#);
INSERT INTO [バージョン情報] ([No], [バージョン])
    VALUES (1, '3.0.0');
