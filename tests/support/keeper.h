#pragma once
// The programs a test executable starts for itself (the X desktop's server, session bus
// and window manager), each kept by a process of the harness's own that ends it, and
// everything it started in turn, with the test executable, however that ends.
//
// A program's keeper is a child of the test executable in a process group of its own, so
// that a kill of the test's process group leaves it the time to end what it keeps. It is
// the "subreaper" of what it keeps: whatever the program starts and leaves (a daemon that
// a session bus starts on demand, which leaves its parent at once) becomes the keeper's
// child, and is ended with the program. It ends them all, waiting a moment for them to go
// (SIGTERM, then SIGKILL) when it is asked to (endKept) or when the program ends by
// itself, and at once (SIGKILL) when the test executable is gone (killed with its group,
// say). It then ends as the program did: its exit status, or its signal, is the
// program's, so that the test executable sees the program's end in the keeper's. What
// it keeps is found by its parent, not by its process group or session, which a daemon
// leaves: whatever leaves its parent comes to the keeper.
//
// The program's output (standard output and error) goes to the keeper: its last lines are
// kept for a message about the program's end (lastWords), and, when a log is named, each
// line is added to it as it comes, after the program's name and process number.
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

struct KeptProgram {
    std::string name;               // in messages and the log: "Xvfb", "dbus-daemon", "openbox"
    std::vector<std::string> args;  // the program and its arguments (looked for on PATH)
    std::vector<std::string> env;   // NAME=value, added to the test executable's environment
    int keepFd = -1;                // a descriptor left open for the program (where it tells it is ready)
    std::string saidFile;           // where the keeper leaves the program's last lines when it ends
    std::string log;                // a file each line of its output is added to; none when empty
};

// Starts the program with its keeper; the keeper's process number, or -1 when no process
// could be made. Called while the test executable has a single thread.
pid_t startKept(const KeptProgram& program);
// How the kept program ended ("exited with status 1", "was ended by signal 9 (Killed)",
// "could not be run (exit status 127)"), once its keeper has ended what it kept; empty
// while it runs.
QString endOfKept(pid_t keeper);
bool keptRuns(pid_t keeper);
// The last lines the program wrote, once it has ended (at most a few), for a message:
// "; it said: …"; empty when it said nothing.
QString lastWords(pid_t keeper);
// Asks the keeper to end the program and what it started, and waits until it has.
void endKept(pid_t& keeper);

// A wait of the harness for a program of its desktop: what it waits for comes in its own
// time and is waited for with no limit of the harness's own (CTest's limit for the test
// ends it). It looks again at a pace, and says what it waits for on the standard error
// once every tellEveryMs() ("X desktop: …; still waiting"), however long it goes on.
class PacedWait {
public:
    explicit PacedWait(std::function<QString()> what);
    // How long the caller may block before it looks again: `paceMs`, or less when the wait
    // is to be told sooner. Tells the wait first when that is due. Never 0.
    int pace(int paceMs);
    // Sleeps for pace(paceMs).
    void sleep(int paceMs);

private:
    std::function<QString()> what_;
    std::chrono::steady_clock::time_point nextTell_;
};
// How often a wait is told: every 20 s, or every VARLO_TEST_X_TELL_MS milliseconds where
// the harness's own tests set that.
int tellEveryMs();

// Kills every child of this process and collects it (`collected` is given its number and
// wait status), until none is left: where this process is a "subreaper", the children of
// one killed become its own in turn, and go too.
void killChildren(const std::function<void(pid_t, int)>& collected = {});
// The processes whose parent is `pid`, and what runs in a process (its command's name,
// empty once it is gone).
std::vector<pid_t> childrenOf(pid_t pid);
QString commandOf(pid_t pid);

}  // namespace testsupport
