#include "support/keeper.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// How long what a keeper ends is given to go on SIGTERM before it is killed.
constexpr int kGraceMs = 2000;
// How much of a program's last output its keeper keeps for a message.
constexpr size_t kTailBytes = 4096;
// How many of its last lines a message quotes.
constexpr int kWordsLines = 5;

int msUntil(Clock::time_point t) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

pid_t parentOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    // "pid (command) state ppid ...": the command may hold spaces and parentheses.
    const char* afterName = std::strrchr(text, ')');
    char state = 0;
    int parent = 0;
    return afterName && std::sscanf(afterName, ") %c %d", &state, &parent) == 2 ? parent : 0;
}

// The keeper's part: the program's output, kept and logged.
struct Output {
    int log = -1;
    std::string prefix;  // "openbox[123]: "
    std::string line;    // the line being read, for the log
    std::string tail;    // the last kTailBytes bytes

    void add(const char* data, size_t n) {
        tail.append(data, n);
        if (tail.size() > kTailBytes) tail.erase(0, tail.size() - kTailBytes);
        if (log < 0) return;
        for (size_t i = 0; i < n; ++i) {
            line += data[i];
            if (data[i] == '\n' || line.size() >= kTailBytes) flushLine();
        }
    }
    // A line goes to the log in one write: the lines of several test executables that
    // share one log stay whole.
    void flushLine() {
        if (line.empty() || log < 0) return;
        if (line.back() != '\n') line += '\n';
        // dbus-daemon names itself so already.
        writeAll(log, line.compare(0, prefix.size(), prefix) == 0 ? line : prefix + line);
        line.clear();
    }
};

bool hasChildren() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// Sends SIGTERM to the program's process group (while the program is there) and to each
// child of the keeper not told yet: what the program left becomes the keeper's child as
// its parent goes.
void askToEnd(pid_t program, bool programEnded, std::vector<pid_t>& told) {
    if (!programEnded) ::kill(-program, SIGTERM);
    for (const pid_t child : childrenOf(::getpid()))
        if (std::find(told.begin(), told.end(), child) == told.end()) {
            ::kill(child, SIGTERM);
            told.push_back(child);
        }
}

// Ends the keeper as the program ended.
[[noreturn]] void endAs(int status) {
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // the keeper's end leaves no core file
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// The keeper, once the program runs: it passes on the program's output until the program
// ends, the test executable asks it to end the program (SIGTERM) or is gone (SIGHUP, the
// keeper's parent-death signal); then it ends what is left, and itself.
[[noreturn]] void keep(const KeptProgram& p, pid_t program, int outFd, int signals) {
    Output out;
    if (!p.log.empty()) out.log = ::open(p.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    out.prefix = p.name + "[" + std::to_string(program) + "]: ";
    if (out.log >= 0) {
        std::string started = "X desktop: " + p.name + " started as process " + std::to_string(program) + ":";
        for (const std::string& a : p.args) started += " " + a;
        writeAll(out.log, started + "\n");
    }
    enum class State { Running, Ending, Killing } state = State::Running;
    Clock::time_point deadline;
    std::vector<pid_t> told;
    int status = 0;
    bool programEnded = false;
    auto beginEnding = [&] {
        state = State::Ending;
        deadline = Clock::now() + std::chrono::milliseconds(kGraceMs);
        askToEnd(program, programEnded, told);
    };
    for (;;) {
        pollfd fds[2] = {{outFd, POLLIN, 0}, {signals, POLLIN, 0}};
        ::poll(fds, 2, state == State::Ending ? msUntil(deadline) : -1);
        if (fds[0].revents != 0) {
            char buffer[4096];
            const ssize_t n = ::read(outFd, buffer, sizeof buffer);
            if (n > 0) {
                out.add(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(outFd);  // every writer has closed it
                outFd = -1;
            }
        }
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info{};
            while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                if (info.ssi_signo == SIGHUP) state = State::Killing;
                else if (info.ssi_signo == SIGTERM && state == State::Running) beginEnding();
            }
        }
        int st = 0;
        for (pid_t r; (r = ::waitpid(-1, &st, WNOHANG)) > 0;)
            if (r == program) {
                status = st;
                programEnded = true;
            }
        // What the program left goes with it.
        if (state == State::Running && programEnded) beginEnding();
        if (state == State::Ending) {
            if (!hasChildren()) break;
            if (msUntil(deadline) == 0) state = State::Killing;
            else askToEnd(program, programEnded, told);
        }
        if (state == State::Killing) {
            if (!programEnded) ::kill(-program, SIGKILL);
            killChildren([&](pid_t child, int st) {
                if (child == program) status = st;
            });
            break;
        }
    }
    // Nothing is left to write into the pipe: what it still holds is read to its end.
    if (outFd >= 0) {
        ::fcntl(outFd, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = ::read(outFd, buffer, sizeof buffer)) > 0;) out.add(buffer, static_cast<size_t>(n));
    }
    out.flushLine();
    if (!p.saidFile.empty()) {
        const int said = ::open(p.saidFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (said >= 0) {
            writeAll(said, out.tail);
            ::close(said);
        }
    }
    endAs(status);
}

// What the test executable knows of each keeper.
struct Kept {
    std::string name;
    std::string saidFile;
    bool ended = false;
    QString how;
    QString words;
};

std::map<pid_t, Kept>& kept() {
    static std::map<pid_t, Kept> k;
    return k;
}

QString wordsIn(const std::string& saidFile) {
    QFile f(QString::fromStdString(saidFile));
    if (saidFile.empty() || !f.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QString& line : QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (!l.isEmpty()) lines << l.left(300);
    }
    lines = lines.mid(std::max<qsizetype>(0, lines.size() - kWordsLines));
    if (lines.isEmpty()) return {};
    if (lines.size() == 1) return QStringLiteral("; it said: ") + lines.first();
    return QStringLiteral("; it said:\n    ") + lines.join(QStringLiteral("\n    "));
}

}  // namespace

