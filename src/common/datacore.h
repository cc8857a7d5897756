#pragma once
// The data core shared by the customer side (Module2) and the repair side
// (Module3): opening a data file, the update check before a change, the parent
// check before a child insert, the numbering of a freshly inserted row, and
// running a statement that changes rows. What differs by side comes in as a
// SideSpec (sides.h); the connection is the side's own.
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "common/sides.h"
#include "platform/db/connection.h"
#include "platform/db/value.h"

namespace common {

// Message boxes of the data core, titled with the program's title.
int message(const QString& prompt, int style);
// The description users see for a failure (db::Error's Japanese description).
QString errorDescription(const std::exception& e);
// The error's description in an OK-only box with the program's title.
void reportError(const std::exception& e);

// While one lives, reportError shows each description once: the readers of one
// step (opening a file fills its lists and counts its notice) that meet the same
// fault, such as a missing table, say so once. Scopes may nest; the outermost
// one decides.
class OneReportPerFault {
public:
    OneReportPerFault();
    ~OneReportPerFault();
    OneReportPerFault(const OneReportPerFault&) = delete;
    OneReportPerFault& operator=(const OneReportPerFault&) = delete;

private:
    bool outermost_;
};

// The text of a change stamp, the same for list keys, settings stamps and the
// update check: "yyyy/MM/dd H:mm:ss", with ".zzz" when the stamp has
// milliseconds (two saves within one second stay apart), the date alone at
// midnight, "" for Null. What users see of a stamp is db::Value::toString().
QString stampText(const db::Value& v);

// Opens the data file at `path` on `cn`, shared or exclusive (他接続不可), with
// the program's database password, and keeps the file's turn (db::Connection::
// takeTurn) for the check of its version that follows (checkVersion, upgrade.h):
// while another user's open prepares the file, this one waits (waitForTurn). On
// failure shows "''" + data name + the error's description (beingChangedText when
// another user's rename or delete holds the file aside) and returns false; the
// connection stays closed.
bool openDataFile(db::Connection& cn, const QString& path, const QString& dataName, bool exclusive);
// Runs a wait for another user's turn on a data file (db::Connection::WaitShown):
// a progress window says that another user is preparing the file once the wait has
// taken a while.
void waitForTurn(const std::function<void()>& wait);
// True for the failure of a file that another user's rename or delete of its data
// name holds away from its name just now (db::ErrorKind::BeingChanged), as every
// opener of a data name tells apart from a missing file.
bool isBeingChanged(const std::exception& e);
// What the person is told then.
QString beingChangedText(const QString& dataName);

// Update check results.
inline constexpr int kGoOn = 1;      // unchanged, or the user agreed to overwrite
inline constexpr int kDeclined = 2;  // changed and the user declined
inline constexpr int kDeleted = 3;   // the row is gone

// The stampText of the 更新日時 of the row `sql` selects; nullopt when the row is gone.
std::optional<QString> currentStamp(db::Connection& cn, const QString& sql);

// Re-reads the row `sql` selects and compares its 更新日時 with `expectedStamp`.
// Asks before overwriting a changed row. `answer` (optional) receives the
// question's answer as text ("6"/"7"). Database errors are thrown to the caller.
int updateCheck(db::Connection& cn, const QString& sql, const QString& expectedStamp,
                QString* answer = nullptr);

// True when the row `sql` selects exists; otherwise shows why and returns false
// (also after reporting a database error). `answer` receives "1" after the message.
bool parentCheck(db::Connection& cn, const QString& sql, QString* answer = nullptr);

// Gives the row this connection inserted last (its own AutoNumber) its business
// number in the table of `code`, restamps it and records the number in
// 最新発番 — in one transaction, so a failure leaves neither half. `lastSql`
// receives the row query used. Returns the number, or 0 after a reported failure.
qint64 numberNewRow(db::Connection& cn, const SideSpec& sideDef, int code, QString* lastSql = nullptr);

// Runs one statement that changes rows (in practice DELETE). No transaction;
// errors are thrown to the caller.
void runStatement(db::Connection& cn, const QString& sql);

// The whole number in column ma1 of the one row `sql` gives (a count). Reports
// a failure and returns 0.
qint32 countValue(db::Connection& cn, const QString& sql);

}  // namespace common
