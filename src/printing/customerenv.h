#pragma once
// The data environment of the customer reports (DataEnvironment1): its five commands
// over the open customer file's own connection, so that a file opened for exclusive
// use prints as well.
#include <memory>

#include "platform/db/connection.h"
#include "platform/report/dataenv.h"

namespace printing {

// Commands "ユーザー" (ユーザーID, ユーザー識別ID), "ユーザーリスト", "件名一覧" (判定),
// "終了リース" and "予定" (開始日, 終了日), with their stored texts.
std::unique_ptr<report::DataEnvironment> makeDataEnvironment1(db::Connection& kyakuCn);

}  // namespace printing