pid_t startKept(const KeptProgram& p) {
    const pid_t test = ::getpid();
    const pid_t keeper = ::fork();
    if (keeper > 0) kept()[keeper] = Kept{p.name, p.saidFile, false, {}, {}};
    if (keeper != 0) return keeper;

    // The keeper. Out of the test's process group: a kill of that group leaves it to end
    // what it keeps.
    ::setpgid(0, 0);
    sigset_t handled;
    sigemptyset(&handled);
    for (const int sig : {SIGCHLD, SIGTERM, SIGHUP}) sigaddset(&handled, sig);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &handled, &before);
    const int signals = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
    ::prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (::getppid() != test || signals < 0) ::_exit(127);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) ::_exit(127);
    const pid_t keeperPid = ::getpid();
    const pid_t program = ::fork();
    if (program == 0) {
        // The program: in a process group of its own, which its keeper can end, and killed
        // should its keeper go.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != keeperPid) ::_exit(127);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != p.keepFd) ::close(fd);
        for (const std::string& e : p.env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : p.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (program > 0) ::setpgid(program, program);
    // The keeper holds nothing of the test executable's (its folder's lock, the output
    // CTest reads to its end, among it) and not the program's end of the pipe it tells
    // on, so that the test sees it close.
    const int null = ::open("/dev/null", O_RDWR);
    for (const int fd : {0, 1, 2})
        if (null >= 0) ::dup2(null, fd);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != out[0] && fd != signals) ::close(fd);
    if (program < 0) ::_exit(127);
    keep(p, program, out[0], signals);
}

QString endOfKept(pid_t keeper) {
    if (keeper <= 0) return QStringLiteral("was never started");
    Kept& k = kept()[keeper];
    if (k.ended) return k.how;
    int status = 0;
    const pid_t r = ::waitpid(keeper, &status, WNOHANG);
    if (r == 0) return {};
    k.how = QStringLiteral("ended");
    if (r == keeper && WIFEXITED(status))
        k.how = WEXITSTATUS(status) == 127 ? QStringLiteral("could not be run (exit status 127)")
                                           : QStringLiteral("exited with status %1").arg(WEXITSTATUS(status));
    else if (r == keeper && WIFSIGNALED(status))
        k.how = QStringLiteral("was ended by signal %1 (%2)")
                    .arg(WTERMSIG(status))
                    .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    k.words = wordsIn(k.saidFile);
    k.ended = true;
    return k.how;
}

bool keptRuns(pid_t keeper) { return keeper > 0 && endOfKept(keeper).isEmpty(); }

QString lastWords(pid_t keeper) { return keptRuns(keeper) || keeper <= 0 ? QString() : kept()[keeper].words; }

void endKept(pid_t& keeper) {
    if (keeper <= 0) return;
    if (keptRuns(keeper)) ::kill(keeper, SIGTERM);
    const pid_t k = keeper;
    PacedWait wait([k] {
        return QStringLiteral("the keeper (process %1) of %2 has not ended it and what it started")
            .arg(k)
            .arg(QString::fromStdString(kept()[k].name));
    });
    while (keptRuns(keeper)) wait.sleep(10);
    keeper = 0;
}

int tellEveryMs() {
    static const int every = [] {
        bool ok = false;
        const int ms = qEnvironmentVariableIntValue("VARLO_TEST_X_TELL_MS", &ok);
        return ok && ms > 0 ? ms : 20000;
    }();
    return every;
}

PacedWait::PacedWait(std::function<QString()> what)
    : what_(std::move(what)), nextTell_(Clock::now() + std::chrono::milliseconds(tellEveryMs())) {}

int PacedWait::pace(int paceMs) {
    if (Clock::now() >= nextTell_) {
        std::fprintf(stderr, "X desktop: %s; still waiting\n", qPrintable(what_()));
        std::fflush(stderr);
        nextTell_ = Clock::now() + std::chrono::milliseconds(tellEveryMs());
    }
    return std::clamp(msUntil(nextTell_), 1, std::max(1, paceMs));
}

void PacedWait::sleep(int paceMs) { ::usleep(static_cast<useconds_t>(pace(paceMs)) * 1000); }

void killChildren(const std::function<void(pid_t, int)>& collected) {
    for (;;) {
        for (const pid_t child : childrenOf(::getpid())) ::kill(child, SIGKILL);
        int status = 0;
        const pid_t r = ::waitpid(-1, &status, 0);
        if (r < 0 && errno == ECHILD) return;
        if (r > 0 && collected) collected(r, status);
    }
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long each = std::strtol(e->d_name, &end, 10);
        if (*end == '\0' && each > 0 && parentOf(static_cast<pid_t>(each)) == pid) found.push_back(static_cast<pid_t>(each));
    }
    ::closedir(proc);
    return found;
}

QString commandOf(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
}

}  // namespace testsupport
