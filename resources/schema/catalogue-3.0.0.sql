-- Catalogue main.mdb, schema 3.0.0: the base of the current file (catalogue-3.1.1.sql adds the rest)
-- Statements end with ";" at the end of a line; names are written in their NFKC form.

-- Data-file list, administrator account and catalogue version, told apart by 種類.
CREATE TABLE [main] (
    [No] COUNTER PRIMARY KEY,
    [種類] TEXT(255),
    [データ] TEXT(255),
    [パスワード] TEXT(255),
    [更新日時] DATETIME);

-- Shop-wide product master.
CREATE TABLE [共通商品] (
    [商品更新ID] COUNTER PRIMARY KEY,
    [商品ID] LONG,
    [商品識別ID] LONG DEFAULT 0,
    [メーカー名] TEXT(255),
    [商品名] TEXT(255),
    [型名] TEXT(255),
    [定価] LONG,
    [仕切] LONG,
    [更新日時] DATETIME);

-- Shop-wide part master.
CREATE TABLE [共通部品] (
    [部品更新ID] COUNTER PRIMARY KEY,
    [部品ID] LONG,
    [部品識別ID] LONG DEFAULT 0,
    [名称] TEXT(255),
    [部番] TEXT(255),
    [定価] LONG,
    [仕切] LONG,
    [更新日時] DATETIME);

-- Indexes: business numbers with their origin, the parent keys children name, and the
-- columns lists filter and sort on.
CREATE INDEX [main_種類] ON [main] ([種類]);
CREATE INDEX [共通商品_商品ID] ON [共通商品] ([商品ID], [商品識別ID]);
CREATE INDEX [共通商品_メーカー名] ON [共通商品] ([メーカー名], [商品名]);
CREATE INDEX [共通商品_型名] ON [共通商品] ([型名]);
CREATE INDEX [共通部品_部品ID] ON [共通部品] ([部品ID], [部品識別ID]);
CREATE INDEX [共通部品_名称] ON [共通部品] ([名称], [部番]);

-- First rows.
INSERT INTO [main] ([No], [種類], [データ], [パスワード], [更新日時])
    VALUES (1, '管理者', 'Admin', Null, #2026/01/01 00:00:00#);
INSERT INTO [main] ([No], [種類], [データ], [更新日時])
    VALUES (5, 'ﾊﾞｰｼﾞｮﾝ', '3.0.0', #2026/01/01 00:00:00#);
