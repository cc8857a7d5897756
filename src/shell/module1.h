#pragma once
// Start-up, the catalogue connection and the state the windows of all subsystems
// pass to each other. The scratch variables hold a value only from the statement
// that sets them to the next procedure that uses them.
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include "platform/ui/controls.h"

namespace Module1 {

// True: unloading the main menu ends the program; False: the menu makes room for another window.
extern bool QuitOnMenuClose;
// True while dopen was opened from the menu and no file has been opened from it.
extern bool BackToMenu;

// The catalogue main.mdb and its one work recordset.
extern std::unique_ptr<db::Connection> MainCn;
extern std::unique_ptr<db::Recordset> MainRs;

extern QString SqlText;
extern QString SqlText2;
extern QStringList KeyParts;
extern ui::ListItem ListItemX;
extern long LoopNo;
extern long ListColor;
extern long ColorStep;
extern long RowColor;
extern long ListTotal;
extern QString MsgText;
extern QString MsgTitle;
extern QString MsgAnswer;
extern QString ReportTitle;
extern int JohoCopyIndex;
extern QString HelpFile;

// The program's version, 3.1.2.
int versionMajor();
int versionMinor();
int versionRevision();

// Start-up: refuses a second instance (returns false: the program ends), opens and
// upgrades the catalogue, shows the splash window. Returns true once the splash shows.
bool Main();
// Opens the catalogue; a failure is told (its cause, in one message) and leaves it closed.
void OpenMainDb();
void CloseMainDb();
// Upgrades an open catalogue of schema 3.0.0; nothing when the catalogue is closed.
void CheckMainVersion();
// True when the catalogue is open; when it is not, it is opened (and upgraded) as the
// start does, and false means that failed and the person has been told why.
bool CatalogueReady();
bool UpgradeMain311();

// The single-instance guard: true when this process holds it (or took it now).
bool takeInstanceLock();
void releaseInstanceLock();
// Tests use their own lock name so that they never meet a running program.
void setInstanceLockName(const QString& name);
// Where the lock lies: the session's runtime folder (XDG_RUNTIME_DIR), else the
// temporary folder with the account's number in the name.
QString instanceLockPath();

// Ends the program at once (the menu's unload while QuitOnMenuClose is True).
void EndProgram();
// Tests replace the end of the program to see that it was asked for.
void setEndProgramHook(void (*hook)());

// Message box with the program's title, the answer kept in MsgAnswer as text.
int ShowMessage(const QString& prompt, int style);
// An error's description in an OK-only box with the program's title.
void ReportError(const std::exception& e);
// The open catalogue connection; throws db::Error when main.mdb is not open.
db::Connection& CatalogueConnection();

}  // namespace Module1
